// The encodings a run's text can be in. Apart from the encoding check, so
// that what only needs to know which encoding it works in (the converter)
// does not take the check in with it.
#pragma once

#include <string_view>

namespace henkan {

enum class Encoding { shift_jis, utf8 };

inline constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

}  // namespace henkan
