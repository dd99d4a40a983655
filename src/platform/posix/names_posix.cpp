#include "platform/posix/names_posix.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/hex.h"
#include "base/utf8.h"
#include "platform/name_book.h"
#include "platform/posix/errors_posix.h"
#include "text/kana.h"

namespace henkan::platform {

namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != invalid()) {
      iconv_close(cd_);
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::optional<std::string> convert(std::string_view text) {
    if (cd_ == invalid()) {
      return std::nullopt;
    }
    // Returns the shared descriptor to its initial state, so that a text that failed halfway
    // leaves nothing behind for this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // A first guess that may be too small: 20 half-width katakana get 56 bytes but need 60 in
    // UTF-8. iconv then reports E2BIG after 54, the buffer doubles to 112, and the loop goes on
    // from there, since in_ptr and done keep their places.
    std::string out(text.size() * 2 + 16, '\0');
    char* in_ptr = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    std::size_t done = 0;
    while (in_left > 0) {
      char* out_ptr = out.data() + done;
      std::size_t out_left = out.size() - done;
      std::size_t rc = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
      done = out.size() - out_left;
      if (rc != static_cast<std::size_t>(-1)) {
        break;
      }
      if (errno != E2BIG) {
        return std::nullopt;  // EILSEQ or EINVAL: not a whole, valid text
      }
      out.resize(out.size() * 2);
    }
    out.resize(done);
    return out;
  }

 private:
  static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
  iconv_t cd_;
};

Converter& to_sjis() {
  static Converter converter("CP932", "UTF-8");
  return converter;
}

Converter& to_utf8() {
  static Converter converter("UTF-8", "CP932");
  return converter;
}

NameBook<std::string>& name_book() {
  static NameBook<std::string> book("/");
  return book;
}

bool names_a_file(const std::string& native) {
  struct stat info;
  return ::lstat(native.empty() ? "." : native.c_str(), &info) == 0;
}

}  // namespace

std::optional<std::string> sjis_from_native_composing(std::string_view folder_spelled, std::string_view folder,
                                                      std::string_view name) {
  if (std::optional<std::string> sjis = sjis_from_native(name)) {
    return sjis;
  }
  const std::string composed = with_kana_composed(name);
  std::optional<std::string> sjis = composed.size() == name.size() ? std::nullopt : sjis_from_native(composed);
  if (!sjis) {
    return std::nullopt;
  }
  const std::string native = std::string(folder) + std::string(name);
  // A file of the composed name beside it would be opened for it.
  if (names_a_file(std::string(folder) + composed)) {
    return std::nullopt;
  }
  // Each level of a path given whole that composes is a name of its own.
  if (folder_spelled.empty() && folder.empty()) {
    for (std::size_t slash = native.find('/'); slash != std::string::npos; slash = native.find('/', slash + 1)) {
      std::string level = native.substr(0, slash);
      if (std::string spelled = with_kana_composed(level); spelled != level) {
        name_book().add(std::move(spelled), std::move(level));
      }
    }
  }
  name_book().add(std::string(folder_spelled) + composed, native);
  return sjis;
}

std::optional<std::string> sjis_from_native(std::string_view native) {
  if (native.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  std::optional<std::string> sjis = to_sjis().convert(native);
  if (!sjis) {
    return std::nullopt;
  }
  // iconv maps some characters Shift-JIS lacks to look-alikes (¥ to 5C, ‾
  // to 7E); only a name that converts back unchanged names the same file.
  std::optional<std::string> back = to_utf8().convert(*sjis);
  if (!back || *back != native) {
    return std::nullopt;
  }
  // This has to follow the round trip, which compares against '/'. Replacing single bytes is right
  // because 2F is never the second byte of a Shift-JIS character.
  std::replace(sjis->begin(), sjis->end(), '/', '\x5C');
  return sjis;
}

namespace {

NameFault first_fault_of(std::string_view native) {
  for (std::size_t i = 0; i < native.size();) {
    utf8::Decoded d = utf8::decode_at(native, i);
    if (d.c == utf8::not_a_character) {
      return NameFault{{}, 0, hex_pair(static_cast<unsigned char>(native[i]))};
    }
    std::string_view character = native.substr(i, d.size);
    i += d.size;
    if (character != "/" && !sjis_from_native(character)) {
      return NameFault{std::string(character), d.c, {}};
    }
  }
  return {};
}

}  // namespace

// Decomposed kana are no fault where the name's composed form has one of
// its own: that one is named. Where it has none, the composed name's twin
// stands beside it, and the mark is the fault.
NameFault fault_of(std::string_view native) {
  if (std::string composed = with_kana_composed(native); composed.size() != native.size()) {
    if (NameFault fault = first_fault_of(composed); fault != NameFault{}) {
      return fault;
    }
  }
  return first_fault_of(native);
}

std::optional<std::string> spelled_from_sjis(std::string_view sjis) {
  if (sjis.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::optional<std::string> native = to_utf8().convert(sjis);
  if (!native) {
    return std::nullopt;
  }
  // A 5C inside a double-byte character became part of that character, so
  // every backslash left is a separator.
  std::replace(native->begin(), native->end(), '\\', '/');
  return native;
}

std::optional<std::string> native_from_sjis(std::string_view sjis) {
  std::optional<std::string> spelled = spelled_from_sjis(sjis);
  if (!spelled) {
    return std::nullopt;
  }
  return name_book().native_of(std::move(*spelled));
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Result<std::string> follow_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) {
        return path;
      }
      return last_error();
    }
    if (!S_ISLNK(info.st_mode)) {
      return path;
    }
    // Some links, such as those in /proc, report size 0, so 255 is assumed for them. readlink adds
    // no terminator; its return value sets the length.
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
      return last_error();
    }
    target.resize(static_cast<std::size_t>(length));
    // A relative target counts from the link's own folder: "dir/a" pointing to "b" becomes
    // "dir/b".
    path = target.starts_with('/') ? target : folder_of(path) + target;
  }
  // After 40 links the chain is taken for a loop.
  return IoError{ErrorKind::other, ELOOP};
}

}  // namespace henkan::platform
