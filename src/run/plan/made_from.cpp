#include "run/plan/made_from.h"

#include <algorithm>
#include <span>

#include "base/digest.h"
#include "platform/platform.h"

namespace henkan {

namespace {

void add_stamp(Digest& digest, const platform::FileStamp& stamp) {
  digest.add(stamp.id.device).add(stamp.id.file).add(stamp.size).add(stamp.modified).add(stamp.changed);
}

void add_date(Digest& digest, const platform::LocalDate& date) {
  digest.add(static_cast<std::int64_t>(date.year))
      .add(static_cast<std::int64_t>(date.month))
      .add(static_cast<std::int64_t>(date.day));
}

// What every output of the run is made from alike.
Digest run_digest(const RunPlan& plan) {
  Digest digest;
  digest.add(std::string_view(plan.program_version));
  digest.add(plan.program_stamp.has_value());
  if (plan.program_stamp) {
    add_stamp(digest, *plan.program_stamp);
  }
  digest.add(std::uint64_t{plan.configuration.size()});
  for (const platform::FileStamp& stamp : plan.configuration) {
    add_stamp(digest, stamp);
  }
  // Decided by the settings, whose stamp is in already; said again so that
  // nothing rests on the stamp alone.
  digest.add(std::uint64_t{static_cast<unsigned>(plan.encoding)});
  digest.add(std::string_view(plan.folder_value.text));
  digest.add(std::string_view(plan.index_name));
  digest.add(plan.title_line_left_out);
  return digest;
}

void add_neighbour(Digest& digest, const RunPlan& plan, std::optional<std::size_t> neighbour) {
  digest.add(neighbour.has_value());
  if (neighbour) {
    digest.add(std::string_view(plan.inputs[*neighbour].output_name));
  }
}

// Its place in a tree: where {{上の目次}} leads.
void add_place_in_tree(Digest& digest, const PlannedFolder& folder) {
  digest.add(folder.parent.has_value()).add(std::string_view(folder.up_link));
}

void add_input(Digest& digest, const PlannedInput& input) {
  digest.add(std::string_view(input.name)).add(std::string_view(input.output_name));
  add_stamp(digest, input.stamp);
  add_date(digest, input.modified);
}

}  // namespace

std::uint64_t page_made_from(const RunPlan& plan, std::size_t i) {
  const PlannedInput& input = plan.inputs[i];
  const PlannedFolder& folder = plan.output_folders[input.output_folder_index];
  Digest digest = run_digest(plan);
  digest.add(std::string_view("page"));
  add_input(digest, input);
  digest.add(std::string_view(folder.name)).add(folder.index.has_value());
  add_place_in_tree(digest, folder);
  add_neighbour(digest, plan, input.previous);
  add_neighbour(digest, plan, input.next);
  return digest.value();
}

std::uint64_t index_made_from(const RunPlan& plan, std::size_t f, const std::vector<std::size_t>& listed) {
  Digest digest = run_digest(plan);
  digest.add(std::string_view("index"));
  const PlannedFolder& folder = plan.output_folders[f];
  digest.add(std::string_view(folder.name));
  add_place_in_tree(digest, folder);
  digest.add(std::uint64_t{listed.size()});
  for (std::size_t page : listed) {
    add_input(digest, plan.inputs[page]);
  }
  // The sub-folders it lists. How many pages each of the run's tree holds
  // is theirs to say: an index is up to date only where those below it
  // are. One its record keeps listing counts what the record says.
  digest.add(std::uint64_t{folder.sub_folders.size()});
  for (const ListedSubFolder& sub_folder : folder.sub_folders) {
    digest.add(std::string_view(sub_folder.name)).add(std::string_view(sub_folder.link));
    digest.add(sub_folder.planned.has_value()).add(std::uint64_t{sub_folder.recorded_pages});
  }
  return digest.value();
}

std::int64_t newest_source_time(const RunPlan& plan, std::span<const std::size_t> inputs) {
  std::int64_t newest = 0;
  // Modification times only: a rewrite within the resolution keeps the
  // modification time, which is what is guarded against. A change time
  // cannot be set back, so a source whose times a copy set back would
  // never be trusted; it differs in the stamp all the same.
  auto take = [&](const platform::FileStamp& stamp) { newest = std::max(newest, stamp.modified); };
  for (const platform::FileStamp& stamp : plan.configuration) {
    take(stamp);
  }
  for (std::size_t i : inputs) {
    take(plan.inputs[i].stamp);
  }
  return newest;
}

std::optional<MadeFrom> made_from_now(const std::string& name, const std::string& path, std::uint64_t digest,
                                      std::int64_t newest_source) {
  Result<platform::FileStamp> stamp = platform::stamp_of(path);
  if (!stamp.ok()) {
    return std::nullopt;
  }
  return MadeFrom{name, digest, *stamp, newest_source};
}

namespace {

enum class Freshness {
  make,           // made and compared with what is in place
  up_to_date,     // passed over
  too_new,        // as up to date, but its sources too near the record's time to be sure: made and compared
};

Freshness freshness_of(const PlannedFolder& folder, const std::string& name, const std::string& path,
                   std::uint64_t digest, std::int64_t newest_source) {
  auto recorded = folder.recorded_made.find(platform::name_key(name));
  if (recorded == folder.recorded_made.end() || recorded->second.digest != digest) {
    return Freshness::make;
  }
  Result<platform::FileStamp> stamp = platform::stamp_of(path);
  if (!stamp.ok() || *stamp != recorded->second.stamp) {
    return Freshness::make;
  }
  const std::int64_t trusted_before = *folder.record_written - time_resolution_seconds * platform::stamp_units_per_second;
  return newest_source < trusted_before ? Freshness::up_to_date : Freshness::too_new;
}

}  // namespace

void note_outputs_up_to_date(RunPlan& plan) {
  for (PlannedInput& input : plan.inputs) {
    input.up_to_date = false;
  }
  for (PlannedFolder& folder : plan.output_folders) {
    folder.index_up_to_date = false;
    folder.record_renewed = false;
  }
  if (!plan.configuration_known) {
    return;
  }
  for (std::size_t f = 0; f < plan.output_folders.size(); ++f) {
    PlannedFolder& folder = plan.output_folders[f];
    if (!folder.record || !folder.record_written || folder.recorded_made.empty()) {
      continue;
    }
    bool every_page = true;
    for (std::size_t page : folder.pages) {
      PlannedInput& input = plan.inputs[page];
      Freshness verdict = freshness_of(folder, input.output_name, input.output_path, page_made_from(plan, page),
                                   newest_source_time(plan, std::span(&page, 1)));
      input.up_to_date = verdict == Freshness::up_to_date;
      folder.record_renewed = folder.record_renewed || verdict == Freshness::too_new;
      every_page = every_page && input.up_to_date;
    }
    if (folder.index && every_page) {
      Freshness verdict = freshness_of(folder, plan.index_name, plan.outputs[*folder.index].path,
                                   index_made_from(plan, f, folder.pages), newest_source_time(plan, folder.pages));
      folder.index_up_to_date = verdict == Freshness::up_to_date;
      folder.record_renewed = folder.record_renewed || verdict == Freshness::too_new;
    }
  }
  // An index counts the pages below it: one whose sub-folder's index is
  // to be made is made too, and so on up the tree.
  for (bool changed = true; changed;) {
    changed = false;
    for (PlannedFolder& folder : plan.output_folders) {
      if (folder.parent && !folder.index_up_to_date && plan.output_folders[*folder.parent].index_up_to_date) {
        plan.output_folders[*folder.parent].index_up_to_date = false;
        changed = true;
      }
    }
  }
}

}  // namespace henkan
