// The body stage: every input, rewritten by the rules, at the end of its
// output file, followed by one line end.
#include <new>

#include "convert/body_converter.h"
#include "run/stages/output_file.h"
#include "run/stages/stages.h"

namespace henkan {

namespace {

// A line shorter than this is not why memory ran out.
constexpr std::uint64_t long_line = std::uint64_t{1} << 20;

template <class Convert>
std::optional<Failure> append_input(const PlannedInput& input, Encoding encoding, InputProgress& progress,
                                    Convert& convert, StageBuffers& buffers, SavedAs& saved_as) {
  SourceText source(SourceKind::input, encoding);
  return append_to_output(source, input.path, saved_as, *progress.output, input.output_path, convert, "\n", buffers,
                          &input.stamp, progress.title_line ? &*progress.title_line : nullptr);
}

// Whether `failure`, met reading by a verdict on the text's start, counts
// only once the whole text's verdict agrees: a character the run's
// encoding lacks, bytes that are no text, a write that the provisional
// conversion made larger than the right one would be.
bool waits_for_the_whole_verdict(const Failure& failure) {
  switch (failure.error.kind) {
    case ErrorKind::encoding_changed:
    case ErrorKind::no_shift_jis_form:
    case ErrorKind::not_text:
    case ErrorKind::supplementary_kanji:
    case ErrorKind::no_space:
    case ErrorKind::too_big:
      return true;
    default:
      return false;
  }
}

// Whether the room a write needed ran out: then the conversion stopped
// before it saw the rest of the text.
bool ran_out_of_room(const Failure& failure) {
  return failure.error.kind == ErrorKind::no_space || failure.error.kind == ErrorKind::too_big;
}

// What reading the whole text by `verdict` meets that no room on a disk
// would mend: a character the run's encoding lacks, bytes that are no
// text, a zero byte. Read to the end and discarded.
std::optional<Failure> text_problem(const PlannedInput& input, Encoding encoding, SavedEncoding verdict,
                                    StageBuffers& buffers) {
  SourceText source(SourceKind::input, encoding);
  if (Status opened = source.open(input.path, &input.stamp); !opened.ok()) {
    return std::nullopt;  // the failure at hand is the one to say
  }
  source.start_reading(verdict, &buffers.read);
  for (;;) {
    Result<std::size_t> read = source.text().read(buffers.write.data(), buffers.write.size());
    if (!read.ok()) {
      ErrorKind kind = read.error().kind;
      bool of_the_text = kind == ErrorKind::no_shift_jis_form || kind == ErrorKind::not_text ||
                         kind == ErrorKind::supplementary_kanji ||
                         kind == ErrorKind::not_a_text_file;
      return of_the_text ? std::optional<Failure>(source.failure(input.path, read.error())) : std::nullopt;
    }
    if (*read == 0) {
      return std::nullopt;
    }
  }
}

// The text was read by a verdict on its start, and its reading failed:
// the body again, from the start, where the whole text's verdict is
// another (or the text is no text file). A title read by the first
// verdict may be other text now, so the page is begun again, header and
// all.
template <class Convert>
std::optional<Failure> append_by_the_whole_verdict(const RunPlan& plan, std::size_t i, RunProgress& progress,
                                                   MarkerValues& values, Convert& convert, StageBuffers& buffers,
                                                   SavedEncoding first_verdict, Failure failure) {
  const PlannedInput& input = plan.inputs[i];
  Result<SavedEncoding> whole = whole_text_verdict(input.path, plan.encoding, buffers.read, nullptr, &input.stamp);
  if (!whole.ok()) {
    return Failure{FailedStep::read_input, input.path, whole.error()};
  }
  SavedEncoding verdict = *whole;
  if (verdict == first_verdict && failure.error.kind != ErrorKind::encoding_changed) {
    // The reason that holds whatever the room: broken bytes further on.
    if (ran_out_of_room(failure)) {
      if (std::optional<Failure> problem = text_problem(input, plan.encoding, verdict, buffers)) {
        return problem;
      }
    }
    return failure;
  }
  if (plan.markers.title) {
    if (std::optional<Failure> begun = begin_page(plan, i, progress, values, buffers, verdict)) {
      return begun;
    }
  }
  SavedAs saved_as{verdict};
  return append_input(input, plan.encoding, progress.inputs[i], convert, buffers, saved_as);
}

}  // namespace

void run_body_stage(const RunPlan& plan, RunProgress& progress, MarkerValues& values, Failures& failures) {
  BodyConverter converter(plan.rules, Switches{}, plan.encoding, plan.link);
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
    if (input_progress.settled()) {
      continue;
    }
    // By the verdict the title was read by, where it was; otherwise by one
    // found from the text's start.
    SavedAs saved_as{std::nullopt, true};
    if (input_progress.verdict) {
      saved_as = SavedAs{input_progress.verdict->saved, input_progress.verdict->provisional};
    }
    std::optional<Failure> failure =
        append_input(input, plan.encoding, input_progress, convert, buffers, saved_as);
    if (failure && saved_as.known && saved_as.provisional && waits_for_the_whole_verdict(*failure)) {
      failure = append_by_the_whole_verdict(plan, i, progress, values, convert, buffers, *saved_as.known,
                                            std::move(*failure));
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
