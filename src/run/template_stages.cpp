// The header and footer stages: both copy a template into every output file,
// the header into a fresh file, the footer at its end.
#include <string>

#include "run/output_file.h"
#include "run/stages.h"

namespace henkan {

namespace {

// A template that cannot be read ends the stage: every input left gets
// nothing more, and the run reports the template once.
void fail_remaining(RunState& state, std::size_t from) {
  for (std::size_t i = from; i < state.inputs.size(); ++i) {
    state.inputs[i].failed = true;
  }
}

template <class OpenOutput>
void run_template_stage(RunState& state, Failures& failures, const SourceFile& source, std::string_view tail,
                        OpenOutput open_output) {
  StageBuffers buffers;
  for (std::size_t i = 0; i < state.inputs.size(); ++i) {
    Input& input = state.inputs[i];
    if (input.failed) {
      continue;
    }
    std::optional<Failure> failure =
        write_output_file(source, state.output_path(input), open_output, copy_text, tail, buffers);
    if (!failure) {
      continue;
    }
    input.failed = true;
    bool template_failed = failure->step == source.failed_step;
    failures.push_back(std::move(*failure));
    if (template_failed) {
      fail_remaining(state, i + 1);
      return;
    }
  }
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
                     [](const std::string& path) { return platform::File::open(path, platform::File::Mode::write); });
}

void run_footer_stage(RunState& state, Failures& failures) {
  run_template_stage(state, failures, SourceFile{state.footer_path, FailedStep::read_footer_template}, "",
                     [](const std::string& path) { return open_for_appending(path); });
}

}  // namespace henkan
