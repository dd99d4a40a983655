// The header and footer stages: both copy a template into every output
// file, its markers filled in for that input, the header into a new
// temporary file, the footer at its end, after which the output is whole
// and takes its name.
#include <string>

#include "run/output_file.h"
#include "run/stages.h"
#include "run/template_markers.h"

namespace henkan {

namespace {

// A template that cannot be read ends the stage: every input left gets
// nothing more, and the run reports the template once, with the outputs
// that it kept from being written.
void fail_remaining(const RunPlan& plan, RunProgress& progress, std::size_t from, Failure& failure) {
  for (std::size_t i = from; i < plan.inputs.size(); ++i) {
    InputProgress& input = progress.inputs[i];
    if (input.failed) {
      continue;
    }
    if (failure.not_written.empty()) {
      failure.not_written = plan.inputs[i].output_path;
    } else {
      ++failure.more_not_written;
    }
    input.failed = true;
    input.output.reset();
  }
}

template <class Begin, class End>
void run_template_stage(const RunPlan& plan, RunProgress& progress, Failures& failures, SourceKind kind,
                        const std::string& template_path, SavedEncoding saved, std::string_view tail, Begin begin,
                        End end) {
  StageBuffers buffers;
  std::string scratch;  // a block of the template with its markers filled in
  for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
    const PlannedInput& input = plan.inputs[i];
    InputProgress& input_progress = progress.inputs[i];
    progress.begin_step();
    if (input_progress.failed) {
      continue;
    }
    std::optional<Failure> failure = begin(input, input_progress);
    if (!failure) {
      SourceText source(kind, plan.encoding);
      std::vector<Marker> markers = template_markers(input, plan.encoding);
      auto copy = [&](TextReader& reader, TextWriter& writer) {
        return copy_filling_markers(reader, writer, markers, plan.encoding, scratch);
      };
      failure = append_to_output(source, template_path, SavedAs{saved}, *input_progress.output, input.output_path,
                                 copy, tail, buffers);
    }
    if (!failure) {
      failure = end(input, input_progress);
    }
    if (!failure) {
      continue;
    }
    if (failure->step == row_of(kind).failed_step) {
      fail_remaining(plan, progress, i, *failure);
      failures.push_back(std::move(*failure));
      return;
    }
    give_up(input, input_progress, *failure);
    failures.push_back(std::move(*failure));
  }
}

std::optional<Failure> create_output(const PlannedInput& input, InputProgress& progress) {
  Result<platform::PendingFile> output = platform::PendingFile::create(input.output_path);
  if (!output.ok()) {
    return Failure{FailedStep::write_output, input.output_path, output.error()};
  }
  progress.output = std::move(*output);
  return std::nullopt;
}

std::optional<Failure> no_more(const PlannedInput&, InputProgress&) { return std::nullopt; }

// The earlier input whose output is the file now at `path`, if any: a
// name the file system folds into one it already has. Only while that
// output's own name still reaches the file: once another program has
// replaced it, the file system may give its identity to a new file.
const std::string* earlier_output_at(const RunProgress& progress, const std::string& path) {
  Result<platform::FileId> existing = platform::identity_of(path);
  if (!existing.ok()) {
    return nullptr;
  }
  auto found = progress.outputs_in_place.find(*existing);
  if (found == progress.outputs_in_place.end()) {
    return nullptr;
  }
  Result<platform::FileId> earlier_now = platform::identity_of(found->second.output_path);
  return earlier_now.ok() && *earlier_now == *existing ? &found->second.input_path : nullptr;
}

std::optional<Failure> put_in_place(RunProgress& progress, const PlannedInput& input, InputProgress& input_progress) {
  const std::string& path = input.output_path;
  if (const std::string* earlier = earlier_output_at(progress, path)) {
    return Failure{FailedStep::same_output, input.path, {}, path, 0, *earlier};
  }
  if (Status placed = input_progress.output->put_in_place(); !placed.ok()) {
    return Failure{FailedStep::write_output, path, placed.error()};
  }
  input_progress.output.reset();
  input_progress.written = true;
  ++progress.outputs_written;
  if (Result<platform::FileId> id = platform::identity_of(path); id.ok()) {
    progress.outputs_in_place.insert_or_assign(*id, PlacedOutput{input.path, path});
  }
  return std::nullopt;
}

}  // namespace

void run_header_stage(const RunPlan& plan, RunProgress& progress, Failures& failures) {
  run_template_stage(plan, progress, failures, SourceKind::header_template, plan.header_path, plan.header_saved, "\n",
                     create_output, no_more);
}

void run_footer_stage(const RunPlan& plan, RunProgress& progress, Failures& failures) {
  run_template_stage(plan, progress, failures, SourceKind::footer_template, plan.footer_path, plan.footer_saved, "",
                     no_more,
                     [&progress](const PlannedInput& input, InputProgress& input_progress) {
                       return put_in_place(progress, input, input_progress);
                     });
}

}  // namespace henkan
