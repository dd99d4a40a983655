// Where the system refused the thread that removes the temporary files
// when a run is interrupted, the signals that interrupt it stay blocked
// and wait: every read and write of a file takes them in its turn, removes
// the temporary files and ends the run as the signal would have.
#pragma once

namespace henkan::platform {

// Cheap where the thread runs (one flag); otherwise one look, without
// waiting, at whether an ending signal is pending.
void take_pending_interrupt();

}  // namespace henkan::platform
