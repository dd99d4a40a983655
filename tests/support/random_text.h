// Random text for the tests that compare a fast search with a plain one.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace henkan {

// Between `shortest` and `longest` bytes, each drawn from `alphabet`.
inline std::string random_text(std::mt19937& random, std::string_view alphabet, std::size_t shortest,
                               std::size_t longest) {
  std::string text(std::uniform_int_distribution<std::size_t>(shortest, longest)(random), ' ');
  for (char& c : text) {
    c = alphabet[random() % alphabet.size()];
  }
  return text;
}

// Between `shortest` and `longest` characters, each drawn from `characters`.
inline std::string random_characters(std::mt19937& random, const std::vector<std::string>& characters,
                                     std::size_t shortest, std::size_t longest) {
  std::string text;
  for (std::size_t n = std::uniform_int_distribution<std::size_t>(shortest, longest)(random); n > 0; --n) {
    text += characters[random() % characters.size()];
  }
  return text;
}

}  // namespace henkan
