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
                                    Convert& convert, StageBuffers& buffers, SavedAs saved_as) {
  SourceText source(SourceKind::input, encoding);
  return append_to_output(source, input.path, saved_as, output, input.output_path, convert, "\n", buffers);
}

// What the whole text is saved in, read to its end, into `verdict`.
std::optional<Failure> find_whole_text_verdict(const PlannedInput& input, Encoding encoding, StageBuffers& buffers,
                                               SavedEncoding& verdict) {
  SourceText source(SourceKind::input, encoding);
  if (Status opened = source.open(input.path); !opened.ok()) {
    return source.failure(input.path, opened.error());
  }
  Result<SourceText::Found> found = source.find_saved_encoding(buffers.read);
  if (!found.ok()) {
    return source.failure(input.path, found.error());
  }
  verdict = found->saved;
  return std::nullopt;
}

// The text's start showed one encoding and the rest is not valid in it:
// the body again, from the start, by the whole text's verdict. A title
// read by the first verdict may be other text now, so the page is begun
// again, header and all.
template <class Convert>
std::optional<Failure> append_again(const RunPlan& plan, std::size_t i, RunProgress& progress, MarkerValues& values,
                                    Convert& convert, StageBuffers& buffers) {
  const PlannedInput& input = plan.inputs[i];
  if (!plan.markers.title) {
    return append_input(input, plan.encoding, *progress.inputs[i].output, convert, buffers, SavedAs{});
  }
  SavedEncoding verdict = SavedEncoding::shift_jis;
  if (std::optional<Failure> failure = find_whole_text_verdict(input, plan.encoding, buffers, verdict)) {
    return failure;
  }
  if (std::optional<Failure> failure = begin_page(plan, i, progress, values, buffers, verdict)) {
    return failure;
  }
  return append_input(input, plan.encoding, *progress.inputs[i].output, convert, buffers, SavedAs{verdict});
}

}  // namespace

void run_body_stage(const RunPlan& plan, RunProgress& progress, MarkerValues& values, Failures& failures) {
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
    // By the verdict the title was read by, where it was; otherwise by one
    // found from the text's start.
    SavedAs saved_as{std::nullopt, true};
    if (input_progress.verdict) {
      saved_as = SavedAs{input_progress.verdict->saved, input_progress.verdict->provisional};
    }
    std::optional<Failure> failure =
        append_input(input, plan.encoding, *input_progress.output, convert, buffers, saved_as);
    if (failure && failure->error.kind == ErrorKind::encoding_changed) {
      failure = append_again(plan, i, progress, values, convert, buffers);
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
