// The record an output folder keeps of the generated outputs (its index)
// this program wrote there: a small hidden file, written whole like every
// output. In the inputs' own folder, where a user's own files live, an
// existing file is replaced by a generated output only where the record
// names it: a hand-made index.html is never written over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace henkan {

// Hidden on POSIX by its dot, on Windows by its attribute.
inline constexpr std::string_view output_record_name = ".henkan-outputs";

// Its first line, by which it is known as the program's own.
inline constexpr std::string_view output_record_heading =
    "henkan: the files it generated in this folder, and may replace";

// A record of more is not the program's.
inline constexpr std::size_t output_record_most = 64 * 1024;

// The names the record at `sjis_path` lists; none where there is no
// record there, or a file that is not one.
std::vector<std::string> read_output_record(const std::string& sjis_path);

// The record's text listing `names`, CR LF line ends.
std::string output_record_text(const std::vector<std::string>& names);

// Whether `names` holds `name`, as the file system compares names.
bool record_lists(const std::vector<std::string>& names, std::string_view name);

}  // namespace henkan
