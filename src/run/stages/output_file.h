// Writing one output file from one source file: what every stage does for
// each input, whatever it copies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "run/reading/failure.h"
#include "run/plan/run_plan.h"
#include "run/stages/run_progress.h"
#include "run/reading/sources.h"

namespace henkan {

// One pair of buffers for a whole stage, however many files it writes.
struct StageBuffers {
  ByteBuffer read;
  ByteBuffer write;
  ByteBuffer start{0};  // a text's start, its title is looked for in; made when first needed
};

// How a stage learns what its source is saved in.
struct SavedAs {
  std::optional<SavedEncoding> known;  // found before, or else found now
  // The verdict is (or is to be found as) one on the text's start: see
  // SourceText::find_saved_encoding.
  bool provisional = false;
};

// Opens `path` as `source` says, finds what it is saved in where that is
// not known (into `saved_as`), then opens the output's temporary file (so that a source
// that cannot be opened costs the output nothing), has `copy` append the
// source's text, appends `tail`, and closes both. Reports the first
// failure, the source's or the output's. Where the verdict is provisional
// and anything fails (ErrorKind::encoding_changed among others), the
// output is cut back to what it held before, to be appended to again.
// Where `judged` is given, the source must be that file from its opening
// to the end of its reading; where it is not, that is the failure,
// whatever else its reading met. `left_out`: bytes of the text not copied.
template <class Copy>
std::optional<Failure> append_to_output(SourceText& source, const std::string& path, SavedAs& saved_as,
                                        platform::PendingFile& output, const std::string& output_path, Copy copy,
                                        std::string_view tail, StageBuffers& buffers,
                                        const platform::FileStamp* judged = nullptr,
                                        const TextRange* left_out = nullptr) {
  if (Status opened = source.open(path, judged); !opened.ok()) {
    return source.failure(path, opened.error());
  }
  SourceText::Found found{saved_as.known.value_or(SavedEncoding::shift_jis), saved_as.known && saved_as.provisional};
  if (!saved_as.known) {
    Result<SourceText::Found> finding = source.find_saved_encoding(buffers.read, saved_as.provisional);
    if (!finding.ok()) {
      return source.failure(path, finding.error());
    }
    found = *finding;
    saved_as = SavedAs{found.saved, found.provisional};
  }
  source.start_reading(found.saved, &buffers.read, found.provisional, left_out);
  Result<platform::File> written_to = output.open_to_append();
  if (!written_to.ok()) {
    return Failure{FailedStep::write_output, output_path, written_to.error()};
  }
  Result<std::uint64_t> size_before = found.provisional ? written_to->size() : Result<std::uint64_t>(0);
  if (!size_before.ok()) {
    return Failure{FailedStep::write_output, output_path, size_before.error()};
  }
  FileSink sink(*written_to);
  TextWriter writer(sink, buffers.write);
  Status read = copy(source.reader(), writer);
  if (read.ok()) {
    read = source.finish_reading();
  }
  if (Status unchanged = source.check_unchanged(); !unchanged.ok()) {
    read = unchanged;
  }
  writer.write(tail);
  // A write's failure shows for certain only once all is written out.
  Status flushed = found.provisional ? writer.flush() : Status{};
  if (found.provisional && (!read.ok() || !flushed.ok())) {
    // Whether this counts is for the whole text's verdict to say: the
    // output goes back to what it held, to be appended to again.
    Status cut = written_to->truncate(*size_before);
    Status closed = written_to->close();
    for (const Status& step : {cut, closed}) {
      if (!step.ok()) {
        // Told by the system's own words, as a kind the body stage never
        // appends again after: the output was not cut back.
        return Failure{FailedStep::write_output, output_path, IoError{ErrorKind::other, step.error().code}};
      }
    }
    if (!read.ok()) {
      return source.failure(path, read.error());
    }
    return Failure{FailedStep::write_output, output_path, flushed.error()};
  }
  Status written = finish_writing(writer, *written_to);
  if (!read.ok()) {
    return source.failure(path, read.error());
  }
  if (!written.ok()) {
    return Failure{FailedStep::write_output, output_path, written.error()};
  }
  return std::nullopt;
}

// Ends an input's turn in the run after `failure`: its output, if begun,
// goes, and the message says so where the failure was not the output's own.
inline void give_up(const PlannedInput& input, InputProgress& progress, Failure& failure) {
  if (failure.step != FailedStep::write_output && failure.step != FailedStep::same_output) {
    failure.not_written = input.output_path;
  }
  failure.input_order = input.order;
  progress.failed = true;
  progress.output.reset();
}

}  // namespace henkan
