// What a run in a window of its own says once it is done, and what Enter
// opens then.
#pragma once

#include "run/messages/reporter.h"
#include "run/plan/run_plan.h"
#include "run/stages/run_progress.h"

namespace henkan {

// A window that closes as the program ends would take the messages with
// it: says what came of the run, and waits until the user has read it.
// Enter opens the result. `plan` and `progress`: nothing where the run
// made none.
void show_summary(const RunPlan* plan, const RunProgress* progress, Reporter& reporter);

}  // namespace henkan
