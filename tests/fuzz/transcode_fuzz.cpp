// Any bytes as text saved in any encoding, read as the other: reading
// never fails but for the problems it names, gives the same whatever the
// sizes of the reads; Shift-JIS text decoded, encoded and decoded again
// gives the text that decoding once gave; EUC-JP and ISO-2022-JP read into
// Shift-JIS and on into UTF-8 give what reading into UTF-8 gives.
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "support/memory_text.h"
#include "text/transcode.h"

namespace henkan {
namespace {

struct Read {
  std::string text;
  std::vector<ConversionProblem> problems;
};

Read read(const std::string& bytes, SavedEncoding from, Encoding to, std::vector<std::size_t> pieces) {
  StringSource source(bytes, std::move(pieces));
  ConvertingSource converting(source, from, to, ConvertingSource::OnProblem::note);
  Read got;
  char buffer[97];
  for (;;) {
    Result<std::size_t> n = converting.read(buffer, sizeof buffer);
    FUZZ_CHECK(n.ok());  // every problem is noted, never a failed read
    if (*n == 0) {
      break;
    }
    got.text.append(buffer, *n);
  }
  got.problems = converting.problems();
  return got;
}

bool same_problems(const std::vector<ConversionProblem>& a, const std::vector<ConversionProblem>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].value != b[i].value || a[i].line != b[i].line) {
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace henkan

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace henkan;
  if (size == 0) {
    return 0;
  }
  // Bits 0-1 and 3: one of the six encodings a file may be saved in.
  const SavedEncoding from = static_cast<SavedEncoding>(((data[0] & 3) + 4 * ((data[0] >> 3) & 1)) % 6);
  const Encoding to = data[0] & 4 ? Encoding::utf8 : Encoding::shift_jis;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  Read whole = read(bytes, from, to, {});
  Read pieces = read(bytes, from, to, {1 + size % 5, 2, 7});
  FUZZ_CHECK(whole.text == pieces.text);
  FUZZ_CHECK(same_problems(whole.problems, pieces.problems));
  for (const ConversionProblem& problem : whole.problems) {
    FUZZ_CHECK(problem.line >= 1);
  }

  if ((from == SavedEncoding::euc_jp || from == SavedEncoding::iso2022jp) && whole.problems.empty()) {
    // Their every character is a code page 932 one: read into Shift-JIS
    // and on into UTF-8, they give what reading into UTF-8 gives.
    Read into_sjis = read(bytes, from, Encoding::shift_jis, {});
    Read into_utf8 = read(bytes, from, Encoding::utf8, {});
    FUZZ_CHECK(into_sjis.problems.empty() && into_utf8.problems.empty());
    Read on = read(into_sjis.text, SavedEncoding::shift_jis, Encoding::utf8, {});
    FUZZ_CHECK(on.problems.empty());
    FUZZ_CHECK(on.text == into_utf8.text);
  }
  if (from == SavedEncoding::shift_jis && whole.problems.empty()) {
    // Every Shift-JIS character has a code: encoding what decoding gave,
    // and decoding that again, gives the same text.
    Read decoded = read(bytes, SavedEncoding::shift_jis, Encoding::utf8, {});
    Read encoded = read(decoded.text, SavedEncoding::utf8, Encoding::shift_jis, {});
    FUZZ_CHECK(encoded.problems.empty());
    Read again = read(encoded.text, SavedEncoding::shift_jis, Encoding::utf8, {});
    FUZZ_CHECK(again.problems.empty());
    FUZZ_CHECK(again.text == decoded.text);
  }
  return 0;
}
