// What a table opened exclusively keeps of its posts: on a full disk, after a kill, and when the
// close itself fails.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "RaisedMessage.h"
#include "SmallDisk.h"
#include "platform/engines/DbfPeer.h"
#include "platform/engines/OtherProcess.h"
#include "tables/XBE7.h"
#include "tables/XbDSet.h"
#include "tables/XbEngineReport.h"

namespace {

constexpr TXbCommitLevel kLevels[] = {TXbCommitLevel::clFull, TXbCommitLevel::clNormal, TXbCommitLevel::clNone};

class XbDSetDurability : public ::testing::Test {
protected:
  void SetUp() override {
    MakePeople(Dir, "db3");
    EnsureTableEngine();
    xb_SetDeleted(0);
  }
  std::unique_ptr<TXbTable> Open(const std::string& folder, TXbCommitLevel level, bool exclusive = true) {
    auto t = std::make_unique<TXbTable>(nullptr);
    t->SetDatabaseName(folder.substr(0, folder.size() - 1));
    t->SetTableName("people");
    t->SetExclusive(exclusive);
    t->SetCommitLevel(level);
    t->Open();
    return t;
  }
  static AnsiString Post(TXbTable& t, const std::string& name) {
    return RaisedMessage([&] {
      t.Append();
      t.FieldByName("NAME")->SetAsString(name);
      t.Post();
    });
  }
  // The names the peer reads from the table in folder, one a line.
  std::string PeerNames(const std::string& folder) {
    return RunDbfPython(Dir, "t = dbf.Table('" + folder + "people.dbf')\nt.open()\nprint(len(t))\n"
                             "for r in t: print(r.name.strip())\n");
  }

  TempDir Dir;
};

TEST_F(XbDSetDurability, OnAFullDiskEveryPostIsStoredOrRefusedAndARefusedOneNeverComesBack) {
  for (TXbCommitLevel level : kLevels) {
    SCOPED_TRACE(int(level));
    std::string folder = Dir.path + "small" + std::to_string(int(level)) + "/";
    SmallDisk disk(folder, 64 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    std::filesystem::copy_file(Dir.path + "people.dbf", folder + "people.dbf");
    std::filesystem::copy_file(Dir.path + "people.dbt", folder + "people.dbt");
    // Ballast that fills the disk and is let go of once a post has failed.
    {
      std::string block(4096, 'b');
      FILE* f = std::fopen((folder + "ballast").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
      }
      std::fclose(f);
      std::filesystem::resize_file(folder + "ballast", std::filesystem::file_size(folder + "ballast") - 8 * 4096);
    }
    auto t = Open(folder, level);
    int stored = 0;
    AnsiString failure;
    while (stored < 2000 && (failure = Post(*t, "P" + std::to_string(stored))).empty()) ++stored;
    ASSERT_NE(failure.find("No space left on device"), AnsiString::npos) << failure;
    ASSERT_GT(stored, 10);
    t->Cancel();
    // The refused post is not counted, not readable, and not stored when space comes back.
    EXPECT_EQ(t->RecCount(), 3 + stored);
    t->Last();
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "P" + std::to_string(stored - 1));
    std::filesystem::remove(folder + "ballast");
    EXPECT_EQ(Post(*t, "Retried"), "");
    EXPECT_EQ(RaisedMessage([&] { t->Close(); }), "");
    std::string names = "Ann\nbob\nCyd\n";
    for (int i = 0; i < stored; ++i) names += "P" + std::to_string(i) + "\n";
    EXPECT_EQ(PeerNames(folder), std::to_string(4 + stored) + "\n" + names + "Retried\n");
  }
}

TEST_F(XbDSetDurability, AWriterKilledAfterItsPostsLeavesThemAllInTheFile) {
  for (TXbCommitLevel level : kLevels) {
    SCOPED_TRACE(int(level));
    TOtherProcess killed([&](TOtherProcess&) {
      auto t = Open(Dir.path, level);
      for (int i = 0; i < 10; ++i) {
        if (!Post(*t, "K" + std::to_string(i)).empty()) return false;
      }
      // An edit in place too, whose header waits for nothing either.
      t->First();
      t->Edit();
      t->FieldByName("NAME")->SetAsString("Edited");
      t->Post();
      kill(getpid(), SIGKILL);
      return true;
    });
    EXPECT_FALSE(killed.Wait());
    std::string names = "Edited\nbob\nCyd\n";
    for (int i = 0; i < 10; ++i) names += "K" + std::to_string(i) + "\n";
    EXPECT_EQ(PeerNames(Dir.path), "13\n" + names);
    MakePeople(Dir, "db3");
  }
}

TEST_F(XbDSetDurability, AFailureTheEngineReportsAtTheCloseReachesTheCaller) {
  auto t = Open(Dir.path, TXbCommitLevel::clNormal);
  static void (*realClose)() = nullptr;
  realClose = xb_Close;
  xb_Close = [] {
    realClose();
    XbEngineReport::RecordEngineError(1, "Cannot write table data: No space left on device");
  };
  AnsiString m = RaisedMessage([&] { t->Close(); });
  xb_Close = realClose;
  EXPECT_NE(m.find("Unable to close table"), AnsiString::npos) << m;
  EXPECT_NE(m.find("No space left on device"), AnsiString::npos) << m;
  EXPECT_FALSE(t->Active());
  // The table is closed all the same: it opens again exclusively.
  EXPECT_EQ(RaisedMessage([&] { Open(Dir.path, TXbCommitLevel::clNormal); }), "");
}

}  // namespace
