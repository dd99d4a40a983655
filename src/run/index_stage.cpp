// The index stage: after the pages, each output folder that received one
// gets its index, made from the index template, listing the pages put in
// place there in the order of their names.
#include <string>

#include "convert/markers.h"
#include "run/stages.h"

namespace henkan {

namespace {

// The index's text (LF line ends) for `folder`, listing `listed`.
std::string index_text(const RunPlan& plan, std::size_t folder, const std::vector<std::size_t>& listed,
                       const RunProgress& progress, MarkerValues& values) {
  // The template's parts go into one string in their own order: before, then section once for each
  // listed page, then after.
  std::string text;
  // Made from the count of pages really listed, not of those planned: with 3 planned and 1 not
  // written, it is 2.
  std::vector<Marker> own = values.for_index(folder, listed.size());
  fill_markers(plan.index.before, own, plan.encoding, text);
  for (std::size_t page : listed) {
    fill_markers(plan.index.section, values.for_index_entry(page, progress.inputs[page].title, listed.size()),
                 plan.encoding, text);
  }
  fill_markers(plan.index.after, own, plan.encoding, text);
  return text;
}

}  // namespace

// Writes to a pending file and puts it at path only as the last step, once the writing has
// finished with success. An earlier failure returns at once, reported against path, with that last
// step undone.
std::optional<Failure> write_generated_output(RunProgress& progress, const std::string& path, std::string_view text,
                                              const std::string& owner) {
  Result<platform::PendingFile> output = platform::PendingFile::create(path);
  if (!output.ok()) {
    return Failure{FailedStep::write_output, path, output.error()};
  }
  Result<platform::File> file = output->open_to_append();
  if (!file.ok()) {
    return Failure{FailedStep::write_output, path, file.error()};
  }
  FileSink sink(*file);
  TextWriter writer(sink);
  writer.write(text);
  if (Status written = finish_writing(writer, *file); !written.ok()) {
    return Failure{FailedStep::write_output, path, written.error()};
  }
  return put_output_in_place(progress, *output, path, owner);
}

void run_index_stage(const RunPlan& plan, RunProgress& progress, MarkerValues& values, Failures& failures) {
  for (std::size_t f = 0; f < plan.output_folders.size(); ++f) {
    const PlannedFolder& folder = plan.output_folders[f];
    if (!folder.index) {
      continue;
    }
    // Pages whose written flag is set, in the order folder.pages has them; nothing is sorted here.
    std::vector<std::size_t> listed;
    for (std::size_t page : folder.pages) {
      if (progress.inputs[page].written) {
        listed.push_back(page);
      }
    }
    if (listed.empty()) {
      continue;
    }
    const std::string& path = plan.outputs[*folder.index].path;
    std::optional<Failure> failure =
        write_generated_output(progress, path, index_text(plan, f, listed, progress, values), path);
    // A failure is recorded and the loop goes on, so one folder's index does not cost the next
    // folder its own. Only a success enters f in indexes_written.
    if (failure) {
      failures.push_back(std::move(*failure));
    } else {
      progress.indexes_written.push_back(f);
    }
  }
}

}  // namespace henkan
