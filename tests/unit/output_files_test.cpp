// Output names, and output files that replace a file only once whole.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <map>
#include <algorithm>
#include <optional>
#include <random>
#include <numeric>
#include <sstream>
#include <string>

#include "run/plan/output_record.h"
#include "run/plan/planning.h"
#include "run/reading/text_file.h"
#include "support/test_folder.h"
#ifndef _WIN32
#include "platform/posix/names_posix.h"
#endif

namespace henkan {
namespace {

// output_name adds the dot itself, so "report.final.txt" with "html" becomes "report" + "." +
// "html", and an extension given as ".html" yields two dots. NOCHANGE returns the input as it is,
// but only when spelt exactly so: lower case or a blank after it makes it an ordinary extension.
TEST(OutputName, ReplacesEverythingFromTheFirstDot) {
  const struct {
    const char* name;
    const char* input;
    const char* extension;
    const char* output;
  } cases[] = {
      {"one dot", "a.txt", "html", "a.html"},
      {"from the first dot", "report.final.txt", "html", "report.html"},
      {"a leading dot", ".profile", "html", ".html"},
      {"no dot", "README", "html", "README.html"},
      {"NOCHANGE", "a.txt", "NOCHANGE", "a.txt"},
      {"NOCHANGE without a dot", "README", "NOCHANGE", "README"},
      {"NOCHANGE in lower case is an extension", "a.txt", "nochange", "a.nochange"},
      {"NOCHANGE with a blank is an extension", "a.txt", "NOCHANGE ", "a.NOCHANGE "},
      {"an extension with its own dot", "a.txt", ".html", "a..html"},
      {"an empty extension", "a.txt", "", "a."},
      {"表, whose second byte is 5C", "\x95\x5C.txt", "html", "\x95\x5C.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(output_name(c.input, c.extension), c.output) << c.name;
  }
}

// Gives each test a folder of its own and lets it compare the folder's whole contents with a map,
// so a temporary file left behind shows up as an extra entry. The folder of a failed test stays,
// to be looked at.
class PendingFileTest : public testing::Test {
 protected:
  void SetUp() override { folder_ = fresh_test_folder(); }
  void TearDown() override {
    if (!HasFailure()) {
      std::filesystem::remove_all(folder_);
    }
  }

  // The file's name as the program spells it: Shift-JIS with 0x5C.
  std::string program_name(const std::string& name) const {
    std::string path = (folder_ / name).generic_string();
    for (char& c : path) {
      if (c == '/') {
        c = '\x5C';
      }
    }
    return path;
  }
  // Binary mode keeps CR LF as given on every platform. The stream is a temporary, closed at the
  // end of the statement, so the bytes are in the file before the next call reads it. A sub-folder
  // in the name must exist already.
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  // Every file under the folder with its bytes; links as "-> target".
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
      std::string name = entry.path().lexically_relative(folder_).generic_string();
      // Links are asked about first: is_directory follows a link, so one to a folder would be
      // listed as a folder, and a dangling one has no bytes to read. The iterator does not go into
      // linked folders either.
      if (entry.is_symlink()) {
        all[name] = "-> " + std::filesystem::read_symlink(entry.path()).generic_string();
      } else if (entry.is_directory()) {
        all[name] = "/";
      } else {
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        all[name] = bytes.str();
      }
    }
    return all;
  }
  // Writes `bytes` into a pending file for `name`.
  platform::PendingFile pending_with(const std::string& name, const std::string& bytes) {
    Result<platform::PendingFile> pending = platform::PendingFile::create(program_name(name));
    EXPECT_TRUE(pending.ok());
    Result<platform::File> file = pending->open_to_append();
    EXPECT_TRUE(file.ok());
    EXPECT_TRUE(file->write(bytes.data(), bytes.size()).ok());
    // Closed before it is handed over, so the caller can put it in place at once. The caller then
    // owns the pending file: if it is destroyed without put_in_place, the temporary file goes and
    // the target stays as it was.
    EXPECT_TRUE(file->close().ok());
    return std::move(*pending);
  }

