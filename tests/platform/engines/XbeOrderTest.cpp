/*
 * Tests the engine's index orders and record locks through its xb_ calls, each acting on the
 * selected work area. MakeIndexedPeople writes an index file whose tags open with the table. The
 * tests walk, seek and scope each tag, and check that keys follow replaces, appends, deletes and a
 * peer's rewrite. They also check that a key that is too long is refused by its tag name. Settings
 * such as deleted, exact, soft seek and lock timeout stay as set until changed, so each test sets
 * the ones it relies on.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "XbeTables.h"

namespace {

// Tags of the structural index, which opens with its table.
void MakeIndexedPeople(const TempDir& dir) {
  MakePeople(dir, "db3");
  // Each tag line gives name, key expression, filter, then two flags. The walks below show the
  // first flag keeps one entry per key and the second makes the tag descending.
  dir.Write("people.cdx",
            "XBEINDEX 1\n"
            "NAME\tUPPER(NAME)\t\t0\t0\n"
            "AGE\tAGE\t\t0\t1\n"
            "LIVE\tNAME\t.NOT. DELETED()\t0\t0\n"
            "DUP\tOK\t\t1\t0\n");
}

std::string Walk() {
  std::string seen;
  // Collects record numbers in the current order's sequence, from top to end of file.
  for (xb_GoTop(); !xb_Eof(); xb_Skip(1)) seen += std::to_string(xb_RecNo());
  return seen;
}

TEST(XbeOrder, NavigatesSeeksAndScopesInKeyOrder) {
  TempDir dir;
  MakeIndexedPeople(dir);
  TOpenTable t(dir.path + "people.dbf");
  ASSERT_GT(t.Area, 0);
  xb_SetDeleted(0);
  EXPECT_EQ(xb_IndexOrd(), 0);
  // Tags are numbered from 1 in file order, so AGE is 2 and tag 3 is LIVE; the lookup ignores
  // case.
  EXPECT_EQ(xb_SysProp(xbPropOrderCount, 0), 4);
  EXPECT_EQ(xb_TagArea("age"), 2);
  EXPECT_STREQ(xb_TagName(3), "LIVE");

  struct TCase {
    const char* Tag;
    const char* Order;
    int32_t Descending;
  } orders[] = {{"NAME", "123", 0}, {"AGE", "213", 1}, {"LIVE", "13", 0}, {"DUP", "21", 0}};
  for (const TCase& c : orders) {
    xb_SetOrder(xb_TagArea(c.Tag));
    EXPECT_EQ(Walk(), c.Order) << c.Tag;
    EXPECT_EQ(xb_SysProp(xbPropOrderDescending, 0), c.Descending) << c.Tag;
  }
  EXPECT_EQ(xb_IndexType(), 2);

  xb_SetOrder(1);
  EXPECT_STREQ(xb_IndexKey(), "UPPER(NAME)");
  EXPECT_STREQ(xb_IndexKeyField(), "NAME");
  EXPECT_NE(std::string(xb_IndexName(1)).find("people.cdx"), std::string::npos);
  // Against ANN, BOB and CYD, a loose seek matches a prefix (B finds BOB), while an exact one
  // needs the whole key (BO fails). A failed seek lands on record 4, past the last, unless soft
  // seek stops at the next key (BX gives CYD); -1 means found.
  struct TSeek {
    bool Exact, Soft;
    const char* Key;
    int32_t Found, RecNo;
  } seeks[] = {
      {false, false, "B", -1, 2},  {false, false, "BX", 0, 4}, {false, true, "BX", 0, 3},
      {true, false, "BOB", -1, 2}, {true, false, "BO", 0, 4},  {false, true, "ZZ", 0, 4},
  };
  for (const TSeek& s : seeks) {
    xb_SetExact(s.Exact ? -1 : 0);
    xb_SetSoftSeek(s.Soft ? -1 : 0);
    EXPECT_EQ(xb_Seek(s.Key), s.Found) << s.Key;
    EXPECT_EQ(xb_Found(), s.Found) << s.Key;
    EXPECT_EQ(xb_RecNo(), s.RecNo) << s.Key;
  }
  xb_SetExact(0);
  xb_SetSoftSeek(0);

  // The scope runs from B to C by prefix, so BOB and CYD are in it and ANN is not.
  EXPECT_EQ(xb_SetScope("B", "C"), -1);
  EXPECT_STREQ(xb_GetScope(0), "B");
  EXPECT_EQ(Walk(), "23");
  EXPECT_EQ(xb_Count(), 2);
  xb_GoBottom();
  EXPECT_DOUBLE_EQ(xb_OrderPosGet(), 1.0);
  // Position 0.5 within the two scoped records lands on the first of them, record 2.
  xb_OrderPosSet(0.5);
  EXPECT_EQ(xb_RecNo(), 2);
  xb_SetScope("", "");
  xb_SetOrder(0);
  EXPECT_EQ(xb_SetScope("A", "B"), 0);  // a scope needs an order
}

TEST(XbeOrder, KeysFollowEveryWrite) {
  TempDir dir;
  MakeIndexedPeople(dir);
  dir.Write("extra.idx", "XBEINDEX 1\nSAL\tSAL\n");
  TOpenTable t(dir.path + "people.dbf");
  // The extra file's one tag follows the four structural tags, as order 5.
  EXPECT_EQ(xb_IndexOpen((dir.path + "EXTRA.IDX").c_str()), 5);
  xb_SetOrder(5);
  EXPECT_EQ(Walk(), "213");
  xb_SetOrder(xb_TagArea("NAME"));
  xb_Go(3);
  xb_Replace("name", xbReplaceText, "aaron");
  // Upper-cased, AARON sorts before ANN, so record 3 moves to the front.
  EXPECT_EQ(Walk(), "312");
  xb_AppendBlank();
  xb_Replace("name", xbReplaceText, "Abe");
  EXPECT_EQ(Walk(), "3412");
  xb_SetOrder(xb_TagArea("LIVE"));
  xb_Go(1);
  xb_Delete();
  // LIVE keys the name as written, so Abe comes before aaron because A sorts below a. Records 1
  // and 2 are now deleted and drop out.
  EXPECT_EQ(Walk(), "43");
  xb_CloseIndexes();
  EXPECT_EQ(xb_SysProp(xbPropOrderCount, 0), 0);
  EXPECT_EQ(Walk(), "1234");
}

TEST(XbeOrder, APeersRewriteFollowedByAnEditHereLeavesOneEntryPerRecord) {
  TempDir dir;
  MakeIndexedPeople(dir);
  xb_SetDeleted(0);
  xb_SetExact(0);
  TOpenTable t(dir.path + "people.dbf");
  xb_SetOrder(xb_TagArea("NAME"));
  ASSERT_EQ(Walk(), "123");
  // The peer rewrites the first record in place; then it is edited here.
  RunDbfPython(dir, "t = dbf.Table('people.dbf')\nt.open(dbf.READ_WRITE)\nwith t[0] as r: r.name = 'Zed'\nt.close()\n");
  // The index still files record 1 under ANN. Editing it here must leave a single entry under DAN,
  // with neither ANN nor the peer's ZED left behind.
  xb_Select(t.Area);
  xb_Go(1);
  ASSERT_EQ(xb_Rlock(1), -1);
  xb_Replace("name", xbReplaceText, "Dan");
  xb_Unlock(0);
  EXPECT_EQ(xb_Count(), 3);
  EXPECT_EQ(Walk(), "231");
  EXPECT_EQ(xb_Seek("ANN"), 0);
  EXPECT_EQ(xb_Seek("ZED"), 0);
  EXPECT_EQ(xb_Seek("DAN"), -1);
  EXPECT_EQ(xb_RecNo(), 1);
}

TEST(XbeOrder, AKeyLongerThanAnIndexAllowsIsRefusedByName) {
  TempDir dir;
  MakePeople(dir, "db3");
  std::string many = "NAME";
  // 25 copies of the 10-byte NAME make 250 bytes, 10 past the 240 allowed; the 24 copies below
  // make exactly 240.
  for (int i = 0; i < 24; ++i) many += "+NAME";  // 250 bytes from a short expression
  std::string wordy = "AGE";
  // The expression is 3 + 70 × 6 = 423 characters long.
  for (int i = 0; i < 70; ++i) wordy += " + AGE";  // a number, from a long expression
  struct TCase {
    const char* Tag;
    std::string Key;
    const char* Says;
  } cases[] = {
      {"WIDE", many, "the key is 250 bytes long; an index key may have at most 240"},
      {"WORDY", wordy, "the key expression is 423 characters long; an index key expression may have at most 255"},
  };
  for (const TCase& c : cases) {
    dir.Write("people.xbi", std::string("XBEINDEX 1\nNAME\tNAME\t\t0\t0\n") + c.Tag + "\t" + c.Key + "\t\t0\t0\n");
    TEngineErrors errors;
    TOpenTable t(dir.path + "people.dbf");
    // The whole file is refused, even its valid NAME tag, and the error names the bad tag.
    EXPECT_EQ(xb_IndexOpen((dir.path + "people.xbi").c_str()), 0) << c.Tag;
    EXPECT_NE(TEngineErrors::Last().find(std::string("Index tag ") + c.Tag), std::string::npos) << TEngineErrors::Last();
    EXPECT_NE(TEngineErrors::Last().find(c.Says), std::string::npos) << TEngineErrors::Last();
  }
  // At the bound the tag is taken.
  std::string most = "NAME";
  for (int i = 0; i < 23; ++i) most += "+NAME";
  dir.Write("people.xbi", "XBEINDEX 1\nMOST\t" + most + "\t\t0\t0\n");
  TOpenTable t(dir.path + "people.dbf");
  EXPECT_EQ(xb_IndexOpen((dir.path + "people.xbi").c_str()), 1);
}

// Runs body in a child process and answers its exit status.
int InChild(const std::function<bool()>& body) {
  pid_t pid = fork();
  // _exit ends the child without running the parent's exit handlers; status 0 means body returned
  // true.
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(XbeLocks, AnotherProcessIsRefusedWhatThisOneHolds) {
  TempDir dir;
  MakePeople(dir, "db3");
  std::string path = dir.path + "people.dbf";
  // A lock that cannot be had then fails at once instead of waiting.
  xb_SetLockTimeout(0);
  {
    TOpenTable t(path);
    ASSERT_EQ(xb_Rlock(1), -1);
    auto tryLocks = [&] {
      TOpenTable other(path);
      // The child's own open of the file is refused record 1, which this process holds, but it
      // gets record 2.
      return other.Area > 0 && xb_Rlock(1) == 0 && xb_Rlock(2) == -1;
    };
    EXPECT_EQ(InChild(tryLocks), 0);
    xb_Select(t.Area);
    xb_Unlock(0);
    EXPECT_EQ(InChild([&] {
                TOpenTable other(path);
                return xb_Rlock(1) == -1;
              }),
              0);
  }
  // Opened in mode 2, the table shuts out any other process's open, which then gives area 0.
  TOpenTable exclusive(path, 2);
  ASSERT_GT(exclusive.Area, 0);
  EXPECT_EQ(InChild([&] { return TOpenTable(path).Area == 0; }), 0);
  xb_SetLockTimeout(1);
}

}  // namespace
