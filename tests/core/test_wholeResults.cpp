// The road under a full disk, a read-only folder and a killed process: every result is whole or
// absent, the input survives whole, and the next run, with nothing deleted by hand, does it all.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HotFiles.h"
#include "KillAt.h"
#include "SmallDisk.h"
#include "SplitRoadTest.h"
#include "core/fQuorvex.h"
#include "framework/base/uMessageDialog.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Ticks.h"
#include "platform/rtl/WholeFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPage = 4096;

// A HOT file of the given number of offices, each with transactions of a kept and a dropped airline.
std::string BigHotFile(int offices, const char* agent = "1234567") {
  hot::Generator g(true);
  g.FileHeader();
  g.CycleHeader();
  for (int i = 0; i < offices; ++i) {
    g.Office(i % 2 ? agent : "7654321");
    g.Transaction("074", 3);
    g.Transaction("125", 2);
    g.Totals(hot::Kind::Totals94);
  }
  g.Totals(hot::Kind::Totals95);
  g.Totals(hot::Kind::Totals99);
  return g.Text();
}

class WholeResultsTest : public SplitRoadTest {
protected:
  void SetUp() override {
    SplitRoadTest::SetUp();
    fs::create_directory(dir.path + "src");
    request.SetZipPassword("pa55");
  }
  void TearDown() override {
    disk.reset();
    SplitRoadTest::TearDown();
  }
  // Nothing under a temporary name anywhere, and every "Split_" file whole.
  void ExpectNoHalfFiles(const std::string& what, const std::string& split) {
    for (auto& e : fs::recursive_directory_iterator(dir.path)) {
      const std::string name = e.path().filename();
      EXPECT_FALSE(IsTempName(name)) << what << ": " << e.path();
      if (name.rfind("Split_", 0) != 0) continue;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".zip")
        EXPECT_EQ(Shell("unzip -P pa55 -tq " + Q(e.path())), 0) << what << ": " << e.path();
      else
        EXPECT_EQ(TempDir::Read(e.path()), split) << what << ": " << e.path();
    }
  }

  std::unique_ptr<SmallDisk> disk;
};

// The road's folders as the program's start sees them.
TQuorvexFolders RoadFolders(const std::string& root) {
  TQuorvexFolders f;
  f.WorkingFolder = root + "Working/";
  f.ProcessdFolder = root + "Processd/";
  f.UnzippedFolder = root + "Unzipped/";
  f.OutboundFolder = root + "Outbound/";
  f.DatabaseFolder = root;
  return f;
}

