// Runs where the disk refuses something: the program says what and where,
// exits with status 1, and writes every output it still can whole.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace henkan::e2e {
namespace {

// A small file system of its own on a folder, for as long as the test
// holds it; only root may mount one.
class SmallDisk {
 public:
  // The folder must exist already, as it is the mount point. A failed mount is kept in `mounted_`
  // rather than thrown, so that a test can skip itself. The path is read from `folder_` because
  // the parameter has been moved from by then.
  SmallDisk(std::string folder, const char* size) : folder_(std::move(folder)) {
    mounted_ = ::mount("henkan-test", folder_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  // Runs on each way out of the test, an early skip included, and leaves the folder alone if the
  // mount failed. MNT_DETACH takes the disk off the path at once, even while something still has a
  // file open on it; a plain unmount would fail as busy.
  ~SmallDisk() {
    if (mounted_) {
      ::umount2(folder_.c_str(), MNT_DETACH);
    }
  }
  // One object owns the mount: a copy would unmount the same folder a second time.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// The output folder is two levels deep, and neither level exists at the start unless the case
// makes them. The listing holds folders as well as files, so a level left behind empty would show
// up in it.
TEST_F(Run, MakesEveryLevelOfAnOutputFolderAndRemovesThoseLeftEmpty) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    bool made_before;  // a run before this one made the folders and a page
    int status;
    std::string errors;
    std::vector<std::string> listed;  // data/, after the run
  } cases[] = {
      {"every level made", {"data/a.txt"}, false, 0, "",
       {"a.txt", "missing", "missing/out", "missing/out/a.html", "zero.txt"}},
      {"every level removed where nothing went into it", {"data/zero.txt"}, false, 1,
       "henkan: skipped {data/zero.txt}: not a text file (it holds a zero byte)\n", {"a.txt", "zero.txt"}},
      // A select-all drop after a run: the first level holds outputs only.
      {"the first level among the inputs is passed over", {"data/a.txt", "data/missing"}, true, 0, "",
       {"a.txt", "missing", "missing/out", "missing/out/a.html"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh sandbox by hand; otherwise the folders made by the first case would
    // still be there when the second expects none.
    TearDown();
    SetUp();
    write_settings({"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", "missing\\out\\"});
    write("data/a.txt", dos("a\n"));
    if (c.made_before) {
      // Stands in for the earlier run. Its text differs from a real page, so the check at the end
      // also proves that the page was written anew.
      write("data/missing/out/a.html", "earlier");
    } else {
      // The length is given because a plain "\0" literal would convert to an empty string, which
      // holds no zero byte.
      write("data/zero.txt", std::string(1, '\0'));
    }

    RunResult result = run(c.arguments);

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, with_paths_shown(c.errors));
    std::vector<std::string> listed;
    // Just the paths are compared here; the page's bytes are checked below, for the cases that
    // succeed.
    for (const auto& [path, bytes] : files("data")) {
      listed.push_back(path);
    }
    EXPECT_EQ(listed, c.listed);
    if (c.status == 0) {
      EXPECT_EQ(read("data/missing/out/a.html"), page("a<br>\n"));
    }
  }
}

TEST_F(Run, LeavesNoFolderBehindForAnOutputFolderNamedLikeADevice) {
  if (!under_wine()) {
    GTEST_SKIP() << "NOTICE: only Windows gives names such as nul a meaning of their own";
  }
  for (std::string device : {"nul", "con", "aux"}) {
    SCOPED_TRACE(device);
    TearDown();
    SetUp();
    write_settings({"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", device + "\\"});
    write("data/a.txt", dos("a\n"));

    RunResult result = run({"data/a.txt"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "henkan: cannot create the output folder " + shown("data/" + device + "/") +
                  ": a file or device of that name is there; the output file " + shown("data/" + device + "/a.html") +
                  " was neither created nor changed\n");
    // The input alone is left: neither a folder nor a page under the device's name.
    EXPECT_EQ(list("data"), std::vector<std::string>{"a.txt"});
    // The expectations do not end the test by themselves, so this stops at the first device that
    // fails.
    if (HasFailure()) {
      return;
    }
  }
}

// A file named like a device, given or found in a folder, is said to be
// one, rather than as the system's error for the device it opens; Linux
// and macOS give such names no meaning of their own and convert it.
TEST_F(Run, SaysAnInputNamedLikeAWindowsDeviceIsOne) {
  write("data/con.txt", dos("c\n"));
  // The device's name counts with whatever follows its first dot. Where the file is converted, its
  // page is NUL.html: both ".backup" and ".txt" go.
  write("data/docs/NUL.backup.txt", dos("n\n"));
  write("data/docs/b.txt", dos("b\n"));

  RunResult result = run({"data/con.txt", "data/docs"});

  if (!under_wine()) {
    expect_success(result);
    EXPECT_EQ(list("data/out"), std::vector<std::string>{"con.html"});
    // Capitals come first in byte order, so NUL.html stands before b.html.
    EXPECT_EQ(list("data/docs/out"), (std::vector<std::string>{"NUL.html", "b.html"}));
    return;
  }
  const std::string reason = ": Windows keeps the name for a device (CON, NUL and the like); rename the file\n";
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "henkan: cannot read the input " + shown("data/con.txt") + reason +
                               "henkan: cannot read the input " + shown("data/docs/NUL.backup.txt") + reason);
  // con.txt was the one input whose page would go there, so the folder is not made at all, while
  // data/docs still gets its page for b.txt.
  EXPECT_FALSE(exists("data/out"));
  EXPECT_EQ(list("data/docs/out"), std::vector<std::string>{"b.html"});
}

TEST_F(Run, ReportsAnOutputFolderItMayNotCreate) {
  write("data/sub/a.txt", dos("a\n"));
  // Has to come before the run, since root would create the folder whatever the permissions say.
  if (!run_as_ordinary_user()) {
    GTEST_SKIP() << "NOTICE: not run as root, whom permissions do not stop";
  }
  // Without write permission on data/sub nothing can be created in it, yet a.txt can still be
  // read, so the run gets as far as the output folder.
  std::filesystem::permissions(root_ + "/data/sub", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);

  RunResult result = run({"data/sub/a.txt"});

  // Given back right after the run, because deleting what is in the folder needs the same
  // permission.
  std::filesystem::permissions(root_ + "/data/sub", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "henkan: cannot create the output folder " + shown("data/sub/out/") + ": permission denied; the output file " +
                shown("data/sub/out/a.html") + " was neither created nor changed\n");
  EXPECT_EQ(list("data/sub"), std::vector<std::string>{"a.txt"});
}

TEST_F(Run, WritesTheOtherOutputsWhenAFolderTakesTheNameOfOne) {
  write("data/a.txt", dos("a\n"));
  write("data/b.txt", dos("b\n"));
  write("data/c.txt", dos("c\n"));
  // A file cannot take the place of a folder, so this one output fails while those before and
  // after it go through.
  make_folder("data/out/b.html");

  RunResult result = run({"data/a.txt", "data/b.txt", "data/c.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "henkan: could not write the output file " + shown("data/out/b.html") + ": it is a folder (the earlier output is as it was)\n");
  EXPECT_EQ(read("data/out/a.html"), page("a<br>\n"));
  EXPECT_EQ(read("data/out/c.html"), page("c<br>\n"));
  // The folder is still there, with nothing written into it.
  EXPECT_EQ(list("data/out/b.html"), std::vector<std::string>{});
}

TEST_F(Run, ReportsAFullDiskAsAFailure) {
  make_folder("data/out");
  // Mounted over the output folder alone; the inputs stay outside and take none of its 64 KiB.
  SmallDisk disk(root_ + "/data/out", "64k");
  if (!disk.mounted()) {
    GTEST_SKIP() << "NOTICE: not run: mounting a small file system needs root";
  }
  write("data/a.txt", dos("a\n"));
  std::string big;
  // The lines come to over 200,000 bytes, three times what the disk holds, while the page for
  // a.txt fits easily.
  for (int i = 0; i < 20000; ++i) {
    big += "line " + std::to_string(i) + "\n";
  }
  write("data/big.txt", dos(big));

  RunResult result = run({"data/a.txt", "data/big.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "henkan: could not write the output file " + shown("data/out/big.html") + ": not enough free space on the disk (the earlier output is as it was)\n");
  // Read while `disk` is still mounted: once it is gone, the path shows the empty folder beneath.
  EXPECT_EQ(read("data/out/a.html"), page("a<br>\n"));
}

TEST_F(Run, SaysAnInputWhoseLinksLeadRoundInACircleDoesSo) {
  write("data/a.txt", dos("a\n"));
  // The target is relative to the link's own folder, so the link points to itself. Without it the
  // run would report a missing file instead, hence the assertion.
  ASSERT_EQ(::symlink("loop.txt", (root_ + "/data/loop.txt").c_str()), 0);

  RunResult result = run({"data/a.txt", "data/loop.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "henkan: cannot read the input " + shown("data/loop.txt") +
                               ": its symbolic links lead round in a circle\n");
  EXPECT_EQ(read("data/out/a.html"), page("a<br>\n"));
}

// Broken bytes far into a text are what the run says, room or no room: a
// full disk stopped the conversion before it reached them.
TEST_F(Run, SaysTheBrokenBytesOfATextOnAFullDiskAsWithRoom) {
  // About 1.9 MB of UTF-8, far more than the 256 KiB disk below, so space runs out long before the
  // last line is reached.
  std::string text;
  for (int i = 0; i < 50'000; ++i) {
    text += "日本語のお知らせです。" + std::to_string(i) + "\n";
  }
  write("data/a.txt", text + "late \xFF broken\n");
  const std::string expected = "henkan: the input " + shown("data/a.txt") +
                               ", line 50001: the bytes FF are no UTF-8 character; the output file " +
                               shown("data/out/a.html") + " was neither created nor changed\n";
  // The run with room comes first, as the mount then covers data/out; it is checked even where
  // nothing can be mounted.
  RunResult with_room = run({"data/a.txt"});
  EXPECT_EQ(with_room.errors, expected);

  make_folder("data/out");
  SmallDisk disk(root_ + "/data/out", "256k");
  if (!disk.mounted()) {
    GTEST_SKIP() << "NOTICE: not run: mounting a small file system needs root";
  }
  RunResult full = run({"data/a.txt"});

  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.errors, expected);
  // The part of the page written before the disk was full is gone too.
  EXPECT_EQ(list("data/out"), std::vector<std::string>{});
}

// Outputs another program holds open (a sync tool, an indexer, a browser)
// cannot be replaced: they are said to be held, each keeps its earlier
// file, and the run waits for them together once, not once for each.
TEST_F(Run, SaysWhichOutputsAnotherProgramHoldsOpenAndWritesTheOthers) {
  // The path of the helper that holds files open comes from the environment; when it is unset the
  // test is skipped.
  const char* holder = std::getenv("HENKAN_HOLD_FILES");
  if (!under_wine() || !holder) {
    GTEST_SKIP() << "NOTICE: only Windows keeps a file held open from being replaced";
  }
  const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
  std::vector<std::string> inputs;
  for (const std::string& name : names) {
    write("data/" + name + ".txt", dos(name + "\n"));
    // Every output exists beforehand with a text of its own, so a page left as it was can be told
    // from a new one.
    write("data/out/" + name + ".html", "earlier " + name);
    inputs.push_back("data/" + name + ".txt");
  }
  Running holding = start({}, {.program = holder, .words = {argument("data/out/b.html"), argument("data/out/d.html")}});
  // One byte more than is read, zeroed, so that the four letters end as a string.
  char said[5] = {};
  // Waits until the helper says it has both files open; a run started sooner could replace them
  // first.
  ASSERT_EQ(::read(holding.out_fd, said, 4), 4);
  ASSERT_EQ(std::string(said), "held");

  RunResult result = run(inputs);
  // The helper is ended before the outputs are read back, so its hold cannot disturb the checks.
  stop(holding, SIGKILL);
  finish(holding);

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: could not write the output file {data/out/b.html}: another "
                                            "program has it open (the earlier output is as it was)\n"
                                            "henkan: could not write the output file {data/out/d.html}: another "
                                            "program has it open (the earlier output is as it was)\n"));
  EXPECT_EQ(files("data/out"), (Files{{"a.html", page("a<br>\n")},
                                      {"b.html", "earlier b"},
                                      {"c.html", page("c<br>\n")},
                                      {"d.html", "earlier d"},
                                      {"e.html", page("e<br>\n")}}));
}

TEST_F(Run, ReportsAnInputItMayNotRead) {
  write("data/a.txt", dos("a\n"));
  write("data/secret.txt", dos("s\n"));
  if (!run_as_ordinary_user()) {
    GTEST_SKIP() << "NOTICE: not run as root, whom permissions do not stop";
  }
  // Replaces the permissions outright, leaving none. They need no restoring, since deleting a file
  // depends on its folder's permissions, not its own.
  std::filesystem::permissions(root_ + "/data/secret.txt", std::filesystem::perms::none);

  RunResult result = run({"data/a.txt", "data/secret.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "henkan: cannot read the input " + shown("data/secret.txt") + ": permission denied\n");
  // The unreadable input gets no page, and the other is converted as usual.
  EXPECT_EQ(list("data/out"), std::vector<std::string>{"a.html"});
  EXPECT_EQ(read("data/out/a.html"), page("a<br>\n"));
}

}  // namespace
}  // namespace henkan::e2e

namespace henkan::e2e {
namespace {

TEST_F(Run, ReportsANameWindowsDoesNotTakeAsSuch) {
  if (!under_wine()) {
    GTEST_SKIP() << "NOTICE: only Windows refuses '*' in a name";
  }
  write_settings({"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", "out*\\"});
  write("data/a.txt", dos("a\n"));
  // Taken after the input is written, so the comparison at the end shows that the run added and
  // changed nothing.
  Sandbox::Files before = files("data");

  RunResult result = run({"data/a.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: cannot create the output folder {data/out*/}: the name holds a "
                                            "character file names may not hold; the output file {data/out*/a.html} "
                                            "was neither created nor changed\n"));
  EXPECT_EQ(files("data"), before);
}

}  // namespace
}  // namespace henkan::e2e
