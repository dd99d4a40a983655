// The body stage: every input, rewritten by the rules, at the end of its
// output file, followed by one line end.
#include <new>

#include "convert/body_converter.h"
#include "run/output_file.h"
#include "run/stages.h"

namespace henkan {

namespace {

// A line shorter than this is not why memory ran out.
constexpr std::uint64_t long_line = std::uint64_t{1} << 20;

template <class Convert>
std::optional<Failure> append_input(const PlannedInput& input, Encoding encoding, platform::PendingFile& output,
                                    Convert& convert, StageBuffers& buffers, bool provisional) {
  SourceText source(SourceKind::input, encoding);
  return append_to_output(source, input.path, SavedAs{std::nullopt, provisional}, output, input.output_path, convert,
                          "\n", buffers);
}

}  // namespace

void run_body_stage(const RunPlan& plan, RunProgress& progress, Failures& failures) {
  BodyConverter converter(plan.rules, Switches{}, plan.encoding);
  std::uint64_t unfinished_line = 0;
  auto convert = [&converter, &unfinished_line](TextReader& reader, TextWriter& writer) -> Status {
    try {
      Status read = for_each_block(reader, converter.takes_crlf(), writer, [&](const Lines& lines) {
        converter.write(lines, writer);
      });
      // What was read before a failure is written all the same.
      converter.finish(writer);
      return read;
    } catch (const std::bad_alloc&) {
      // One input's line or rewrite too big for memory: that output fails,
      // the others go on with what memory there is.
      converter.abandon();
      unfinished_line = reader.unfinished();
      return IoError{ErrorKind::out_of_memory, 0};
    }
  };
  StageBuffers buffers;
  for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
    const PlannedInput& input = plan.inputs[i];
    InputProgress& input_progress = progress.inputs[i];
    progress.begin_step();
    if (input_progress.failed) {
      continue;
    }
    std::optional<Failure> failure = append_input(input, plan.encoding, *input_progress.output, convert, buffers, true);
    if (failure && failure->error.kind == ErrorKind::encoding_changed) {
      // The text's start showed one encoding and the rest is not valid in
      // it: again, from the start, by the whole text's verdict.
      failure = append_input(input, plan.encoding, *input_progress.output, convert, buffers, false);
    }
    if (!failure) {
      continue;
    }
    if (failure->error.kind == ErrorKind::out_of_memory) {
      failure->line_size = unfinished_line >= long_line ? unfinished_line : 0;
      buffers.read.shrink(text_buffer_size);
    }
    give_up(input, input_progress, *failure);
    failures.push_back(std::move(*failure));
  }
}

}  // namespace henkan
