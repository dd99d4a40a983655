// The index stage: after the pages, each output folder that received one
// gets its index, made from the index template, listing the pages put in
// place there in the order of their names.
#include <new>
#include <string>
#include <unordered_set>

#include "base/check.h"
#include "convert/markers.h"
#include "run/plan/made_from.h"
#include "run/plan/output_places.h"
#include "run/plan/output_record.h"
#include "run/stages/stages.h"

namespace henkan {

namespace {

// The index is handed to its writer in parts of about this size.
constexpr std::size_t index_part = 64 * 1024;

// The pages at every depth below a sub-folder an index lists: where the
// run's tree holds it, those put in place; else as the record counted.
std::size_t pages_of(const ListedSubFolder& sub_folder, const std::vector<std::size_t>& pages_below) {
  return sub_folder.planned ? pages_below[*sub_folder.planned] : sub_folder.recorded_pages;
}

// The index's text (LF line ends) for `folder`, listing `listed` and the
// sub-folders with an index, with `pages_below` pages at every depth each.
void write_index_text(const RunPlan& plan, std::size_t folder, const std::vector<std::size_t>& listed,
                      const std::vector<std::size_t>& pages_below, RunProgress& progress, MarkerValues& values,
                      StageBuffers& buffers, TextWriter& writer) {
  std::string part;
  auto written_in_parts = [&] {
    if (part.size() >= index_part) {
      writer.write(part);
      part.clear();
    }
  };
  std::vector<Marker> own = values.for_index(folder, listed.size());
  for (const IndexPiece& piece : plan.index.pieces) {
    switch (piece.part) {
      case IndexPart::text:
        fill_markers(piece.text, own, plan.encoding, part);
        break;
      case IndexPart::pages:
        for (std::size_t page : listed) {
          // A page found up to date was not read: its title is read now.
          if (plan.markers.title && !progress.inputs[page].title_read) {
            read_title_for_index(plan, page, progress, buffers);
          }
          fill_markers(piece.text, values.for_index_entry(page, progress.inputs[page].title, listed.size()),
                       plan.encoding, part);
          written_in_parts();
        }
        break;
      case IndexPart::folders:
        for (const ListedSubFolder& sub_folder : plan.output_folders[folder].sub_folders) {
          if (const std::size_t pages = pages_of(sub_folder, pages_below); pages > 0) {
            fill_markers(piece.text, values.for_index_folder(folder, sub_folder, pages), plan.encoding, part);
            written_in_parts();
          }
        }
        break;
    }
  }
  writer.write(part);
}

// Where the notes of an output folder of its own are, from it: the
// folders of the pages put in place, and those its record named that are
// still there, so that a run over one of them brings the others along.
// A folder no relative path reaches (another drive) is left out: its
// pages then come along only when it is named.
std::vector<std::string> note_folders_of(const RunPlan& plan, std::size_t f, const RunProgress& progress) {
  const PlannedFolder& folder = plan.output_folders[f];
  const std::string working_folder = platform::working_folder().value_or(std::string());
  std::vector<std::string> folders;
  std::unordered_set<std::string> seen;  // by the file system's keys
  std::unordered_set<std::string> spellings;  // each input folder looked at once
  for (std::size_t page : folder.pages) {
    const std::string& own = plan.inputs[page].folder;
    if (!progress.inputs[page].written || !spellings.insert(own).second) {
      continue;
    }
    if (std::optional<std::string> relative = relative_folder(folder.path, own, working_folder);
        relative && seen.insert(platform::name_key(*relative)).second) {
      folders.push_back(std::move(*relative));
    }
  }
  for (const std::string& earlier : folder.recorded_note_folders) {
    if (!seen.contains(platform::name_key(earlier)) && folder_identity(folder.path + earlier).ok()) {
      seen.insert(platform::name_key(earlier));
      folders.push_back(earlier);
    }
  }
  return folders;
}

// The folder's record: the generated outputs it listed and the index; the
// pages put in place, with their notes, and those it listed that are
// still there (a note gone, or failed this time), so that each stays known
// as the program's until it is removed.
std::optional<Failure> write_record(const RunPlan& plan, std::size_t f, const std::vector<std::size_t>& pages_below,
                                    RunProgress& progress) {
  const PlannedFolder& folder = plan.output_folders[f];
  OutputRecord record{folder.recorded, {}, {}};
  // The sub-folders its index lists, so that a run over this folder alone
  // lists them too.
  for (const ListedSubFolder& sub_folder : folder.sub_folders) {
    if (const std::size_t pages = pages_of(sub_folder, pages_below); pages > 0) {
      record.folders.push_back(RecordedFolder{sub_folder.name, pages});
    }
  }
  if (progress.indexes_made[f]) {
    record.made.push_back(*progress.indexes_made[f]);
  }
  if (!record_lists(record.generated, plan.index_name)) {
    record.generated.push_back(plan.index_name);
  }
  // By the file system's keys, in a set: a site has thousands of pages.
  std::unordered_set<std::string> listed;
  for (std::size_t page : folder.pages) {
    const InputProgress& input = progress.inputs[page];
    if (!input.listed()) {
      continue;
    }
    record.pages.push_back(RecordedPage{plan.inputs[page].output_name, plan.inputs[page].name});
    std::string key = platform::name_key(plan.inputs[page].output_name);
    // A page kept from an earlier run was made from what its record said.
    if (input.written && input.made) {
      record.made.push_back(*input.made);
    } else if (auto made = folder.recorded_made.find(key); !input.written && made != folder.recorded_made.end()) {
      record.made.push_back(made->second);
    }
    listed.insert(std::move(key));
  }
  // Kept as the program's until they are removed; what they were made
  // from is kept too, though their notes have changed or gone since.
  for (const RecordedPage& earlier : folder.recorded_pages) {
    std::string key = platform::name_key(earlier.page);
    if (!listed.contains(key) && platform::identity_of(folder.path + earlier.page).ok()) {
      record.pages.push_back(earlier);
      if (auto made = folder.recorded_made.find(key); made != folder.recorded_made.end()) {
        record.made.push_back(made->second);
      }
      listed.insert(std::move(key));
    }
  }
  if (!plan.folder_value.mirrors_folders()) {
    record.note_folders = note_folders_of(plan, f, progress);
  }
  record.tree_top = folder.tree_top;
  const std::string& path = plan.outputs[*folder.record].path;
  std::optional<Failure> failure = write_generated_output(
      progress, path, path, [&](TextWriter& writer) { writer.write_raw(output_record_text(record)); }, nullptr,
      !folder.record_renewed);
  if (!failure) {
    platform::hide_file(path);
  }
  return failure;
}

// The pages each folder's index lists: those put in place, and those
// kept from an earlier run where their notes failed this time.
std::vector<std::vector<std::size_t>> listed_by_folder(const RunPlan& plan, const RunProgress& progress) {
  std::vector<std::vector<std::size_t>> listed(plan.output_folders.size());
  for (std::size_t f = 0; f < plan.output_folders.size(); ++f) {
    for (std::size_t page : plan.output_folders[f].pages) {
      if (progress.inputs[page].listed()) {
        listed[f].push_back(page);
      }
    }
  }
  return listed;
}

// The pages put in place in each output folder and every folder below it
// in a tree, and those the record counts below a sub-folder it keeps
// listing: a folder gets an index where this is not 0.
std::vector<std::size_t> pages_at_every_depth(const RunPlan& plan, const std::vector<std::vector<std::size_t>>& listed) {
  const std::size_t folders = plan.output_folders.size();
  std::vector<std::size_t> pages(folders);
  // The tops first, each folder before those below it; then added up
  // from the bottom.
  std::vector<std::size_t> order;
  for (std::size_t f = 0; f < folders; ++f) {
    if (!plan.output_folders[f].parent) {
      order.push_back(f);
    }
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (std::size_t child : plan.output_folders[order[i]].children) {
      order.push_back(child);
    }
  }
  HENKAN_ASSERT(order.size() == folders);
  for (std::size_t i = order.size(); i-- > 0;) {
    const std::size_t f = order[i];
    pages[f] += listed[f].size();
    for (const ListedSubFolder& sub_folder : plan.output_folders[f].sub_folders) {
      pages[f] += sub_folder.planned ? 0 : sub_folder.recorded_pages;
    }
    if (const std::optional<std::size_t> parent = plan.output_folders[f].parent) {
      pages[*parent] += pages[f];
    }
  }
  return pages;
}

}  // namespace

std::optional<Failure> write_generated_output(RunProgress& progress, const std::string& path,
                                              const std::string& owner,
                                              const std::function<void(TextWriter&)>& write_text,
                                              std::optional<platform::PendingFile>* kept_when_held,
                                              bool compare) {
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
  try {
    write_text(writer);
  } catch (const std::bad_alloc&) {
    return Failure{FailedStep::write_output, path, IoError{ErrorKind::out_of_memory, 0}};
  }
  if (Status written = finish_writing(writer, *file); !written.ok()) {
    return Failure{FailedStep::write_output, path, written.error()};
  }
  std::optional<Failure> failure = put_output_in_place(progress, *output, path, owner, nullptr, compare);
  if (is_held(failure) && kept_when_held) {
    *kept_when_held = std::move(*output);
  }
  return failure;
}

void run_index_stage(const RunPlan& plan, RunProgress& progress, MarkerValues& values, Failures& failures) {
  // An index another program holds open is tried again with the others
  // held, its temporary file kept meanwhile.
  std::vector<std::optional<platform::PendingFile>> pending(plan.output_folders.size());
  HeldOutputs held;
  StageBuffers buffers;
  const std::vector<std::vector<std::size_t>> listed = listed_by_folder(plan, progress);
  const std::vector<std::size_t> pages_below = pages_at_every_depth(plan, listed);
  auto indexed = [&](std::size_t f) -> std::optional<Failure> {
    progress.indexes_written.push_back(f);
    if (!plan.output_folders[f].index_up_to_date) {
      progress.indexes_made[f] = made_from_now(plan.index_name, plan.outputs[*plan.output_folders[f].index].path,
                                               index_made_from(plan, f, listed[f]), newest_source_time(plan, listed[f]));
    }
    return plan.output_folders[f].record ? write_record(plan, f, pages_below, progress) : std::nullopt;
  };
  for (std::size_t f = 0; f < plan.output_folders.size(); ++f) {
    const PlannedFolder& folder = plan.output_folders[f];
    if (!folder.index) {
      continue;
    }
    if (pages_below[f] == 0) {
      continue;
    }
    if (folder.index_up_to_date) {
      progress.indexes_made[f] = folder.recorded_made.at(platform::name_key(plan.index_name));
      if (std::optional<Failure> failure = indexed(f)) {
        failures.push_back(std::move(*failure));
      }
      continue;
    }
    const std::string& path = plan.outputs[*folder.index].path;
    std::optional<Failure> failure = write_generated_output(
        progress, path, path,
        [&](TextWriter& writer) {
          write_index_text(plan, f, listed[f], pages_below, progress, values, buffers, writer);
        },
        &pending[f]);
    if (failure) {
      failure->of_index = true;
    }
    if (is_held(failure)) {
      held.emplace_back(f, std::move(*failure));
      continue;
    }
    if (!failure) {
      failure = indexed(f);
    }
    if (failure) {
      failures.push_back(std::move(*failure));
    }
  }
  wait_for_held_outputs(
      progress, std::move(held),
      [&](std::size_t f) {
        const std::string& path = plan.outputs[*plan.output_folders[f].index].path;
        std::optional<Failure> failure = put_output_in_place(progress, *pending[f], path, path);
        if (!failure) {
          pending[f].reset();
          if (std::optional<Failure> record = indexed(f)) {
            failures.push_back(std::move(*record));
          }
        }
        return failure;
      },
      [&](std::size_t f, Failure failure) {
        pending[f].reset();
        failures.push_back(std::move(failure));
      });
}

}  // namespace henkan
