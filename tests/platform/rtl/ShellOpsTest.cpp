// The shell's file operation on real files: whole or absent under a full disk and a kill, links
// inside folders, letter case in masks, and names that reach beyond what they seem to say.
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
#include "platform/rtl/Files.h"
#include "platform/rtl/ShellOps.h"
#include "platform/rtl/WholeFiles.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a fresh folder that mkdtemp makes under /tmp, and TearDown removes it with
// all it holds; the helpers take names relative to that folder.
class ShellOpsTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/shellOpsXXXXXX";
    // mkdtemp fills in the six X's of tmpl in place, and FDir copies the result before tmpl leaves
    // scope.
    FDir = ::mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::string p(const std::string& rel) const { return FDir + "/" + rel; }
  void put(const std::string& rel, const std::string& data) {
    // Missing parent folders are made first, so a file can be put again into a folder that an
    // earlier step deleted.
    fs::create_directories(fs::path(p(rel)).parent_path());
    std::ofstream(p(rel), std::ios::binary) << data;
  }
  std::string get(const std::string& rel) const {
    std::ifstream f(p(rel), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // symlink_status looks at the entry itself, so a link counts as present even when what it points
  // at is gone.
  bool has(const std::string& rel) const { return fs::exists(fs::symlink_status(p(rel))); }
  int temps(const std::string& rel) const {
    int n = 0;
    // Counts only the direct entries of one folder whose names IsTempName accepts as temporaries.
    for (auto& e : fs::directory_iterator(p(rel))) n += IsTempName(e.path().filename().string());
    return n;
  }

  // Fills one operation from the two lists and the flags and returns SHFileOperation's code
  // unchanged, so tests compare it with ERROR_ and DE_ values.
  static int run(uint32_t func, std::vector<AnsiString> from, std::vector<AnsiString> to, uint16_t flags) {
    TSHFileOpStruct op;
    op.wFunc = func;
    op.From = std::move(from);
    op.To = std::move(to);
    op.fFlags = flags;
    return SHFileOperation(op);
  }

  std::string FDir;
};

// Together the two flags answer yes to replacing and to making folders, so no operation stops to
// ask.
constexpr uint16_t kYes = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;

TEST_F(ShellOpsTest, AFullDiskKeepsTheOldTargetAndSaysSo) {
  SmallDisk disk(p("small"), 1 << 20);
  SKIP_UNLESS_MOUNTED(disk);
  // The small disk is given 1 MiB: the 500 KiB old target fits, but the 1536 KiB source does not,
  // with or without the old copy in place.
  const std::string good = FillerBytes(500 * 1024, 'g'), big = FillerBytes(1536 * 1024, 'b');
  put("small/t.dat", good);
  put("src/t.dat", big);
  for (uint32_t func : {FO_COPY, FO_MOVE}) {
    const int rc = run(func, {p("src/t.dat")}, {p("small")}, kYes);
    EXPECT_EQ(rc, ERROR_DISK_FULL) << func;
    EXPECT_EQ(ShellErrorMessage(rc), "There is not enough space on the disk.");
    EXPECT_EQ(get("small/t.dat"), good) << func;
    // After the failed move the source is still whole, and no temporary stays behind on the full
    // disk.
    EXPECT_EQ(get("src/t.dat"), big) << "a move keeps its source until the copy is whole";
    EXPECT_EQ(temps("small"), 0);
  }
}

TEST_F(ShellOpsTest, AKilledCopyOrMoveLeavesTheOldTarget) {
  // The source on a file system of its own, so that the move copies.
  SmallDisk disk(p("other"), 4 << 20);
  SKIP_UNLESS_MOUNTED(disk);
  const std::string good = FillerBytes(100 * 1024, 'g'), big = FillerBytes(1 << 20, 'b');
  put("other/t.dat", big);
  put("dst/t.dat", good);
  for (uint32_t func : {FO_COPY, FO_MOVE}) {
    // SIGXFSZ is the signal for a write past the process's file size limit, so the child dies part
    // way through writing the 1 MiB file.
    const int signal = KilledWhileWriting(256 * 1024, [&] { run(func, {p("other/t.dat")}, {p("dst")}, kYes); });
    EXPECT_EQ(signal, SIGXFSZ) << func;
    EXPECT_EQ(get("dst/t.dat"), good) << func;
    EXPECT_EQ(get("other/t.dat"), big) << func;
    // The count of 1 in each round needs the temporary of the round before to be gone, which this
    // call does.
    EXPECT_EQ(RemoveStaleTemps(p("dst")), 1) << "the part written stays a temporary";
  }
  // Once nothing interrupts it, the same move replaces the old target and takes the source away.
  EXPECT_EQ(run(FO_MOVE, {p("other/t.dat")}, {p("dst")}, kYes), ERROR_SUCCESS);
  EXPECT_EQ(get("dst/t.dat"), big);
  EXPECT_FALSE(has("other/t.dat"));
}

TEST_F(ShellOpsTest, LinksInsideAFolderAreCopiedAsLinks) {
  put("tree/a.txt", "alpha");
  put("tree/sub/b.txt", "bravo");
  // "self" points at its own folder and "up" back at the tree, so a copy that followed these links
  // would never end.
  fs::create_directory_symlink(".", p("tree/self"));
  fs::create_directory_symlink("..", p("tree/sub/up"));
  fs::create_symlink("a.txt", p("tree/ln"));
  put("plain.txt", "plain");
  fs::create_symlink(p("plain.txt"), p("named"));

  ASSERT_EQ(run(FO_COPY, {p("tree"), p("named")}, {p("dst")}, kYes), ERROR_SUCCESS);
  EXPECT_EQ(get("dst/tree/a.txt"), "alpha");
  EXPECT_EQ(get("dst/tree/sub/b.txt"), "bravo");
  EXPECT_EQ(fs::read_symlink(p("dst/tree/self")), ".");
  EXPECT_EQ(fs::read_symlink(p("dst/tree/sub/up")), "..");
  EXPECT_EQ(fs::read_symlink(p("dst/tree/ln")), "a.txt");
  EXPECT_EQ(get("dst/tree/ln"), "alpha");
  int entries = 0;
  for (auto it = fs::recursive_directory_iterator(p("dst/tree")); it != fs::recursive_directory_iterator(); ++it)
    ++entries;
  // Six entries: a.txt, sub, sub/b.txt, sub/up, self and ln; the iterator does not enter directory
  // links, so a copy that had followed them would give more.
  EXPECT_EQ(entries, 6);
  EXPECT_FALSE(fs::is_symlink(p("dst/named"))) << "a link named in the list is copied as what it points at";
  EXPECT_EQ(get("dst/named"), "plain");

  // Copied again over itself, the links stay as they are.
  EXPECT_EQ(run(FO_COPY, {p("tree")}, {p("dst")}, kYes), ERROR_SUCCESS);
  EXPECT_EQ(fs::read_symlink(p("dst/tree/self")), ".");

  // A link copied over a link that points onto another file system is replaced where it stands.
  SmallDisk elsewhere(p("elsewhere"), 1 << 20);
  put("elsewhere/x.txt", "x");
  fs::remove(p("dst/tree/ln"));
  // ln now points at a file on the other small disk, so writing through it would change x.txt
  // instead of replacing the link.
  fs::create_symlink(p("elsewhere/x.txt"), p("dst/tree/ln"));
  EXPECT_EQ(run(FO_COPY, {p("tree")}, {p("dst")}, kYes), ERROR_SUCCESS);
  EXPECT_EQ(fs::read_symlink(p("dst/tree/ln")), "a.txt");
  // Only x.txt is there: nothing was written beside the link's old target.
  EXPECT_EQ(std::distance(fs::directory_iterator(p("elsewhere")), fs::directory_iterator()), 1);

  // A move to another file system carries the links as links and leaves no source behind.
  SmallDisk disk(p("other"), 1 << 20);
  // Without a second mount this last part is left out, not failed.
  if (disk.Mounted()) {
    ASSERT_EQ(run(FO_MOVE, {p("tree")}, {p("other")}, kYes), ERROR_SUCCESS);
    EXPECT_EQ(fs::read_symlink(p("other/tree/sub/up")), "..");
    EXPECT_EQ(get("other/tree/sub/b.txt"), "bravo");
    EXPECT_FALSE(has("tree"));
  }
}

TEST_F(ShellOpsTest, DeleteMasksMatchLetterCaseExactly) {
  put("cs/a.txt", "a");
  put("cs/B.TXT", "b");
  put("cs/c.Txt", "c");
  put("cs/d.txt", "d");
  // Only the two names that end in lower-case ".txt" go.
  EXPECT_EQ(run(FO_DELETE, {p("cs/*.txt")}, {}, kYes), ERROR_SUCCESS);
  EXPECT_FALSE(has("cs/a.txt"));
  EXPECT_FALSE(has("cs/d.txt"));
  EXPECT_EQ(get("cs/B.TXT"), "b");
  EXPECT_EQ(get("cs/c.Txt"), "c");
  // With the upper-case mask, only B.TXT is copied.
  EXPECT_EQ(run(FO_COPY, {p("cs/*.TXT")}, {p("up")}, kYes), ERROR_SUCCESS);
  EXPECT_TRUE(has("up/B.TXT"));
  EXPECT_FALSE(has("up/c.Txt"));
  // Lists shown to the user still match in any case.
  EXPECT_TRUE(MatchesMask("B.TXT", "*.txt"));
  // Passing true makes the same match exact in case.
  EXPECT_FALSE(MatchesMask("B.TXT", "*.txt", true));
}

TEST_F(ShellOpsTest, DotNamesAndHardLinksOfOneFile) {
  put("dir/a.txt", "a");
  put("keep/k.txt", "k");
  // "dir/." is the folder itself; ".." names nothing that may go, and then nothing goes.
  for (const char* refused : {"keep/sub/..", "keep/..", "keep/sub/../.."}) {
    put("keep/sub/s.txt", "s");
    // Each refused name goes with a valid one, and the call fails before anything is deleted:
    // a.txt and the file under keep are still there.
    EXPECT_EQ(run(FO_DELETE, {p("dir/a.txt"), p(refused)}, {}, kYes), ERROR_INVALID_PARAMETER) << refused;
    EXPECT_TRUE(has("dir/a.txt")) << refused;
    EXPECT_EQ(get("keep/sub/s.txt"), "s") << refused;
  }
  // "dir/." deletes dir itself, and nothing beside it.
  EXPECT_EQ(run(FO_DELETE, {p("dir/.")}, {}, kYes), ERROR_SUCCESS);
  EXPECT_FALSE(has("dir"));
  EXPECT_EQ(get("keep/k.txt"), "k");

  put("h/one", "data");
  fs::create_hard_link(p("h/one"), p("h/two"));
  // The name already exists, even though it is the same file under another name.
  EXPECT_EQ(run(FO_RENAME, {p("h/one")}, {"two"}, kYes), ERROR_ALREADY_EXISTS);
  // Without kYes the replacing is not confirmed, the move is cancelled, and both names stay.
  EXPECT_EQ(run(FO_MOVE, {p("h/one")}, {p("h/two")}, FOF_MULTIDESTFILES), DE_OPCANCELLED);
  EXPECT_TRUE(has("h/one"));
  // Copying a file onto itself is refused as the same file.
  EXPECT_EQ(run(FO_COPY, {p("h/one")}, {p("h/two")}, FOF_MULTIDESTFILES | kYes), DE_SAMEFILE);
  // The move with confirmation ends with one name left for the data.
  EXPECT_EQ(run(FO_MOVE, {p("h/one")}, {p("h/two")}, FOF_MULTIDESTFILES | kYes), ERROR_SUCCESS);
  EXPECT_FALSE(has("h/one"));
  EXPECT_EQ(get("h/two"), "data");
  // One entry under two spellings of its folder is still one file.
  EXPECT_EQ(run(FO_MOVE, {p("h/two")}, {p("h/../h/two")}, FOF_MULTIDESTFILES | kYes), DE_SAMEFILE);
  EXPECT_EQ(get("h/two"), "data");
}

}  // namespace
