// The passes that write the output files. Each page stage runs over all
// the plan's inputs in order before the next begins, and leaves out every
// input that has failed before; the index stage then writes each output
// folder's index.
#pragma once

#include <functional>
#include <optional>

#include "run/reading/failure.h"
#include "run/stages/output_file.h"
#include "run/plan/run_plan.h"
#include "run/stages/run_progress.h"
#include "run/plan/template_markers.h"

namespace henkan {

// Creates every output's temporary file and writes the header template,
// its markers filled in, and one line end into it.
void run_header_stage(const RunPlan& plan, RunProgress& progress, MarkerValues& values, Failures& failures);

// Appends every input, rewritten by the rules, and one line end to its
// output file.
void run_body_stage(const RunPlan& plan, RunProgress& progress, MarkerValues& values, Failures& failures);

// Appends the footer template to every output file and puts it in place.
void run_footer_stage(const RunPlan& plan, RunProgress& progress, MarkerValues& values, Failures& failures);

// Writes the index of every output folder that received a page, listing
// the pages put in place there.
void run_index_stage(const RunPlan& plan, RunProgress& progress, MarkerValues& values, Failures& failures);

// Begins input `i`'s page: reads its title where a template wants it, then
// writes the header into a new temporary file, which replaces any begun
// before. `verdict`: what the text is saved in, where the whole text's
// verdict is known; otherwise it is found from the text's start.
std::optional<Failure> begin_page(const RunPlan& plan, std::size_t i, RunProgress& progress, MarkerValues& values,
                                  StageBuffers& buffers, std::optional<SavedEncoding> verdict);

// Reads the title of input `i`, whose page the plan found up to date, for
// an index that lists it.
void read_title_for_index(const RunPlan& plan, std::size_t i, RunProgress& progress, StageBuffers& buffers);

// Writes a file the run makes on its own (an index, a record) at `path`,
// as the pages are written: into a temporary file, put in place whole or
// not at all, the earlier file kept where it fails. `write_text` hands the
// writer the text (LF line ends) as it makes it, so that memory holds a
// part of it at a time; a shortage of memory there fails this output
// alone.
// Where another program holds the file open, the failure says so
// (is_held) and the finished temporary file goes to `kept_when_held`, to
// be put in place again.
// `compare`: false where the file is to be replaced even by the same bytes.
std::optional<Failure> write_generated_output(RunProgress& progress, const std::string& path,
                                              const std::string& owner,
                                              const std::function<void(TextWriter&)>& write_text,
                                              std::optional<platform::PendingFile>* kept_when_held = nullptr,
                                              bool compare = true);

// Whether `failure` is an output that another program held open: it is set
// aside and tried again with the others (wait_for_held_outputs).
inline bool is_held(const std::optional<Failure>& failure) {
  return failure && failure->step == FailedStep::write_output && failure->error.kind == ErrorKind::in_use;
}

// Tries `put(k)` (put output k in place: nothing, or its failure) for each
// of `held` (with the failure that held it) again and again, waiting 10 ms and then twice as long each
// time, until none is held or the run's time for held outputs is over;
// what still fails then is `fail(k, failure)`'s. The time is about 1.3 s
// from the first output held in the run, so that a thousand held outputs
// cost it once, not a thousand times.
using HeldOutputs = std::vector<std::pair<std::size_t, Failure>>;
void wait_for_held_outputs(RunProgress& progress, HeldOutputs held,
                           const std::function<std::optional<Failure>(std::size_t)>& put,
                           const std::function<void(std::size_t, Failure)>& fail);

// Puts a finished output in place, unless the file at its path is one this
// run put in place for another output: a name the file system folds into
// one it had already (`owner` names the input or index it is written for).
// A finished output whose bytes equal the file already at its path is not
// put in place: that file stays as it is, its modification time too
// (`unchanged`, where given, says which it was). `in_place`, where given,
// takes the stamp of the file then at its path.
std::optional<Failure> put_output_in_place(RunProgress& progress, platform::PendingFile& output,
                                           const std::string& path, const std::string& owner,
                                           bool* unchanged = nullptr, bool compare = true,
                                           std::optional<platform::FileStamp>* in_place = nullptr);

}  // namespace henkan
