// The passes that write the output files. Each runs over all the plan's
// inputs in order before the next begins, and leaves out every input that
// has failed before.
#pragma once

#include "run/failure.h"
#include "run/run_plan.h"
#include "run/run_progress.h"

namespace henkan {

// Header, body and footer: each takes up every input in turn.
inline constexpr std::size_t stage_count = 3;

// Creates every output's temporary file and writes the header template and
// one line end into it.
void run_header_stage(const RunPlan& plan, RunProgress& progress, Failures& failures);

// Appends every input, rewritten by the rules, and one line end to its
// output file.
void run_body_stage(const RunPlan& plan, RunProgress& progress, Failures& failures);

// Appends the footer template to every output file and puts it in place.
void run_footer_stage(const RunPlan& plan, RunProgress& progress, Failures& failures);

}  // namespace henkan
