// Conversion between Windows' UTF-16 names and Shift-JIS (code page 932).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace henkan::platform {

// Nothing when a character has no Shift-JIS form (no look-alike is taken).
std::optional<std::string> sjis_from_wide(std::wstring_view wide);

// The same, but where the name has no Shift-JIS form as it stands and has
// one with its decomposed kana composed (カ and U+3099 as ガ, as macOS
// writes names, and as copies from its shares keep them), that one;
// wide_from_sjis then gives the name as the system spells it for that
// form. `name` is a name in `folder` (with its final separator, as the file
// is opened), which the program spells as `folder_spelled`
// (spelled_wide_from_sjis's answer), or a path given whole where both are
// empty. Nothing where a file of the composed name stands beside it, so
// that neither is opened for the other.
std::optional<std::string> sjis_from_wide_composing(std::wstring_view folder_spelled, std::wstring_view folder,
                                                    std::wstring_view name);

// Nothing when the bytes are not valid Shift-JIS or hold a NUL.
std::optional<std::wstring> wide_from_sjis(std::string_view sjis);
// The same before the names of sjis_from_wide_composing are looked up:
// the name as the program spells it.
std::optional<std::wstring> spelled_wide_from_sjis(std::string_view sjis);

// UTF-16 as UTF-8 and back, for messages; a lone surrogate becomes U+FFFD.
std::string utf8_from_wide(std::wstring_view wide);
std::wstring wide_from_utf8(std::string_view utf8);

// The first character of a name without a Shift-JIS form that Shift-JIS
// lacks.
NameFault fault_of(std::wstring_view name);

// Whether the last name of `path` is one Windows keeps for a device
// wherever it stands (CON, NUL.TXT, com1.log), so that it opens no file.
bool names_a_device(std::wstring_view path);

// The program's own file as the system started it.
std::wstring module_file_name();

// The file a path leads to once every link and junction is followed, in
// the \\?\ form Windows answers with; nothing where it cannot be opened.
std::optional<std::wstring> final_path_of(const std::wstring& path);

// The folder part of a path, with its final separator; empty for a bare
// name.
std::wstring folder_of(const std::wstring& path);

// The file a symbolic link or junction at the name points to; the name
// itself otherwise.
std::wstring follow_link(const std::wstring& path);

// A path the wide-character API takes at any length: long paths become
// absolute and get the \\?\ prefix.
std::optional<std::wstring> system_path(std::string_view sjis_path);

}  // namespace henkan::platform
