// The kinds of file a run reads, and how each is read: one table, through
// which every read of the run goes.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "run/reading/failure.h"
#include "run/reading/text_file.h"
#include "text/byte_buffer.h"
#include "text/encoding.h"
#include "text/encoding_check.h"
#include "text/text_io.h"
#include "text/transcode.h"

namespace henkan {

enum class SourceKind { settings, header_template, footer_template, rules, input, index_template };

// When a kind of file has what it is saved in found, and its text
// converted where that is not what the run reads it as.
enum class CheckedWhen {
  up_front,            // during the checks, whole, before anything is created
  as_its_stage_reads,  // opened during the checks; found and converted as its stage reads it
};

// Which of its text must convert into the run's encoding.
enum class TextThatMatters {
  all,          // templates and inputs: every character goes into the outputs
  values_only,  // the settings and rules files: comments do not matter
};

// What a file of the kind costs when it cannot be read or converted.
enum class FailureCosts {
  the_run,        // refused before anything is created; a template that
                  // fails in its stage costs every output not yet whole
  its_own_output,  // that input is reported and skipped
};

struct SourceKindRow {
  SourceKind kind;
  FailedStep failed_step;  // how its failure is reported
  // Read as the run's encoding (@文字コード); otherwise always as
  // Shift-JIS, whose bytes its keys are. Whatever it is saved in.
  bool in_run_encoding;
  CheckedWhen checked;
  TextThatMatters matters;
  // Where it is saved as UTF-8 and read as UTF-8, a byte order mark at its
  // start is no text and goes. The header template keeps its own: it
  // starts every output, and a UTF-8 CSV for a spreadsheet program needs
  // one. A file that is converted loses its mark whatever its kind.
  bool drops_utf8_mark;
  FailureCosts failure_costs;
};

inline constexpr std::array<SourceKindRow, 6> source_kinds = {{
    // kind                         reported as                     run's enc. checked                          what must convert             drops mark  a failure costs
    {SourceKind::settings,        FailedStep::read_settings,        false, CheckedWhen::up_front,           TextThatMatters::values_only, false, FailureCosts::the_run},
    {SourceKind::header_template, FailedStep::read_header_template, true,  CheckedWhen::up_front,           TextThatMatters::all,         false, FailureCosts::the_run},
    {SourceKind::footer_template, FailedStep::read_footer_template, true,  CheckedWhen::up_front,           TextThatMatters::all,         true,  FailureCosts::the_run},
    {SourceKind::rules,           FailedStep::read_rules,           true,  CheckedWhen::up_front,           TextThatMatters::values_only, true,  FailureCosts::the_run},
    {SourceKind::input,           FailedStep::read_input,           true,  CheckedWhen::as_its_stage_reads, TextThatMatters::all,         true,  FailureCosts::its_own_output},
    // Read whole during the checks and kept: every index is made from it.
    {SourceKind::index_template,  FailedStep::read_index_template,  true,  CheckedWhen::up_front,           TextThatMatters::all,         false, FailureCosts::the_run},
}};

inline constexpr const SourceKindRow& row_of(SourceKind kind) { return source_kinds[static_cast<std::size_t>(kind)]; }

// Whether `step` is the reading of a file the run reads, and of which kind.
std::optional<SourceKind> source_kind_of(FailedStep step);

// A file of the run read as its kind's row says: as the encoding it must
// be read as, from whatever it is saved in, its byte order mark dropped or
// kept. Stays where it was made (its parts point at each other).
class SourceText {
 public:
  SourceText(SourceKind kind, Encoding run_encoding);
  ~SourceText();
  SourceText(const SourceText&) = delete;
  SourceText& operator=(const SourceText&) = delete;

  const SourceKindRow& row() const { return row_of(kind_); }
  // What the text is read as.
  Encoding encoding() const { return encoding_; }

