// The body stage: every input, rewritten by the rules, at the end of its
// output file, followed by one line end.
#include "convert/body_converter.h"
#include "run/output_file.h"
#include "run/stages.h"

namespace henkan {

void run_body_stage(RunState& state, Failures& failures) {
  BodyConverter converter(state.rules);
  auto convert = [&converter](TextReader& reader, TextWriter& writer) {
    Status read = for_each_block(reader, converter.takes_crlf(), writer, [&](const Lines& lines) {
      converter.write(lines, writer);
    });
    // What was read before a failure is written all the same.
    converter.finish(writer);
    return read;
  };
  StageBuffers buffers;
  for (Input& input : state.inputs) {
    if (input.failed) {
      continue;
    }
    std::optional<Failure> failure = write_output_file(SourceFile{input.path, FailedStep::read_input},
                                                       state.output_path(input), open_for_appending, convert, "\n",
                                                       buffers);
    if (failure) {
      failures.push_back(std::move(*failure));
      input.failed = true;
    }
  }
}

}  // namespace henkan