  std::filesystem::path folder_;
};

// A site of thousands of pages keeps a record of them all, read back as
// it was written; a file at its name that is too long, or begins
// otherwise, is no record.
TEST_F(PendingFileTest, ReadsBackTheRecordOfASiteOfThousandsOfPages) {
  OutputRecord record{{"index.html"}, {}};
  // The names of these pages and their notes come to 557,780 bytes, above the 524,288 (512 KiB)
  // asserted below.
  for (int k = 0; k < 20000; ++k) {
    std::string name = "note-" + std::to_string(k);
    record.pages.push_back(RecordedPage{name + ".html", name + ".txt"});
  }
  // In a tree, the sub-folders its index lists, after what each output
  // was made from and before the pages.
  record.made.push_back(MadeFrom{"index.html", 0xABCDEF, {{1, 2}, 300, 4, 5}, 6});
  record.folders = {{"2025\x94\x4E\x93\x78", 12}, {"w", 0}};
  // Mirrored into a folder of its own, where the notes are and the
  // tree's top.
  record.note_folders = {"..\x5C\x8E\xD0\x93\xE0\x95\xF1\x5C"};
  // The largest 64-bit unsigned number has to survive the round trip; one more,
  // 18446744073709551616, is among the tops refused below.
  record.tree_top = platform::FileId{18446744073709551615u, 42};
  const std::string text = output_record_text(record);
  ASSERT_GT(text.size(), std::size_t{512} << 10);
  put("record", text);
  OutputRecord read = read_output_record(program_name("record"));
  EXPECT_EQ(read.generated, record.generated);
  EXPECT_EQ(read.pages, record.pages);
  EXPECT_EQ(read.made, record.made);
  EXPECT_EQ(read.folders, record.folders);
  EXPECT_EQ(read.note_folders, record.note_folders);
  EXPECT_EQ(read.tree_top, record.tree_top);
  // A line of sub-folders, or a tree's top, it cannot read is passed over.
  put("damaged", std::string(output_record_heading) + "\r\nindex.html\r\n" +
                     std::string(output_record_folders_heading) + "\r\nx/\r\n/3\r\ny/-1\r\nz/2\r\n");
  // Of the four lines, "x/" lacks the number, "/3" lacks the name and "y/-1" has a negative
  // number; "z/2" after them is still read, so a bad line does not end the section.
  EXPECT_EQ(read_output_record(program_name("damaged")).folders, (std::vector<RecordedFolder>{{"z", 2}}));
  for (const char* top : {"1/", "/2", "1/2/3", "1/x", "18446744073709551616/1"}) {
    put("damaged top", std::string(output_record_heading) + "\r\nindex.html\r\n" +
                           std::string(output_record_tree_top_heading) + "\r\n" + top + "\r\n");
    EXPECT_EQ(read_output_record(program_name("damaged top")).tree_top, std::nullopt) << top;
  }

  // The text begins as a valid record, and the padding alone is already output_record_most bytes,
  // so the sum exceeds the limit whatever the record's own length: only the size can be the reason
  // it reads as empty.
  put("too long", text + std::string(output_record_most, 'x'));
  EXPECT_TRUE(read_output_record(program_name("too long")).pages.empty());
  // The page stands on the second line, as in a record; the first line, not being the heading, is
  // what makes this none.
  put("not one", "my notes\r\nindex.html\r\n");
  EXPECT_TRUE(read_output_record(program_name("not one")).generated.empty());
}

TEST_F(PendingFileTest, ReplacesTheFileOnlyWhenPutInPlace) {
  put("out.html", "old");
  {
    platform::PendingFile pending = pending_with("out.html", "new");
    std::map<std::string, std::string> during = files();
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during["out.html"], "old");
    ASSERT_TRUE(pending.put_in_place().ok());
  }
  // The pending file has been destroyed by now, which must not remove the file it put in place,
  // and no temporary file may be left.
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"out.html", "new"}}));
}

// A run holds thousands of pending files at once, between its stages,
// and puts them in place or drops them in any order: each is known, and
// forgotten, by its own place in the list of those that exist.
TEST_F(PendingFileTest, PutsInPlaceOrDropsThousandsHeldAtOnceInAnyOrder) {
  auto name_of = [](int k) {
    std::string name = std::to_string(k);
    name.append(".html");
    return name;
  };
  // Optional, so that one can be destroyed by reset() at its turn while the others keep their
  // places in the vector.
  std::vector<std::optional<platform::PendingFile>> pending;
  for (int k = 0; k < 2000; ++k) {
    pending.emplace_back(pending_with(name_of(k), std::to_string(k)));
  }
  std::vector<int> order(pending.size());
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(20270105));
  std::map<std::string, std::string> expected;
  for (int k : order) {
    // The numbers 0, 3 and so on up to 1998 are put in place, 667 files; the other 1333 are
    // dropped. reset() runs for both, and after put_in_place it must leave the new file alone.
    if (k % 3 == 0) {
      ASSERT_TRUE(pending[k]->put_in_place().ok());
      expected[name_of(k)] = std::to_string(k);
    }
    pending[k].reset();  // the others are dropped, their files removed
  }
  EXPECT_EQ(files(), expected);
}

