// The markers a header or footer template may hold, and what each becomes
// for an input: its name, the output's, the run's encoding and the day the
// input was last changed.
#pragma once

#include <vector>

#include "convert/markers.h"
#include "run/run_plan.h"

namespace henkan {

// The markers with the values for `input`, in the run's encoding.
std::vector<Marker> template_markers(const PlannedInput& input, Encoding encoding);

// The run's encoding as a page declares it: Shift_JIS or UTF-8.
std::string_view declared_name(Encoding encoding);

}  // namespace henkan
