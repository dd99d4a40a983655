// Conversion between the file system's UTF-8 names and Shift-JIS names with
// the separator 0x5C.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/platform.h"

struct stat;  // <sys/stat.h>

namespace henkan::platform {

// Nothing when the name is not UTF-8, holds a character Shift-JIS lacks, or
// holds a backslash (which Shift-JIS names use as their separator).
std::optional<std::string> sjis_from_native(std::string_view native);

// The same, but where the name has no Shift-JIS form as it stands and has
// one with its decomposed kana composed (カ and U+3099 as ガ, as macOS
// writes names), that one; native_from_sjis then gives the name as the
// system spells it for that form. `name` is a name in `folder` (native,
// with its final '/', as the file is opened), which the program spells as
// `folder_spelled` (native_from_sjis's answer before it looks the name up),
// or a path given whole where both are empty. Nothing where a file of the
// composed name stands beside it, so that neither is opened for the other.
std::optional<std::string> sjis_from_native_composing(std::string_view folder_spelled, std::string_view folder,
                                                      std::string_view name);

// Why a name without a Shift-JIS form has none: its first bytes that are
// no UTF-8 character, or else its first character Shift-JIS lacks.
NameFault fault_of(std::string_view native);

// Nothing when the name is not valid Shift-JIS or holds a NUL byte.
std::optional<std::string> native_from_sjis(std::string_view sjis);
// The same before the names of sjis_from_native_composing are looked up:
// the name as the program spells it.
std::optional<std::string> spelled_from_sjis(std::string_view sjis);

// What the system knows of the file `sjis_path` names, links followed.
Status stat_by_name(std::string_view sjis_path, struct ::stat& info);

// The folder part of a native path, with its final '/'; empty for a bare
// name.
std::string folder_of(const std::string& path);

// The file a name reaches once every symbolic link at it is followed, the
// last one perhaps to a file that does not exist yet.
Result<std::string> follow_links(std::string path);

}  // namespace henkan::platform
