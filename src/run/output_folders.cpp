#include "run/output_folders.h"

#include <new>

#include "base/sjis.h"
#include "run/messages/failure_messages.h"

namespace henkan {

namespace {

// The folder `path` is in (with its separator), or "" where it names none.
std::string parent_folder(std::string_view path) {
  if (!path.empty() && (path.back() == '/' || sjis::directory_length(path) == path.size())) {
    path.remove_suffix(1);
  }
  std::size_t slash = path.rfind('/');
  std::size_t length = sjis::directory_length(path);
  if (slash != std::string_view::npos && slash + 1 > length) {
    length = slash + 1;
  }
  return std::string(path.substr(0, length));
}

// Makes `folder` and every missing folder above it, the highest first,
// each noted in `created`.
Status create_folder_and_levels(const std::string& folder, CreatedFolders& created) {
  std::string noted = folder;
  created.make_room_for_one();
  Status made = platform::create_directory(folder);
  if (made.ok()) {
    created.add(std::move(noted));
    return made;
  }
  if (made.error().kind != ErrorKind::not_found) {
    return made;
  }
  std::vector<std::string> missing = {folder};
  for (std::string level = parent_folder(folder); !level.empty(); level = parent_folder(level)) {
    if (platform::is_directory(level).ok()) {
      break;
    }
    missing.push_back(level);
  }
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    created.make_room_for_one();
    Status level_made = platform::create_directory(*level);
    if (level_made.ok()) {
      created.add(std::move(*level));
    } else if (level_made.error().kind != ErrorKind::already_exists) {
      return level_made;
    }
  }
  return {};
}

// Makes sure an output folder is there, with every level above it, each
// that this run made noted in `created`. Where it cannot be, the failure
// names the outputs it cost.
bool prepare_output_folder(const RunPlan& plan, const PlannedFolder& folder, RunProgress& progress,
                           CreatedFolders& created, Reporter& reporter) {
  if (folder.path.empty()) {
    return true;  // the working directory
  }
  auto failure_of = [&](const IoError& error) {
    Failure failure{FailedStep::create_output_folder, folder.path, error};
    if (!folder.pages.empty()) {
      failure.not_written = plan.inputs[folder.pages.front()].output_path;
      failure.more_not_written = folder.pages.size() - 1;
    }
    return failure;
  };
  auto report = [&](const IoError& error) {
    reporter.report(failure_of(error));
    return false;
  };
  Status created_now = create_folder_and_levels(folder.path, created);
  if (!created_now.ok() && created_now.error().kind != ErrorKind::already_exists) {
    return report(created_now.error());
  }
  if (created_now.ok()) {
    progress.folders_made.insert(folder.path);
  }
  Result<bool> is_folder = platform::is_directory(folder.path);
  if (!is_folder.ok()) {
    return report(is_folder.error());
  }
  if (!*is_folder) {
    reporter.report(Text::output_folder_not_a_folder,
                    {shown(folder.path), not_written(reporter.language(), failure_of(IoError{}))});
    return false;
  }
  return true;
}

}  // namespace

// Every output folder the plan names; the inputs of one that cannot be
// made are left out.
void prepare_output_folders(const RunPlan& plan, RunProgress& progress, CreatedFolders& created,
                            Reporter& reporter) {
  for (const PlannedFolder& folder : plan.output_folders) {
    if (!prepare_output_folder(plan, folder, progress, created, reporter)) {
      for (std::size_t page : folder.pages) {
        progress.inputs[page].failed = true;
      }
    }
  }
}

}  // namespace henkan