TEST_F(PendingFileTest, LeavesEverythingAsItWasWhenNotPutInPlace) {
  put("out.html", "old");
  { platform::PendingFile pending = pending_with("out.html", "new"); }
  { platform::PendingFile pending = pending_with("new.html", "new"); }
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"out.html", "old"}}));
}

TEST_F(PendingFileTest, RefusesWhatCannotBeReplacedByAFile) {
  std::filesystem::create_directory(folder_ / "folder.html");
  const struct {
    const char* name;
    ErrorKind kind;
  } cases[] = {
      {"folder.html", ErrorKind::is_directory},
      {"missing/out.html", ErrorKind::not_found},
  };
  for (const auto& c : cases) {
    // The refusal comes from create itself, before any byte is written, and the folder's contents
    // are compared afterwards to show that no temporary file is left.
    Result<platform::PendingFile> pending = platform::PendingFile::create(program_name(c.name));
    ASSERT_FALSE(pending.ok()) << c.name;
    EXPECT_EQ(pending.error().kind, c.kind) << c.name;
  }
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"folder.html", "/"}}));
}

TEST_F(PendingFileTest, RefusesAReadOnlyFile) {
  put("out.html", "old");
  std::filesystem::permissions(folder_ / "out.html", std::filesystem::perms::owner_write |
                                                          std::filesystem::perms::group_write |
                                                          std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
#ifndef _WIN32
  if (geteuid() == 0) {
    GTEST_SKIP() << "NOTICE: not run as root, whom permissions do not stop";
  }
#endif
  Result<platform::PendingFile> pending = platform::PendingFile::create(program_name("out.html"));
  ASSERT_FALSE(pending.ok());
  EXPECT_EQ(pending.error().kind, ErrorKind::read_only);
  // Writable again, since Windows does not delete a read-only file and TearDown removes the
  // folder.
  std::filesystem::permissions(folder_ / "out.html", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"out.html", "old"}}));
}

#ifndef _WIN32
TEST_F(PendingFileTest, RefusesADeviceOrAPipe) {
  // Opening a pipe waits for its other end, so create has to answer from the file's type. files()
  // is not called here for the same reason: it would open the pipe to read it and hang.
  ASSERT_EQ(::mkfifo((folder_ / "fifo.html").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", folder_ / "null.html");
  for (const char* name : {"fifo.html", "null.html"}) {
    Result<platform::PendingFile> pending = platform::PendingFile::create(program_name(name));
    ASSERT_FALSE(pending.ok()) << name;
    EXPECT_EQ(pending.error().kind, ErrorKind::not_a_file) << name;
  }
}

TEST_F(PendingFileTest, ReplacesTheFileALinkPointsToAndKeepsTheLink) {
  std::filesystem::create_directory(folder_ / "real");
  put("real/page.html", "old");
  // Relative targets are resolved from the link's own folder. The second link leads to a file that
  // does not exist yet, and putting the output in place makes that file.
  std::filesystem::create_symlink("real/page.html", folder_ / "out.html");
  std::filesystem::create_symlink("real/new.html", folder_ / "dangling.html");
  ASSERT_TRUE(pending_with("out.html", "new").put_in_place().ok());
  ASSERT_TRUE(pending_with("dangling.html", "made").put_in_place().ok());
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"dangling.html", "-> real/new.html"},
                                                         {"out.html", "-> real/page.html"},
                                                         {"real", "/"},
                                                         {"real/new.html", "made"},
                                                         {"real/page.html", "new"}}));
}

TEST_F(PendingFileTest, KeepsThePermissionBitsOfTheFileItReplaces) {
  put("out.html", "old");
  // These bits are 0604, which gives the group less than others. A new file is unlikely to get
  // them by default, so finding them again means they were carried over.
  std::filesystem::permissions(folder_ / "out.html", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write |
                                                          std::filesystem::perms::others_read);
  ASSERT_TRUE(pending_with("out.html", "new").put_in_place().ok());
  EXPECT_EQ(std::filesystem::status(folder_ / "out.html").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::others_read);
}

TEST_F(PendingFileTest, NamesItsTemporaryFileSoThatNoShiftJisNameIsIt) {
  platform::PendingFile pending = pending_with("out.html", "new");
  std::map<std::string, std::string> during = files();
  // Nothing stands at out.html yet, so the only file is the temporary one. Its name has no
  // Shift-JIS form, hence no output name, which is Shift-JIS, can collide with it.
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(platform::sjis_from_native(during.begin()->first), std::nullopt) << during.begin()->first;
}
#endif


}  // namespace
}  // namespace henkan
