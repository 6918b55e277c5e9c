// The checked copy and the option-file seeding on a full disk, under a kill, and with names the
// shell could misread: the destination is the old file or the new one, never a part.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "KilledWhileWriting.h"
#include "SmallDisk.h"
#include "framework/base/uFileUtils.h"
#include "platform/rtl/WholeFiles.h"

namespace {

namespace fs = std::filesystem;

// Each TScratch makes a fresh directory under /tmp when built and removes it with everything in it
// when destroyed; the error_code overload keeps that removal from throwing out of the destructor.
struct TScratch {
  fs::path Path;
  TScratch() {
    char tmpl[] = "/tmp/quorvex-cfc-XXXXXX";
    Path = ::mkdtemp(tmpl);
  }
  ~TScratch() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  // File turns a name relative to the scratch directory into a full path, as the AnsiString the
  // functions under test take.
  AnsiString File(const std::string& rel) const { return (Path / rel).string(); }
  // Missing parent folders are made first, so a test can write "small/b.hot" or "run=1/f.hot" in
  // one call; the temporary stream writes in binary and is closed at the end of the statement.
  void Put(const std::string& rel, const std::string& data) const {
    fs::create_directories((Path / rel).parent_path());
    std::ofstream(File(rel), std::ios::binary) << data;
  }
  std::string Get(const std::string& rel) const {
    std::ifstream in(File(rel), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Counts the entries anywhere below the folder whose names IsTempName accepts; 0 means a failed
  // or interrupted copy left no temporary file behind.
  int Temps(const std::string& rel) const {
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(Path / rel)) n += IsTempName(e.path().filename().string());
    return n;
  }
};

TEST(CopyFileChecked, AFullDiskKeepsTheOldDestination) {
  TScratch dir;
  // 1 << 20 is 1,048,576 bytes: the 500 KiB old destination fits there, but the 1536 KiB source is
  // larger than the whole disk.
  SmallDisk disk(dir.File("small"), 1 << 20);
  SKIP_UNLESS_MOUNTED(disk);
  const std::string good = FillerBytes(500 * 1024, 'g'), big = FillerBytes(1536 * 1024, 'b');
  dir.Put("small/b.hot", good);
  dir.Put("a.hot", big);
  // The second name needs the shell's copy, which makes the missing folder.
  for (const char* dest : {"small/b.hot", "small/new/b.hot"}) {
    try {
      // With the third argument true a failed copy throws EFileMoveError; the call after the catch
      // passes false and gets false back instead.
      CopyFileChecked(dir.File("a.hot"), dir.File(dest), true, false);
      ADD_FAILURE() << "no exception for " << dest;
    } catch (const EFileMoveError& e) {
      // rfind with position 0 matches only at the start, so this checks that the message begins
      // with the text, whatever detail follows it.
      EXPECT_EQ(e.Message().rfind("Unable to copy file (error during copy)", 0), 0u) << e.Message();
    }
    EXPECT_FALSE(CopyFileChecked(dir.File("a.hot"), dir.File(dest), false, false));
  }
  // Both failures in both forms leave the old 500 KiB file byte for byte, and the destination in
  // the new folder is never created.
  EXPECT_EQ(dir.Get("small/b.hot"), good);
  EXPECT_FALSE(fs::exists(dir.File("small/new/b.hot")));
  EXPECT_EQ(dir.Temps("small"), 0);
}

TEST(CopyFileChecked, AKilledCopyLeavesTheOldDestinationOrNone) {
  TScratch dir;
  const std::string good = FillerBytes(100 * 1024, 'g'), big = FillerBytes(1 << 20, 'b');
  dir.Put("a.hot", big);
  dir.Put("b.hot", good);
  // KilledWhileWriting runs the copy under a 256 KiB write limit and returns the signal that ended
  // it; SIGXFSZ is the signal for writing past a file-size limit, so the 1 MiB copy was stopped
  // partway.
  EXPECT_EQ(KilledWhileWriting(256 * 1024, [&] { CopyFileChecked(dir.File("a.hot"), dir.File("b.hot"), true, false); }),
            SIGXFSZ);
  // The interrupted copy leaves the old 100 KiB destination as it was.
  EXPECT_EQ(dir.Get("b.hot"), good);
  // Killed in the shell's copy, which the missing folder calls for.
  EXPECT_EQ(KilledWhileWriting(256 * 1024,
                               [&] { CopyFileChecked(dir.File("a.hot"), dir.File("new/b.hot"), true, false); }),
            SIGXFSZ);
  EXPECT_FALSE(fs::exists(dir.File("new/b.hot")));
  // The source is untouched by the interrupted copy.
  EXPECT_EQ(dir.Get("a.hot"), big);
}

TEST(CopyFileChecked, ASourcePathHoldingAnEqualsSign) {
  TScratch dir;
  dir.Put("run=1/f.hot", "settlement");
  // The sibling folder "run" and its own file let the last check see that nothing from it reached
  // the new folder.
  dir.Put("run/other.hot", "unrelated");
  fs::create_directories(dir.Path / "work");
  const fs::path before = fs::current_path();
  // The copy runs from an empty working folder so the test can check afterwards that nothing was
  // written there.
  fs::current_path(dir.Path / "work");
  const bool copied = CopyFileChecked(dir.File("run=1/f.hot"), dir.File("new/folder/f.hot"), false, false);
  // The old working folder is restored before any check, so a failed expectation cannot leave the
  // process inside a folder that is about to be removed.
  fs::current_path(before);
  EXPECT_TRUE(copied);
  EXPECT_EQ(dir.Get("new/folder/f.hot"), "settlement");
  EXPECT_TRUE(fs::is_empty(dir.Path / "work")) << "nothing is copied into the working folder";
  EXPECT_FALSE(fs::exists(dir.File("new/folder/other.hot")));
}

TEST(RestoreFromIniCopy, AnswersTrueOnlyWithAWholeOptionFile) {
  TScratch dir;
  SmallDisk disk(dir.File("small"), 1 << 20);
  SKIP_UNLESS_MOUNTED(disk);
  // 700000 bytes fit on the 1,048,576-byte disk once but not twice, so a second whole copy beside
  // ACOPT.INI cannot be written there.
  const std::string ini = FillerBytes(700000, 'i');
  dir.Put("small/ACOPT.INI", ini);
  EXPECT_FALSE(RestoreFromIniCopy(dir.File("small/ACOPT.OPT")));
  // A failed seed leaves neither a partial option file nor a temporary one.
  EXPECT_FALSE(fs::exists(dir.File("small/ACOPT.OPT")));
  EXPECT_EQ(dir.Temps("small"), 0);

  // A start killed while it seeds leaves no option file; the next start seeds it whole.
  dir.Put("big/ACOPT.INI", ini);
  // In the unlimited folder the 256 KiB limit stops the seed partway through the 700000 bytes; no
  // option file appears, and a second run without the limit writes it whole.
  EXPECT_EQ(KilledWhileWriting(256 * 1024, [&] { RestoreFromIniCopy(dir.File("big/ACOPT.OPT")); }), SIGXFSZ);
  EXPECT_FALSE(fs::exists(dir.File("big/ACOPT.OPT")));
  EXPECT_TRUE(RestoreFromIniCopy(dir.File("big/ACOPT.OPT")));
  EXPECT_EQ(dir.Get("big/ACOPT.OPT"), ini);
}

}  // namespace