// The names in a folder, a filler of a small disk left out.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(folder))
    if (e.path().filename() != "filler") names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class RoadAgainTest : public WholeResultsTest {
protected:
  void SetUp() override {
    WholeResultsTest::SetUp();
    // The zip service's progress window waits for its timer: here the wait takes no time.
    SetTickSource({[this] { return ticks; }, [this](uint32_t ms) { ticks += ms; }});
    hot = BigHotFile(400);
    TempDir plain;
    TCtlTextFileViewer v;
    THotSplitter s(v);
    s.SetAirlineList("074");
    s.SetAgentList("1234567");
    split = TempDir::Read(s.SplitOneFile(plain.Write("H.txt", hot)));
    TempDir src;
    src.Write("H0101.hot", hot);
    src.Write("H0202.hot", BigHotFile(300));
    EXPECT_EQ(Shell("cd " + Q(src.path) + " && zip -q " + Q(src.path + "a.zip") + " H0101.hot H0202.hot"), 0);
    archive = TempDir::Read(src.path + "a.zip");
  }
  // A fresh tree with the input in "Working", private to its owner.
  std::string Fresh(bool zip) {
    disk.reset();
    fs::remove_all(dir.path);
    fs::create_directories(dir.path);
    WholeResultsTest::SetUp();
    const std::string input = dir.Write(std::string("Working/") + (zip ? "a.zip" : "H.txt"), zip ? archive : hot);
    fs::permissions(input, fs::perms::owner_read | fs::perms::owner_write);
    return input;
  }
  // What the run after a failure or a kill finds: the input in "Working", nothing of the road's
  // in the way. It starts the program's way, then splits the same file again.
  void RunAgainAndExpectAllDone(const std::string& what, const std::string& input, bool zip) {
    RemoveLeftoverTemps(RoadFolders(dir.path));
    ClearCollectedMessages();
    Choose(input);
    try {
      request.btnSplitHotClick();
    } catch (const Exception& e) {
      ADD_FAILURE() << what << ": the next run fails: " << e.Message();
      return;
    }
    const std::string name = zip ? "a.zip" : "H.txt";
    EXPECT_EQ(Names(dir.path + "Outbound"), std::vector<std::string>{"Split_" + name}) << what;
    EXPECT_EQ(Names(dir.path + "Processd"), std::vector<std::string>{name}) << what;
    EXPECT_EQ(TempDir::Read(dir.path + "Processd/" + name), zip ? archive : hot) << what;
    EXPECT_EQ(fs::status(dir.path + "Processd/" + name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << what << ": the input keeps its own mode";
    EXPECT_TRUE(Names(dir.path + "Working").empty()) << what;
    EXPECT_TRUE(Names(dir.path + "Unzipped").empty()) << what;
    ExpectNoHalfFiles(what, split);
    // A split archive made again replaces the killed run's, never adds to it.
    if (zip) {
      EXPECT_EQ(Shell("python3 -c \"import zipfile,sys; sys.exit(zipfile.ZipFile(sys.argv[1]).namelist() != "
                      "['Split_H0101.hot', 'Split_H0202.hot'])\" " +
                      Q(dir.path + "Outbound/Split_a.zip")),
                0)
          << what;
    }
  }

  void TearDown() override {
    SetTickSource({});
    WholeResultsTest::TearDown();
  }

  std::string hot, split, archive;
  uint64_t ticks = 1000;
};

// A full disk or a read-only folder at each step of both roads: the run fails, the input stays in
// "Working", nothing half-written is left, and once there is room the next run does it all.
TEST_F(RoadAgainTest, AFullOrReadOnlyFolderFailsTheRunAndTheNextRunWorks) {
  ASSERT_GT(split.size(), 3 * kPage);
  const struct {
    const char* what;
    bool zip;
    const char* folder;
    bool readOnly;
    bool reasonTold = true;
  } cases[] = {
      {"plain: the split into a full Outbound", false, "Outbound", false},
      {"plain: the split into a read-only Outbound", false, "Outbound", true},
      {"plain: the input's move into a full Processd", false, "Processd", false},
      {"plain: the input's move into a read-only Processd", false, "Processd", true},
      {"zip: the extraction into a full Unzipped", true, "Unzipped", false},
      {"zip: the extraction into a read-only Unzipped", true, "Unzipped", true},
      {"zip: the split archive into a full Outbound", true, "Outbound", false},
      {"zip: the split archive into a read-only Outbound", true, "Outbound", true},
      {"zip: the archive's move into a full Processd", true, "Processd", false},
  };
  for (const auto& c : cases) {
    const std::string input = Fresh(c.zip);
    disk = std::make_unique<SmallDisk>(dir.path + c.folder, 4 << 20);
    SKIP_UNLESS_MOUNTED(*disk);
    if (c.readOnly) ASSERT_TRUE(disk->SetReadOnly(true)) << c.what;
    else disk->Fill();
    Choose(input);
    ClearCollectedMessages();
    try {
      request.btnSplitHotClick();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Exception& e) {
      // The system's reason reaches the user, in the error or in what the zip service showed.
      const char* reason = c.readOnly ? "Read-only file system" : "No space left on device";
      const std::string told = e.Message() + "\n" + CollectedMessages().Text();
      if (c.reasonTold) {
        EXPECT_NE(told.find(reason), std::string::npos) << c.what << ": " << told;
        EXPECT_NE(told.find(dir.path + c.folder + "/"), std::string::npos) << c.what << ": " << told;
      }
    }
    EXPECT_EQ(TempDir::Read(input), c.zip ? archive : hot) << c.what;
    for (const char* folder : {"Processd", "Outbound", "Unzipped"})
      EXPECT_TRUE(Names(dir.path + folder).empty()) << c.what << ": " << folder;
    ExpectNoHalfFiles(c.what, split);

    if (c.readOnly) ASSERT_TRUE(disk->SetReadOnly(false)) << c.what;
    else disk->Unfill();
    RunAgainAndExpectAllDone(c.what, input, c.zip);
  }
  disk.reset();
}

// The road killed at each step after the split: the next start and run, with nothing deleted by
// hand, leave the result whole in "Outbound", the input in "Processd" and "Unzipped" empty.
TEST_F(RoadAgainTest, AKilledRunIsFollowedByOneThatSimplyWorks) {
  const struct {
    const char* what;
    bool zip;
    const char* rename;  // the step, by the name a file gets there
    bool after;
  } cases[] = {
      {"plain: before the result is in Outbound", false, "Outbound/Split_H.txt", false},
      {"plain: once the result is in Outbound", false, "Outbound/Split_H.txt", true},
      {"plain: while the input moves", false, "Processd/H.txt", false},
      {"plain: once the input's copy is in Processd", false, "Processd/H.txt", true},
      {"zip: after the first member is extracted", true, "H0101.hot", true},
      {"zip: after the first member is split", true, "Split_H0101.hot", true},
      {"zip: while the split archive is written", true, "Outbound/Split_a.zip", false},
      {"zip: while the archive moves", true, "Processd/a.zip", false},
      {"zip: once the archive's copy is in Processd", true, "Processd/a.zip", true},
  };
  for (const auto& c : cases) {
    const std::string input = Fresh(c.zip);
    Choose(input);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KillAtRename(c.rename, c.after);
      try {
        request.btnSplitHotClick();
      } catch (...) {
      }
      ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.what << ": the step was never reached";
    ASSERT_TRUE(fs::exists(input)) << c.what;
    if (c.zip && std::string(c.rename).find('/') == std::string::npos) {
      EXPECT_FALSE(fs::is_empty(dir.path + "Unzipped")) << c.what << ": the killed run left its folder";
    }
    RunAgainAndExpectAllDone(c.what, input, c.zip);
  }
}

// A split killed while it writes leaves a temporary and no "Split_" file; the next start removes
// the temporary, and the next split of the same file goes through.
TEST_F(WholeResultsTest, AProcessKilledMidSplitLeavesNothingInTheWay) {
  const TQuorvexFolders folders = QuorvexFolders(dir.path + "quorvex");
  CreateQuorvexFolders(folders);
  const std::string hot = BigHotFile(8000);
  const std::string input = dir.Write("Quorvex/Working/H.txt", hot);
  const std::string working = folders.WorkingFolder;

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TCtlTextFileViewer v;
    THotSplitter s(v);
    s.SetAgentList("1234567");
    try {
      s.SplitOneFile(input);
    } catch (...) {
    }
    ::_exit(0);
  }
  // Killed once it has written part of its result.
  bool writing = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!writing && std::chrono::steady_clock::now() < until) {
    for (auto& e : fs::directory_iterator(working))
      if (IsTempName(e.path().filename()) && fs::file_size(e.path()) > 0) writing = true;
    if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(writing) << "the split never began to write";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the split ended before it was killed";

  EXPECT_FALSE(fs::exists(working + "Split_H.txt"));
  EXPECT_EQ(TempDir::Read(input), hot);
  RemoveLeftoverTemps(folders);
  for (auto& e : fs::directory_iterator(working)) EXPECT_FALSE(IsTempName(e.path().filename())) << e.path();

  request.SetWorkingFolder(folders.WorkingFolder);
  request.SetProcessdFolder(folders.ProcessdFolder);
  request.SetOutboundFolder(folders.OutboundFolder);
  Choose(input);
  request.btnSplitHotClick();
  EXPECT_TRUE(fs::exists(folders.OutboundFolder + "Split_H.txt"));
  EXPECT_EQ(TempDir::Read(folders.ProcessdFolder + "H.txt"), hot);
}

}  // namespace
