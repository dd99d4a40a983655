// The header and footer stages: both copy a template into every output
// file, the header into a new temporary file, the footer at its end, after
// which the output is whole and takes its name.
#include <string>

#include "run/output_file.h"
#include "run/stages.h"

namespace henkan {

namespace {

// A template that cannot be read ends the stage: every input left gets
// nothing more, and the run reports the template once, with the outputs
// that it kept from being written.
void fail_remaining(RunState& state, std::size_t from, Failure& failure) {
  for (std::size_t i = from; i < state.inputs.size(); ++i) {
    Input& input = state.inputs[i];
    if (input.failed) {
      continue;
    }
    if (failure.not_written.empty()) {
      failure.not_written = state.output_path(input);
    } else {
      ++failure.more_not_written;
    }
    input.failed = true;
    input.output.reset();
  }
}

template <class Begin, class End>
void run_template_stage(RunState& state, Failures& failures, const SourceFile& source, std::string_view tail,
                        Begin begin, End end) {
  StageBuffers buffers;
  for (std::size_t i = 0; i < state.inputs.size(); ++i) {
    Input& input = state.inputs[i];
    if (input.failed) {
      continue;
    }
    std::string path = state.output_path(input);
    std::optional<Failure> failure = begin(input, path);
    if (!failure) {
      failure = append_to_output(source, *input.output, path, copy_text, tail, buffers);
    }
    if (!failure) {
      failure = end(input, path);
    }
    if (!failure) {
      continue;
    }
    if (failure->step == source.failed_step) {
      fail_remaining(state, i, *failure);
      failures.push_back(std::move(*failure));
      return;
    }
    give_up(input, path, *failure);
    failures.push_back(std::move(*failure));
  }
}

std::optional<Failure> create_output(Input& input, const std::string& path) {
  Result<platform::PendingFile> output = platform::PendingFile::create(path);
  if (!output.ok()) {
    return Failure{FailedStep::write_output, path, output.error()};
  }
  input.output = std::move(*output);
  return std::nullopt;
}

std::optional<Failure> no_more(Input&, const std::string&) { return std::nullopt; }

// The earlier input whose output is the file now at `path`, if any: a
// name the file system folds into one it already has. Only while that
// output's own name still reaches the file: once another program has
// replaced it, the file system may give its identity to a new file.
const std::string* earlier_output_at(const RunState& state, const std::string& path) {
  Result<platform::FileId> existing = platform::identity_of(path);
  if (!existing.ok()) {
    return nullptr;
  }
  auto found = state.outputs_in_place.find(*existing);
  if (found == state.outputs_in_place.end()) {
    return nullptr;
  }
  Result<platform::FileId> earlier_now = platform::identity_of(found->second.output_path);
  return earlier_now.ok() && *earlier_now == *existing ? &found->second.input_path : nullptr;
}

std::optional<Failure> put_in_place(RunState& state, Input& input, const std::string& path) {
  if (const std::string* earlier = earlier_output_at(state, path)) {
    return Failure{FailedStep::same_output, input.path, {}, path, 0, *earlier};
  }
  if (Status placed = input.output->put_in_place(); !placed.ok()) {
    return Failure{FailedStep::write_output, path, placed.error()};
  }
  input.output.reset();
  ++state.outputs_written;
  if (Result<platform::FileId> id = platform::identity_of(path); id.ok()) {
    state.outputs_in_place.insert_or_assign(*id, RunState::PlacedOutput{input.path, path});
  }
  return std::nullopt;
}

}  // namespace

std::string output_name(std::string_view input_name, std::string_view extension) {
  if (extension == keep_name_extension) {
    return std::string(input_name);
  }
  std::string name(input_name.substr(0, input_name.find('.')));
  name += '.';
  name += extension;
  return name;
}

void run_header_stage(RunState& state, Failures& failures) {
  run_template_stage(state, failures, SourceFile{state.header_path, FailedStep::read_header_template}, "\n",
                     create_output, no_more);
}

void run_footer_stage(RunState& state, Failures& failures) {
  SourceFile footer{state.footer_path, FailedStep::read_footer_template, state.encoding == Encoding::utf8};
  run_template_stage(state, failures, footer, "", no_more,
                     [&state](Input& input, const std::string& path) { return put_in_place(state, input, path); });
}

}  // namespace henkan
