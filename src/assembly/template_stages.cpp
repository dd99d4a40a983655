// The header and footer stages: both copy a template into every output file,
// the header into a fresh file, the footer at its end.
#include <string>

#include "assembly/stages.h"
#include "platform/platform.h"
#include "run/text_file.h"

namespace henkan {

namespace {

struct Template {
  const std::string& path;
  FailedStep failed_step;
};

// One pair of buffers for a whole stage, however many files it writes.
struct Buffers {
  ByteBuffer read;
  ByteBuffer write;
};

// A template that cannot be read ends the stage: every input left gets
// nothing more, and the run reports the template once.
void fail_remaining(RunState& state, std::size_t from) {
  for (std::size_t i = from; i < state.inputs.size(); ++i) {
    state.inputs[i].failed = true;
  }
}

// Copies the template, then `tail`, into the output file that `open_output`
// opens. The template is opened first, so that a missing one costs no
// output file its contents.
template <class OpenOutput>
std::optional<Failure> write_template(const Template& source, std::string_view tail, const std::string& output_path,
                                      OpenOutput open_output, Buffers& buffers) {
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
  Status read = copy_text(reader, writer);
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

template <class OpenOutput>
void run_template_stage(RunState& state, Failures& failures, const Template& source, std::string_view tail,
                        OpenOutput open_output) {
  Buffers buffers;
  for (std::size_t i = 0; i < state.inputs.size(); ++i) {
    Input& input = state.inputs[i];
    if (input.failed) {
      continue;
    }
    std::optional<Failure> failure = write_template(source, tail, state.output_path(input), open_output, buffers);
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
  run_template_stage(state, failures, Template{state.header_path, FailedStep::read_header_template}, "\n",
                     [](const std::string& path) { return platform::File::open(path, platform::File::Mode::write); });
}

void run_footer_stage(RunState& state, Failures& failures) {
  run_template_stage(state, failures, Template{state.footer_path, FailedStep::read_footer_template}, "",
                     [](const std::string& path) { return open_for_appending(path); });
}

}  // namespace henkan
