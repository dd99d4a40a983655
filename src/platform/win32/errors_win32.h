// The system's errors as the program's error kinds.
#pragma once

#include <windows.h>

#include "base/result.h"

namespace henkan::platform {

IoError error_from_code(DWORD code);

inline IoError last_error() { return error_from_code(GetLastError()); }

inline constexpr IoError bad_name{ErrorKind::bad_name, 0};

FileId id_from(const BY_HANDLE_FILE_INFORMATION& info);

}  // namespace henkan::platform
