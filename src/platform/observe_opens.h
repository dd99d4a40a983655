// What both sides of the platform layer call before opening a file, for
// observe_opens().
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace henkan::platform {

void notify_open(std::string_view sjis_path, File::Mode mode);

}  // namespace henkan::platform
