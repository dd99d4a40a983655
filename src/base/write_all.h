// Writing all of a message: a pipe, a console or a file may take part of a
// write and say how much it took, and the rest is written after it.
#pragma once

#include <cstddef>
#include <optional>

namespace henkan {

// Writes `size` units from `data` through `write`, which writes at most the
// units it is given and returns how many it took, or nothing where it
// failed. Stops where a write fails or takes nothing, as nothing more
// would get through; returns whether everything was written.
template <class Unit, class Write>
bool write_all(const Unit* data, std::size_t size, Write write) {
  while (size > 0) {
    std::optional<std::size_t> taken = write(data, size);
    if (!taken || *taken == 0) {
      return false;
    }
    std::size_t n = *taken < size ? *taken : size;
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace henkan
