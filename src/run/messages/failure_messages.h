// Failures as the lines a user reads, from the message catalog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run/reading/failure.h"
#include "run/messages/messages.h"
#include "run/reading/rules_file.h"
#include "run/reading/settings.h"
#include "text/encoding.h"

namespace henkan {

// A Shift-JIS name as messages show it.
std::string shown(std::string_view sjis);

std::string number(std::uint64_t n);

// What went wrong, with which file, why, and which outputs it cost.
std::string failure_message(Language language, const Failure& failure);

// What a failure kept from being written, as the end of its message ("" for
// nothing).
std::string not_written(Language language, const Failure& failure);

// A file or argument skipped because its name, `shown` as messages show
// it, has no Shift-JIS form, and which of its characters or bytes is why.
std::string name_fault_message(Language language, std::string_view shown_name, const platform::NameFault& fault);

// A key missing from the settings file, and the line that is nearly it,
// where one is.
std::string missing_setting_message(Language language, const std::string& settings_path, std::string_view key,
                                    const std::optional<NearMiss>& near_miss);

// Why a rule of the rules file cannot be used.
std::string rule_problem_message(Language language, const RuleProblem& problem);

}  // namespace henkan
