// Folders among the inputs: a folder stands for the text files directly in
// it, in the order Windows' file system keeps their names, on every
// system, so that which of two inputs wins an output, and the order of the
// messages, do not depend on where the program runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace henkan {

// Whether a name (Shift-JIS) ends in ".txt", letter case ignored.
bool is_text_file_name(std::string_view name);

// The key names are ordered by: UTF-16 code units, letters upper-cased
// (those code page 932 has: Latin, full-width Latin, Greek, Cyrillic and
// the small Roman numerals), as NTFS compares names.
std::u16string name_order_key(std::string_view sjis_name);
// The same for a name in UTF-16: one without a Shift-JIS form.
std::u16string name_order_key(std::u16string_view utf16_name);

// Sorts Shift-JIS names by name_order_key; equal keys keep their order.
void sort_in_name_order(std::vector<std::string>& names);

// A path or a settings value as a folder: one that does not end in a
// separator ('\' at a character boundary, or '/') gets one, so that names
// appended to it go into the folder it names rather than beside it under
// names that start with it (an output folder value typed without its
// final '\', or a folder dropped as an input). Empty stays empty: the
// working folder, or the inputs' own.
std::string as_folder(std::string_view path);

// Whether a name matches a pattern as Windows matches long names in a
// folder listing, letter case ignored (as in name_order_key): '*' stands
// for any UTF-16 units, '?' for any one; '?' where the name ends or has a
// dot, and a dot of the pattern before '?' or '*' or at its end, also match
// nothing ("a?.txt" matches "a.txt", "*." the names without an extension,
// "*.*" every name, "a.*" "a"); '*' before a dot reaches no further than
// the name's last dot. Shift-JIS.
bool matches_wildcard(std::string_view sjis_name, std::string_view sjis_pattern);
// The same for a name given by its key (name_order_key).
bool key_matches_wildcard(std::u16string_view name_key, std::string_view sjis_pattern);

// Whether the last name of a path holds '*' or '?'.
bool has_wildcard(std::string_view sjis_path);

}  // namespace henkan
