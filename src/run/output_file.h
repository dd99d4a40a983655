// Writing one output file from one source file: what every stage does for
// each input, whatever it copies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "run/failure.h"
#include "run/run_plan.h"
#include "run/run_progress.h"
#include "run/sources.h"

namespace henkan {

// One pair of buffers for a whole stage, however many files it writes.
struct StageBuffers {
  ByteBuffer read;
  ByteBuffer write;
};

// Opens `path` as `source` says, saved in `saved` (found first where not
// known), then the output's temporary file (so that a source that cannot
// be opened costs the output nothing), has `copy` append the source's
// text, appends `tail`, and closes both. Reports the first failure, the
// source's or the output's.
template <class Copy>
std::optional<Failure> append_to_output(SourceText& source, const std::string& path,
                                        std::optional<SavedEncoding> saved, platform::PendingFile& output,
                                        const std::string& output_path, Copy copy, std::string_view tail,
                                        StageBuffers& buffers) {
  if (Status opened = source.open(path); !opened.ok()) {
    return source.failure(path, opened.error());
  }
  if (!saved) {
    Result<SavedEncoding> found = source.find_saved_encoding(buffers.read);
    if (!found.ok()) {
      return source.failure(path, found.error());
    }
    saved = *found;
  }
  source.start_reading(*saved, &buffers.read);
  Result<platform::File> written_to = output.open_to_append();
  if (!written_to.ok()) {
    return Failure{FailedStep::write_output, output_path, written_to.error()};
  }
  FileSink sink(*written_to);
  TextWriter writer(sink, buffers.write);
  Status read = copy(source.reader(), writer);
  writer.write(tail);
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
  progress.failed = true;
  progress.output.reset();
}

}  // namespace henkan
