// The kinds of file a run reads, and how each is read: one table, through
// which every read of the run goes.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "run/failure.h"
#include "run/text_file.h"
#include "text/byte_buffer.h"
#include "text/encoding.h"
#include "text/encoding_check.h"
#include "text/text_io.h"

namespace henkan {

enum class SourceKind { settings, header_template, footer_template, rules, input };

// When a kind of file has its encoding checked.
enum class CheckedWhen {
  whole_up_front,    // read whole during the checks, before anything is created
  until_sure,        // read during the checks until the verdict cannot change
  as_its_stage_reads,  // opened during the checks; its text checked as its stage reads it
};

// What a file of the kind costs when it cannot be read or is in another
// encoding than it must be.
enum class FailureCosts {
  the_run,        // refused before anything is created; a template that
                  // fails in its stage costs every output not yet whole
  its_own_output,  // that input is reported and skipped
};

struct SourceKindRow {
  SourceKind kind;
  FailedStep failed_step;  // how its failure is reported
  // In the run's encoding (@文字コード); otherwise always Shift-JIS,
  // whose bytes its keys are.
  bool in_run_encoding;
  CheckedWhen checked;
  // In a UTF-8 run, a UTF-8 byte order mark at its start is no text and
  // goes. The header template keeps its own: it starts every output, and a
  // UTF-8 CSV for a spreadsheet program needs one. (The encoding check
  // takes a UTF-8 mark in a UTF-8 run for no text either way.)
  bool drops_utf8_mark;
  FailureCosts failure_costs;
};

inline constexpr std::array<SourceKindRow, 5> source_kinds = {{
    // kind                         reported as                     run's enc. checked                           drops mark  a failure costs
    {SourceKind::settings,        FailedStep::read_settings,        false, CheckedWhen::whole_up_front,     false, FailureCosts::the_run},
    {SourceKind::header_template, FailedStep::read_header_template, true,  CheckedWhen::until_sure,         false, FailureCosts::the_run},
    {SourceKind::footer_template, FailedStep::read_footer_template, true,  CheckedWhen::until_sure,         true,  FailureCosts::the_run},
    {SourceKind::rules,           FailedStep::read_rules,           true,  CheckedWhen::whole_up_front,     true,  FailureCosts::the_run},
    {SourceKind::input,           FailedStep::read_input,           true,  CheckedWhen::as_its_stage_reads, true,  FailureCosts::its_own_output},
}};

inline constexpr const SourceKindRow& row_of(SourceKind kind) { return source_kinds[static_cast<std::size_t>(kind)]; }

// Whether `step` is the reading of a file the run reads, and of which kind.
std::optional<SourceKind> source_kind_of(FailedStep step);

// A file of the run opened for reading as its kind's row says: in the
// encoding it must be in, its byte order mark dropped or kept, its
// encoding checked or not. Stays where it was made (its parts point at
// each other).
class SourceText {
 public:
  // `checking` asks for the encoding check on this reading: the checks'
  // reading of every kind, and a stage's reading of an input.
  SourceText(SourceKind kind, Encoding run_encoding, bool checking);
  SourceText(const SourceText&) = delete;
  SourceText& operator=(const SourceText&) = delete;

  const SourceKindRow& row() const { return row_of(kind_); }
  Encoding encoding() const { return encoding_; }

  // Opens `path`; read its text through reader() afterwards.
  Status open(const std::string& path, ByteBuffer* buffer = nullptr);
  platform::File& file() { return *file_; }
  TextReader& reader() { return *reader_; }
  // Whether the check has seen enough: the rest cannot change its verdict.
  bool encoding_sure() const { return !check_ || check_->decided(); }
  // After the text is read: text plainly in another encoding than it must
  // be in, as the error that names it.
  Status encoding_verdict() const;

  // A failure of this file, as the run reports it.
  Failure failure(const std::string& path, const IoError& error) const {
    return Failure{row().failed_step, path, error};
  }

 private:
  SourceKind kind_;
  Encoding encoding_;
  std::optional<EncodingCheck> check_;
  std::optional<platform::File> file_;
  std::optional<FileSource> bytes_;
  std::optional<CheckedSource> checked_;
  std::optional<TextReader> reader_;
};

}  // namespace henkan
