// Errors as values: what the operating system said, carried up to the driver.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "base/check.h"

namespace henkan {

enum class ErrorKind {
  not_found,
  access_denied,
  in_use,         // another program has it open and shares it with no one
  locked,         // another program locked part of it
  read_only,      // the file or its disk is marked read-only
  name_too_long,
  network_name_not_found,
  is_directory,
  already_exists,
  no_space,
  too_big,        // larger than the system lets this program make a file
  bad_name,       // a name that cannot be converted to or from Shift-JIS
  invalid_name,   // a name the system does not take: a '*' or '?' in it, say
  not_a_file,     // a device, a pipe, a socket: nothing a text file can be read from or replace
  device_name,    // Windows: a name such as CON or NUL.TXT, which names a device wherever it stands
  link_loop,      // symbolic links that lead round to themselves
  out_of_memory,  // not the system's error: an allocation failed
  // Not the system's either: text that cannot be converted into the run's
  // encoding, with `code` the character (or the bytes) and `line` its line.
  no_shift_jis_form,  // a character code page 932 lacks
  not_text,           // bytes that are no text of the encoding the file is in
  supplementary_kanji,  // JIS X 0212 (EUC-JP's 8F, ISO-2022-JP's ESC $ ( D), which code page 932 lacks
  // Not the system's: an input holding a zero byte (in UTF-16, a U+0000
  // character), which no text file does: a PDF, a spreadsheet, an image.
  not_a_text_file,
  // Not the system's: an input is not the file it was when the run judged
  // it (replaced, or rewritten in place, since).
  changed_while_converting,
  // Not reported: text read in the encoding its start showed turned out
  // not to be valid in it, so that its verdict is another; read it again.
  encoding_changed,
  other,
};

struct IoError {
  ErrorKind kind = ErrorKind::other;
  // The system's own error number, for ErrorKind::other; the character or
  // the bytes, for the conversion's kinds.
  int code = 0;
  std::uint64_t line = 0;  // the conversion's kinds: the line, from 1
};

// Success or the first error met.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(IoError error) : error_(error) {}

  bool ok() const { return !error_; }
  const IoError& error() const { return *error_; }

 private:
  std::optional<IoError> error_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(IoError error) : state_(error) {}

  bool ok() const { return state_.index() == 0; }
  T& value() {
    HENKAN_ASSERT(ok());
    return std::get<0>(state_);
  }
  const IoError& error() const {
    HENKAN_ASSERT(!ok());
    return std::get<1>(state_);
  }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }

 private:
  std::variant<T, IoError> state_;
};

}  // namespace henkan
