// Writing one output file from one source file: what every stage does for
// each input, whatever it copies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "run/failure.h"
#include "run/run_state.h"
#include "run/text_file.h"

namespace henkan {

// The file a stage reads for an input, how its failure is reported, and
// how its text is taken: through an encoding check, and without a UTF-8
// byte order mark at its start.
struct SourceFile {
  const std::string& path;
  FailedStep failed_step;
  bool drop_utf8_mark = false;
  EncodingCheck* check = nullptr;
};

// One pair of buffers for a whole stage, however many files it writes.
struct StageBuffers {
  ByteBuffer read;
  ByteBuffer write;
};

// Opens `source`, then the output's temporary file (so that a source that
// cannot be opened costs the output nothing), has `copy` append the
// source's text, appends `tail`, and closes both. Reports the first
// failure, the source's or the output's.
template <class Copy>
std::optional<Failure> append_to_output(const SourceFile& source, platform::PendingFile& output,
                                        const std::string& output_path, Copy copy, std::string_view tail,
                                        StageBuffers& buffers) {
  Result<platform::File> file = platform::File::open(source.path, platform::File::Mode::read);
  if (!file.ok()) {
    return Failure{source.failed_step, source.path, file.error()};
  }
  Result<platform::File> written_to = output.open_to_append();
  if (!written_to.ok()) {
    return Failure{FailedStep::write_output, output_path, written_to.error()};
  }
  FileSource file_bytes(*file);
  CheckedSource bytes(file_bytes, source.check, source.drop_utf8_mark);
  TextReader reader(bytes, buffers.read);
  FileSink sink(*written_to);
  TextWriter writer(sink, buffers.write);
  Status read = copy(reader, writer);
  writer.write(tail);
  Status written = finish_writing(writer, *written_to);
  if (!read.ok()) {
    return Failure{source.failed_step, source.path, read.error()};
  }
  if (!written.ok()) {
    return Failure{FailedStep::write_output, output_path, written.error()};
  }
  if (source.check) {
    if (Status fits = as_status(source.check->finish()); !fits.ok()) {
      return Failure{source.failed_step, source.path, fits.error()};
    }
  }
  return std::nullopt;
}

// Ends an input's turn in the run after `failure`: its output, if begun,
// goes, and the message says so where the failure was not the output's own.
inline void give_up(Input& input, const std::string& output_path, Failure& failure) {
  if (failure.step != FailedStep::write_output && failure.step != FailedStep::same_output) {
    failure.not_written = output_path;
  }
  input.failed = true;
  input.output.reset();
}

}  // namespace henkan
