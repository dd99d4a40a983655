// The system's errors as the program's error kinds.
#pragma once

#include <cerrno>

#include "base/result.h"

namespace henkan::platform {

IoError error_from_errno(int code);

inline IoError last_error() { return error_from_errno(errno); }

inline constexpr IoError bad_name{ErrorKind::bad_name, 0};

}  // namespace henkan::platform
