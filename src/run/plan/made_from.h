// What each output is made from, and which outputs a run need not make
// again. A folder's record keeps, for each output it put in place, a
// digest of everything that went into it and the output's own stamp. A
// later run that computes the same digest, finds the output with the same
// stamp, and finds every source older than the record by more than the
// file system's time resolution, takes the output as up to date: it reads
// nothing for it and writes nothing. Anything else (no record, a damaged
// one, a source too new to tell apart) only costs time: the output is made
// and compared with the file in place, as without a record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "run/plan/output_record.h"
#include "run/plan/run_plan.h"

namespace henkan {

// The file systems users keep notes on (FAT, SMB shares) tell times apart
// only to 2 s: a file rewritten within that time of its stamp, at the same
// size, keeps its stamp.
inline constexpr std::int64_t time_resolution_seconds = 2;

// What the page of input `input` is made from: the program, the settings,
// templates and rules by their stamps, the input by its stamp, and every
// fact of the plan its header and footer read (its names, its day, its
// folder's name and index, its neighbours' names).
std::uint64_t page_made_from(const RunPlan& plan, std::size_t input);

// What the index of output folder `folder` is made from, listing `listed`
// (in RunPlan::inputs, in its order).
std::uint64_t index_made_from(const RunPlan& plan, std::size_t folder, const std::vector<std::size_t>& listed);

// The latest modification time among the stamps of the configuration and
// of `inputs`.
std::int64_t newest_source_time(const RunPlan& plan, std::span<const std::size_t> inputs);

// What a run records of an output it has in place at `path`: nothing
// where the output's stamp cannot be taken (the next run makes it again).
std::optional<MadeFrom> made_from_now(const std::string& name, const std::string& path, std::uint64_t digest,
                                      std::int64_t newest_source);

// Marks the plan's pages and indexes that their folders' records show up
// to date (PlannedInput::up_to_date, PlannedFolder::index_up_to_date), and
// the folders whose record is to be written again to be trusted next time
// (PlannedFolder::record_renewed).
void note_outputs_up_to_date(RunPlan& plan);

}  // namespace henkan
