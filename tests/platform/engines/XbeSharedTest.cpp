// One table file worked by two processes and by two work areas of one process at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "XbeTables.h"

namespace {

// Lists the trimmed names in the current order's sequence, each followed by a blank.
std::string Names() {
  std::string seen;
  for (xb_GoTop(); !xb_Eof(); xb_Skip(1)) seen += std::string(xb_GetTrimString("name")) + " ";
  return seen;
}

void AppendNamed(const std::string& name) {
  xb_AppendBlank();
  xb_Replace("name", xbReplaceText, name.c_str());
  // Each append is committed at once, and the tests count on other processes seeing it.
  xb_Commit();
}

class XbeShared : public ::testing::Test {
protected:
  void SetUp() override {
    MakePeople(Dir, "db3");
    Path = Dir.path + "people.dbf";
    // Deleted records are walked too (bob, record 2, is deleted yet Names lists it), seeks match
    // by prefix, and a refused lock fails at once. TearDown puts the timeout back to 1.
    xb_SetDeleted(0);
    xb_SetExact(0);
    xb_SetLockTimeout(0);
  }
  void TearDown() override { xb_SetLockTimeout(1); }
  TempDir Dir;
  std::string Path;
};

TEST_F(XbeShared, AppendsFromTwoProcessesAllArrive) {
  TOpenTable t(Path);
  ASSERT_GT(t.Area, 0);
  {
    // The other process appends after this one has read the count at open.
    TOtherProcess other([&](TOtherProcess&) {
      TOpenTable o(Path);
      AppendNamed("FromB");
      return xb_RecNo() == 4;
    });
    EXPECT_TRUE(other.Wait());
  }
  xb_Select(t.Area);
  AppendNamed("FromA");
  // This area read a count of 3 at open, yet its append takes record 5, after the child's record
  // 4.
  EXPECT_EQ(xb_RecNo(), 5);
  EXPECT_EQ(xb_RecCount(), 5);
  EXPECT_EQ(Names(), "Ann bob Cyd FromB FromA ");

  // Both at once, many times over.
  constexpr int kEach = 300;
  // The child appends 300 records while this process appends 300. The 605 distinct names then show
  // that no append wrote over another.
  TOtherProcess other([&](TOtherProcess&) {
    TOpenTable o(Path);
    for (int i = 0; i < kEach; ++i) AppendNamed("B" + std::to_string(i));
    return true;
  });
  xb_Select(t.Area);
  for (int i = 0; i < kEach; ++i) AppendNamed("A" + std::to_string(i));
  ASSERT_TRUE(other.Wait());
  xb_Select(t.Area);
  EXPECT_EQ(xb_RecCount(), 5 + 2 * kEach);
  std::set<std::string> names;
  for (xb_GoTop(); !xb_Eof(); xb_Skip(1)) names.insert(xb_GetTrimString("name"));
  EXPECT_EQ(names.size(), std::size_t(5 + 2 * kEach));
}

TEST_F(XbeShared, MemosFromTwoProcessesUnderRecordLocksStayApart) {
  constexpr int kRecords = 120;
  {
    TOpenTable t(Path);
    for (int i = 0; i < kRecords; ++i) xb_AppendBlank();
    xb_Commit();
  }
  // Each process writes the memos of its own records, each under its record lock.
  auto writeMemos = [&](int parity, const char* who) {
    TOpenTable t(Path);
    // A timeout above 0 lets a lock wait instead of failing at once.
    xb_SetLockTimeout(5);
    bool ok = true;
    // Records 4 to 123 are the blank ones: this process takes the even ones and the child the odd.
    for (int r = 4 + parity; r < 4 + kRecords; r += 2) {
      xb_Go(r);
      ok = ok && xb_Rlock(r) == -1;
      std::string text = std::string(who) + std::to_string(r) + std::string(600, '.');
      ok = ok && xb_PutBlob("notes", text.data(), int32_t(text.size())) == int32_t(text.size());
      xb_Unlock(r);
    }
    return ok;
  };
  TOtherProcess other([&](TOtherProcess&) { return writeMemos(1, "B"); });
  EXPECT_TRUE(writeMemos(0, "A"));
  EXPECT_TRUE(other.Wait());
  TOpenTable t(Path);
  int wrong = 0;
  for (int r = 4; r < 4 + kRecords; ++r) {
    xb_Go(r);
    std::string want = std::string(r % 2 == 0 ? "A" : "B") + std::to_string(r) + std::string(600, '.');
    // Every memo must hold exactly what its own process wrote.
    wrong += Memo("notes") != want;
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(XbeShared, AnOpenTableSeesWhatOthersWrote) {
  Dir.Write("people.cdx", "XBEINDEX 1\nNAME\tUPPER(NAME)\t\t0\t0\n");
  TOpenTable t(Path);
  xb_SetOrder(xb_TagArea("NAME"));
  EXPECT_EQ(Names(), "Ann bob Cyd ");
  TOtherProcess other([&](TOtherProcess&) {
    TOpenTable o(Path);
    xb_Go(3);
    xb_Replace("name", xbReplaceText, "Aaron");
    AppendNamed("Abe");
    return true;
  });
  ASSERT_TRUE(other.Wait());
  xb_Select(t.Area);
  EXPECT_EQ(xb_RecCount(), 4);
  // The child renamed record 3 from Cyd to Aaron and appended Abe. This area's order shows both,
  // and CYD is no longer a key.
  EXPECT_EQ(Names(), "Aaron Abe Ann bob ");
  EXPECT_EQ(xb_Seek("CYD"), 0);
  EXPECT_EQ(xb_Seek("AARON"), -1);
  EXPECT_EQ(xb_RecNo(), 3);

  // Two work areas of this process share the table and its orders.
  TOpenTable second(Path);
  // second is now the selected area, and its edits must show in t's count and order without
  // reopening t.
  xb_Go(1);
  xb_Replace("name", xbReplaceText, "Zed");
  AppendNamed("Al");
  xb_Select(t.Area);
  EXPECT_EQ(xb_RecCount(), 5);
  // Ann became Zed, and Al is record 5.
  EXPECT_EQ(Names(), "Aaron Abe Al bob Zed ");
}

TEST_F(XbeShared, DeleteRefusesARecordAnotherHoldsAndClosingACopyKeepsLocks) {
  TOtherProcess holder([&](TOtherProcess& self) {
    TOpenTable o(Path);
    // The child locks record 1 and holds it until told to go ahead.
    bool locked = xb_Rlock(1) == -1;
    self.Reached();
    self.AwaitGoAhead();
    return locked;
  });
  holder.AwaitReached();
  {
    TEngineErrors errors;
    TOpenTable t(Path);
    xb_Go(1);
    // Deleting a record another process holds is refused with an error naming the lock, and the
    // record stays undeleted.
    xb_Delete();
    EXPECT_NE(TEngineErrors::Last().find("locked"), std::string::npos) << TEngineErrors::Last();
    xb_Go(1);
    EXPECT_EQ(xb_Deleted(), 0);
  }
  holder.GoAhead();
  ASSERT_TRUE(holder.Wait());

  // A lock taken through one copy of the table outlives the close of another copy.
  TOpenTable first(Path);
  ASSERT_EQ(xb_Rlock(1), -1);
  {
    TOpenTable copy(Path);
  }
  // Closing copy must not drop first's lock on record 1: the child is still refused it and cannot
  // open the table exclusively.
  TOtherProcess other([&](TOtherProcess&) {
    TOpenTable o(Path);
    bool refused = xb_Rlock(1) == 0;
    TOpenTable exclusive(Path, 2);
    return refused && exclusive.Area == 0;
  });
  EXPECT_TRUE(other.Wait());
  // Within this process too, the open table is what holds the lock.
  TOpenTable copy(Path);
  // A second area of this process is refused as well, since the lock belongs to first's open
  // table.
  EXPECT_EQ(xb_Rlock(1), 0);
}

TEST_F(XbeShared, AppendsToATableHeldExclusivelyAreSeenAtOnceAndAKilledWriterLosesNone) {
  constexpr int kMany = 5000;
  {
    // Mode 2 holds the table exclusively, yet all 5000 appends must be counted and readable at
    // once.
    TOpenTable t(Path, 2);
    ASSERT_GT(t.Area, 0);
    for (int i = 0; i < kMany; ++i) AppendNamed("E" + std::to_string(i));
    EXPECT_EQ(xb_RecCount(), 3 + kMany);
    xb_Go(3 + kMany);
    EXPECT_STREQ(xb_GetTrimString("name"), ("E" + std::to_string(kMany - 1)).c_str());
    xb_Replace("name", xbReplaceText, "Last");
    xb_Go(4);
    EXPECT_STREQ(xb_GetTrimString("name"), "E0");
  }
  {
    TOpenTable t(Path);
    // Reopened shared, the table shows all 5003 records and the rename of the last.
    EXPECT_EQ(xb_RecCount(), 3 + kMany);
    xb_GoBottom();
    EXPECT_STREQ(xb_GetTrimString("name"), "Last");
  }

  // A writer killed while it holds the table: every committed append is in the file.
  TOtherProcess killed([&](TOtherProcess&) {
    TOpenTable o(Path, 2);
    for (int i = 0; i < kMany; ++i) AppendNamed("K" + std::to_string(i));
    // SIGKILL ends the child while it still holds the table, so nothing after the appends runs,
    // and Wait reports failure.
    kill(getpid(), SIGKILL);
    return true;
  });
  EXPECT_FALSE(killed.Wait());
  TOpenTable t(Path);
  int32_t count = xb_RecCount();
  // That is 3 + 2 × 5000 = 10003 records. Record r holds K(r - 5004), so record 10003 holds K4999.
  EXPECT_EQ(count, 3 + 2 * kMany);
  int wrong = 0;
  for (int32_t r = 4 + kMany; r <= count; ++r) {
    xb_Go(r);
    wrong += xb_GetTrimString("name") != "K" + std::to_string(r - 4 - kMany);
  }
  EXPECT_EQ(wrong, 0);
  // The Python dbf peer must read the same count and last name from the file.
  EXPECT_EQ(RunDbfPython(Dir, "t = dbf.Table('people.dbf')\nt.open()\nprint(len(t), t[-1].name.strip())\n"),
            std::to_string(count) + " K" + std::to_string(count - 4 - kMany) + "\n");
}

TEST_F(XbeShared, AnOrderTakesInWhatAnotherProcessAppendsAndRewrites) {
  Dir.Write("people.cdx", "XBEINDEX 1\nNAME\tUPPER(NAME)\t\t0\t0\n");
  TOpenTable t(Path);
  ASSERT_EQ(xb_SetOrder(xb_TagArea("NAME")), 0);
  // Each turn of the other process: appends, rewrites in place, both, or several rewrites at once.
  constexpr int kTurns = 24;
  TOtherProcess other([&](TOtherProcess& self) {
    TOpenTable o(Path);
    auto rewrite = [](int32_t r, const std::string& name) {
      xb_Go(r);
      bool locked = xb_Rlock(r) == -1;
      xb_Replace("name", xbReplaceText, name.c_str());
      xb_Unlock(0);
      return locked;
    };
    bool ok = true;
    for (int turn = 0; turn < kTurns; ++turn) {
      std::string n = std::to_string(turn);
      // In turns where turn mod 4 is 1, record 1 + turn mod 3 is rewritten, so records 2, 3 and 1
      // take their turns. Every rewrite is made under that record's lock.
      switch (turn % 4) {
        case 0: AppendNamed("a" + n); break;
        case 1: ok &= rewrite(1 + turn % 3, "r" + n); break;
        case 2: ok &= rewrite(2, "x" + n); AppendNamed("b" + n); break;
        default: ok &= rewrite(1, "y" + n); ok &= rewrite(3, "z" + n); break;
      }
      self.Reached();
      // The child stops after each turn until the parent has checked the order.
      self.AwaitGoAhead();
    }
    return ok;
  });
  for (int turn = 0; turn < kTurns; ++turn) {
    other.AwaitReached();
    xb_Select(t.Area);
    // What the order walks against the records sorted as its key has them.
    std::vector<std::pair<std::string, int32_t>> expected;
    // The expected sequence comes from the records in file order, keyed by upper-cased trimmed
    // name and sorted with record number breaking ties.
    xb_SetOrder(0);
    for (xb_GoTop(); !xb_Eof(); xb_Skip(1)) {
      std::string key = xb_GetTrimString("name");
      for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
      expected.push_back({key, xb_RecNo()});
    }
    std::sort(expected.begin(), expected.end());
    std::string want, walked;
    for (const auto& e : expected) want += std::to_string(e.second) + " ";
    xb_SetOrder(1);
    for (xb_GoTop(); !xb_Eof(); xb_Skip(1)) walked += std::to_string(xb_RecNo()) + " ";
    EXPECT_EQ(walked, want) << "turn " << turn;
    // One entry per record: a rewrite must replace the old key rather than add a second one.
    EXPECT_EQ(xb_Count(), xb_RecCount()) << "turn " << turn;
    other.GoAhead();
  }
  EXPECT_TRUE(other.Wait());
}

TEST_F(XbeShared, AStepReadsWhatOthersChangedOnceItLeavesWhatItHasRead) {
  TOpenTable t(Path);
  xb_GoTop();
  xb_Skip(1);
  xb_Skip(1);
  ASSERT_EQ(xb_RecNo(), 3);
  TOtherProcess other([&](TOtherProcess&) {
    TOpenTable o(Path);
    AppendNamed("Dan");
    return true;
  });
  ASSERT_TRUE(other.Wait());
  xb_Select(t.Area);
  // Record 3 was the last when read, but the step past it must find Dan, appended since.
  xb_Skip(1);
  EXPECT_EQ(xb_Eof(), 0);
  EXPECT_STREQ(xb_GetTrimString("name"), "Dan");

  // A record another program rewrote without a word in the header: the lock reads it afresh.
  xb_Go(1);
  ASSERT_STREQ(xb_GetTrimString("name"), "Ann");
  std::string bytes = TempDir::Read(Path);
  // Bytes 8 and 9 hold the header size, little-endian; one byte more skips the first record's
  // leading byte and lands on its name field.
  std::size_t at = std::size_t(uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8) + 1;
  int fd = open(Path.c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, "Amy       ", 10, off_t(at)), 10);
  close(fd);
  // The file changed with no sign in the header, so taking the record lock must read record 1
  // afresh.
  ASSERT_EQ(xb_Rlock(1), -1);
  EXPECT_STREQ(xb_GetTrimString("name"), "Amy");
  xb_Unlock(1);
}

}  // namespace
