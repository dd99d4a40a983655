// Writing one output file from one source file: what every stage does for
// each input, whatever it copies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "run/failure.h"
#include "run/text_file.h"

namespace henkan {

// The file a stage reads for an input, and how its failure is reported.
struct SourceFile {
  const std::string& path;
  FailedStep failed_step;
};

// One pair of buffers for a whole stage, however many files it writes.
struct StageBuffers {
  ByteBuffer read;
  ByteBuffer write;
};

// Opens `source`, then the output with `open_output` (so that a source that
// cannot be opened costs no output file its contents), has `copy` write the
// source's text, writes `tail`, and closes both. Reports the first failure,
// the source's or the output's.
template <class OpenOutput, class Copy>
std::optional<Failure> write_output_file(const SourceFile& source, const std::string& output_path,
                                         OpenOutput open_output, Copy copy, std::string_view tail,
                                         StageBuffers& buffers) {
  Result<platform::File> file = platform::File::open(source.path, platform::File::Mode::read);
  if (!file.ok()) {
    return Failure{source.failed_step, source.path, file.error()};
  }
  Result<platform::File> output = open_output(output_path);
  if (!output.ok()) {
    return Failure{FailedStep::write_output, output_path, output.error()};
  }
  FileSource bytes(*file);
  TextReader reader(bytes, buffers.read);
  FileSink sink(*output);
  TextWriter writer(sink, buffers.write);
  Status read = copy(reader, writer);
  writer.write(tail);
  Status written = finish_writing(writer, *output);
  if (!read.ok()) {
    return Failure{source.failed_step, source.path, read.error()};
  }
  if (!written.ok()) {
    return Failure{FailedStep::write_output, output_path, written.error()};
  }
  return std::nullopt;
}

}  // namespace henkan