  // Opens the file; nothing is read yet. Where `judged` is given, the file
  // must be the one it stamps (ErrorKind::changed_while_converting
  // otherwise), and stay so: see check_unchanged.
  Status open(const std::string& path, const platform::FileStamp* judged = nullptr);
  // Whether the open file is still as it was judged, once read: a rewrite
  // in place while it was read shows in its size and times.
  Status check_unchanged();
  // What the open file is saved in, by the encoding check's verdict on its
  // whole text (read only as far as the verdict can still change; where it
  // is broken in both encodings, read again to count broken bytes). An
  // input is read to its end, also past a 0x1A that ends its text, and
  // one holding a zero byte fails with ErrorKind::not_a_text_file. With
  // `provisional`, reading stops where the verdict stays unless the text
  // turns out not to be valid in the encoding it names (see
  // EncodingCheck::decided_unless_broken), which saves reading a UTF-8
  // file twice; the verdict is then provisional, and converting the rest
  // looks for zero bytes. Reads from the start, and leaves the file at its
  // start.
  struct Found {
    SavedEncoding saved;
    bool provisional;
  };
  // A long input valid so far in the run's encoding only is the other
  // provisional case: it is read as it is while a check of the whole runs
  // on a thread of its own (see finish_reading). `stop`, where given, ends
  // the reading early with a failure.
  Result<Found> find_saved_encoding(ByteBuffer& buffer, bool provisional = false,
                                    const std::atomic<bool>* stop = nullptr);
  // Reads the open file, saved in `saved`, from its start: its text
  // through reader() afterwards, converted where `saved` is not what it is
  // read as. Where `provisional`, reading fails with
  // ErrorKind::encoding_changed if the text turns out not to be valid in
  // `saved`; read it again with the whole text's verdict.
  // `left_out`, where given: bytes of the text (as text() would give
  // them) that the reader does not get.
  void start_reading(SavedEncoding saved, ByteBuffer* buffer = nullptr, bool provisional = false,
                     const TextRange* left_out = nullptr);
  // After the text was read to its end: where it was read as it is by a
  // provisional verdict, waits for the check of the whole text and fails
  // with ErrorKind::encoding_changed where that names another encoding, or
  // with what the check met (a zero byte, a read failure).
  Status finish_reading();
  // All three.
  Status open_and_start(const std::string& path, ByteBuffer& buffer);
  platform::File& file() { return *file_; }
  TextReader& reader() { return *reader_; }
  // The text the reader reads, before text mode: converted, its mark
  // dropped, its line ends and any 0x1A as the file has them.
  ByteSource& text() { return *text_; }
  bool converts() const { return converting_.has_value(); }
  // The problems met in converting text of which only values matter; each
  // is the reader's to judge by its line.
  const std::vector<ConversionProblem>& noted_problems() const;

  // A failure of this file, as the run reports it.
  Failure failure(const std::string& path, const IoError& error) const {
    Failure failure{row().failed_step, path, error};
    failure.saved_in = saved_;
    return failure;
  }

 private:
  class CheckAhead;
  // The whole open file as UTF-32 or UTF-16 without a mark (WideCheck);
  // where it is neither, ErrorKind::not_a_text_file. Leaves the file at
  // its start.
  Result<Found> wide_text_or_none(ByteBuffer& buffer);

  SourceKind kind_;
  Encoding encoding_;
  std::optional<platform::File> file_;
  std::optional<FileSource> bytes_;
  std::optional<MarkDroppingSource> unmarked_;
  std::optional<ConvertingSource> converting_;
  std::optional<SkippingSource> skipping_;
  ByteSource* text_ = nullptr;
  std::optional<SavedEncoding> saved_;  // once reading starts
  std::string path_;
  std::optional<platform::FileStamp> judged_;
  std::unique_ptr<CheckAhead> check_ahead_;
  std::optional<TextReader> reader_;
};

// What the whole text of the input at `path` is saved in, read to its end
// through `buffer` (a zero byte fails with ErrorKind::not_a_text_file).
// `stop`, where given, ends the reading early with a failure.
// Where `judged` is given, the file at `path` must be the one it stamps.
Result<SavedEncoding> whole_text_verdict(const std::string& path, Encoding run_encoding, ByteBuffer& buffer,
                                         const std::atomic<bool>* stop = nullptr,
                                         const platform::FileStamp* judged = nullptr);

// The encoding `saved` is, where the run reads it as is; nothing where it
// must be converted.
std::optional<Encoding> as_read(SavedEncoding saved);

}  // namespace henkan
