/*
 * Checks that write_all goes on with the rest when a stream takes only part of what it is given,
 * and reports false when the stream fails or takes nothing. A callable stands in for the stream
 * and keeps what it took, so both the result and the bytes are compared.
 */
#include "base/write_all.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace henkan {
namespace {

// A stream that takes at most `take` units a write, and fails or takes
// nothing once it has taken `room`.
struct SlowStream {
  std::size_t take;
  std::size_t room;
  bool fails_when_full;
  std::string got;

  std::optional<std::size_t> operator()(const char* data, std::size_t size) {
    if (got.size() == room) {
      return fails_when_full ? std::nullopt : std::optional<std::size_t>(0);
    }
    // What was taken never passes the room, so the subtraction cannot wrap. With take 3 and room
    // 10 the writes take 3, 3, 3 and 1.
    std::size_t n = std::min({size, take, room - got.size()});
    got.append(data, n);
    return n;
  }
};

TEST(WriteAll, WritesTheRestOfWhatAStreamTookInPart) {
  const std::string message = "henkan: the input a.txt, line 3: the bytes FF are no UTF-8 character\r\n";
  const struct {
    const char* what;
    std::size_t take;
    std::size_t room;
    bool fails_when_full;
    bool all_written;
  } cases[] = {
      {"a byte at a time", 1, 1000, false, true},
      {"three bytes at a time", 3, 1000, false, true},
      {"all at once", 1000, 1000, false, true},
      {"a stream that fills up and fails", 3, 10, true, false},
      {"a stream that fills up and takes nothing", 3, 10, false, false},
  };
  for (const auto& c : cases) {
    SlowStream stream{c.take, c.room, c.fails_when_full, ""};
    // Passed by reference, so that the bytes taken can be read from this stream afterwards and not
    // be lost in a copy.
    EXPECT_EQ(write_all(message.data(), message.size(), std::ref(stream)), c.all_written) << c.what;
    EXPECT_EQ(stream.got, message.substr(0, std::min(c.room, message.size()))) << c.what;
  }
}

}  // namespace
}  // namespace henkan
