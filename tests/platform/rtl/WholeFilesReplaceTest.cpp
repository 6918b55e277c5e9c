// Files written whole replace the old file as it was: its mode and owner stay, a symbolic link
// stays a link to the file it points at, and a temporary is removed only once its writer is gone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/WholeFiles.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
  Folder() {
    char tmpl[] = "/tmp/quorvex-whole-XXXXXX";
    path = std::string(::mkdtemp(tmpl)) + "/";
  }
  ~Folder() { fs::remove_all(path); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path + name, std::ios::binary) << bytes;
    return path + name;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string path;
};

mode_t ModeOf(const std::string& file) {
  struct stat st{};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_mode & 07777;
}

int TempsIn(const std::string& folder) {
  int n = 0;
  for (auto& e : fs::directory_iterator(folder)) n += IsTempName(e.path().filename().string());
  return n;
}

}  // namespace

TEST(WholeFiles, TheReplacedFileKeepsItsModeOwnerAndLinks) {
  Folder dir;
  // Mode: a private file stays private, an odd one keeps its bits, a new one gets the usual mode.
  for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0444), mode_t(0755)}) {
    const std::string file = dir.Write("s.ini", "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    WriteFileWhole(file, "new");
    EXPECT_EQ(ModeOf(file), mode) << std::oct << mode;
    EXPECT_EQ(dir.Read("s.ini"), "new");
    fs::remove(file);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  WriteFileWhole(dir.path + "fresh.ini", "x");
  EXPECT_EQ(ModeOf(dir.path + "fresh.ini"), 0666 & ~mask);

  // A writer that chose a mode for its temporary keeps it.
  {
    const std::string file = dir.Write("chosen.txt", "old");
    TTempBeside temp(file);
    std::ofstream(temp.Name()) << "new";
    ASSERT_EQ(::chmod(temp.Name().c_str(), 0400), 0);
    temp.Commit();
    EXPECT_EQ(ModeOf(file), 0400u);
  }

  // Owner, where the writer may give a file away.
  if (::geteuid() == 0) {
    const std::string file = dir.Write("owned.ini", "old");
    ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    WriteFileWhole(file, "new");
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }

  // Links: relative, absolute and chained ones are written through; a dangling one makes its file.
  fs::create_directory(dir.path + "real");
  const std::string real = dir.Write("real/target.ini", "old");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink("real/target.ini", dir.path + "rel.ini");
  fs::create_symlink(real, dir.path + "abs.ini");
  fs::create_symlink("rel.ini", dir.path + "chain.ini");
  fs::create_symlink("real/later.ini", dir.path + "dangling.ini");
  for (const char* link : {"rel.ini", "abs.ini", "chain.ini"}) {
    WriteFileWhole(dir.path + link, link);
    EXPECT_TRUE(fs::is_symlink(dir.path + link)) << link;
    EXPECT_EQ(dir.Read("real/target.ini"), link);
    EXPECT_EQ(ModeOf(real), 0600u) << link;
  }
  WriteFileWhole(dir.path + "dangling.ini", "made");
  EXPECT_TRUE(fs::is_symlink(dir.path + "dangling.ini"));
  EXPECT_EQ(dir.Read("real/later.ini"), "made");
  // A loop of links is refused, and nothing is left behind.
  fs::create_symlink("loop2", dir.path + "loop1");
  fs::create_symlink("loop1", dir.path + "loop2");
  EXPECT_THROW(WriteFileWhole(dir.path + "loop1", "x"), EInOutError);
  EXPECT_EQ(TempsIn(dir.path), 0);
  EXPECT_EQ(TempsIn(dir.path + "real"), 0);
}

// Names carry the host and boot, the process id and its start; each part can say "gone".
TEST(WholeFiles, OnlyTheTemporariesOfGoneWritersAreRemoved) {
  Folder dir;
  const std::string live = ExtractFileName(CreateTempBeside(dir.path + "a.txt"));
  // ".qvx-" + 16 hex digits of host and boot + "-" + pid + "-" + start + "-" + n + ".part"
  ASSERT_EQ(live.rfind(".qvx-", 0), 0u);
  ASSERT_EQ(live[21], '-') << live;
  const std::string machine = live.substr(5, 16);
  const std::string pid = std::to_string(::getpid());
  ASSERT_EQ(live.compare(22, pid.size(), pid), 0) << live;
  const std::size_t startAt = 22 + pid.size() + 1;
  const std::string start = live.substr(startAt, live.find('-', startAt) - startAt);
  const auto name = [&](const std::string& m, const std::string& p, const std::string& s) {
    return ".qvx-" + m + "-" + p + "-" + s + "-77.part";
  };
  std::string otherHost = machine, otherBoot = machine;
  otherHost[0] = otherHost[0] == '0' ? '1' : '0';
  otherBoot[15] = otherBoot[15] == '0' ? '1' : '0';

  // A child that has ended but is not yet waited for: a zombie, whose id still answers.
  const pid_t zombie = ::fork();
  if (zombie == 0) {
    CreateTempBeside(dir.path + "z.txt");
    ::_exit(0);
  }
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  for (int i = 0; i < 1000 && TempsIn(dir.path) < 2; ++i) ::usleep(1000);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, zombie, &info, WEXITED | WNOWAIT), 0);

  struct {
    std::string file;
    bool stays;
    const char* why;
  } cases[] = {
      {live, true, "a live writer"},
      {name(otherHost, std::to_string(dead), "5"), true, "another host's writer, whose id is free here"},
      {name(otherBoot, pid, start), false, "a writer of an earlier boot"},
      {name(machine, std::to_string(dead), "5"), false, "a dead writer"},
      {name(machine, pid, start + "9"), false, "an id taken over by another process"},
      {".qvx-" + std::to_string(dead) + "-3.part", false, "a dead writer of the old naming"},
      {".qvx-notes.part", true, "a file of the user's"},
      {".qvx-" + machine + "-" + pid + ".part", true, "a name of no writer"},
  };
  for (const auto& c : cases)
    if (c.file != live) dir.Write(c.file, "half");
  // A run's folder of a dead writer goes with what it holds; a live run's stays.
  const std::string liveRun = CreateTempFolder(dir.path);
  std::ofstream(liveRun + "/H1.txt") << "extracted";
  const std::string deadRun = dir.path + ".qvx-" + machine + "-" + std::to_string(dead) + "-5-78.part/";
  fs::create_directories(deadRun + "x/deeper");
  std::ofstream(deadRun + "x/deeper/H1.txt") << "extracted";
  fs::create_directory_symlink(dir.path, deadRun + "x/up");

  const int removed = RemoveStaleTemps(dir.path);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.path + c.file), c.stays) << c.why << ": " << c.file;
  bool zombieTemp = false;
  for (auto& e : fs::directory_iterator(dir.path))
    zombieTemp |= e.path().filename().string().find("-" + std::to_string(zombie) + "-") != std::string::npos;
  EXPECT_FALSE(zombieTemp) << "a zombie writer's temporary stays";
  EXPECT_TRUE(fs::exists(liveRun + "/H1.txt"));
  EXPECT_FALSE(fs::exists(deadRun + "x"));
  EXPECT_EQ(removed, 6);
  ::waitpid(zombie, nullptr, 0);
  EXPECT_TRUE(RemoveTempFolder(liveRun));
  EXPECT_FALSE(fs::exists(liveRun));
}
