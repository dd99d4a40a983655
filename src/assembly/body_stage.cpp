// The body stage: every input, rewritten by the rules, at the end of its
// output file, followed by one line end.
#include "assembly/body_converter.h"
#include "assembly/stages.h"
#include "platform/platform.h"
#include "run/text_file.h"

namespace henkan {

namespace {

// The input is opened before the output, so one that cannot be opened adds nothing to its output
// file. When reading and writing both fail, only the read failure is returned.
std::optional<Failure> convert_input(const RunState& state, const Input& input, BodyConverter& converter,
                                     ByteBuffer& read_buffer, ByteBuffer& write_buffer) {
  Result<platform::File> source_file = platform::File::open(input.path, platform::File::Mode::read);
  if (!source_file.ok()) {
    return Failure{FailedStep::read_input, input.path, source_file.error()};
  }
  std::string output_path = state.output_path(input);
  Result<platform::File> output = open_for_appending(output_path);
  if (!output.ok()) {
    return Failure{FailedStep::write_output, output_path, output.error()};
  }
  FileSource source(*source_file);
  TextReader reader(source, read_buffer);
  FileSink sink(*output);
  TextWriter writer(sink, write_buffer);
  Status read;
  Lines lines;
  // A failed writer ends the loop early, so no more input is read in vain; the failure itself is
  // returned through the status of finish_writing.
  while (!writer.failed()) {
    Result<bool> more = reader.next_lines(lines, converter.takes_crlf());
    if (!more.ok()) {
      read = more.error();
      break;
    }
    if (!*more) {
      break;
    }
    converter.write(lines, writer);
  }
  // Reached after a read error too, so the lines converted before it still get their line end and
  // are finished.
  writer.write("\n");
  Status written = finish_writing(writer, *output);
  if (!read.ok()) {
    return Failure{FailedStep::read_input, input.path, read.error()};
  }
  if (!written.ok()) {
    return Failure{FailedStep::write_output, output_path, written.error()};
  }
  return std::nullopt;
}

}  // namespace

void run_body_stage(RunState& state, Failures& failures) {
  // One converter serves every input, so the rules are compiled once; its working buffers are
  // reused, so inputs are converted one at a time.
  BodyConverter converter(state.rules);
  ByteBuffer read_buffer;
  ByteBuffer write_buffer;
  for (Input& input : state.inputs) {
    if (input.failed) {
      continue;
    }
    if (std::optional<Failure> failure = convert_input(state, input, converter, read_buffer, write_buffer)) {
      failures.push_back(std::move(*failure));
      input.failed = true;
    }
  }
}

}  // namespace henkan
