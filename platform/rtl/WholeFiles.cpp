#include "platform/rtl/WholeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

namespace {

constexpr const char* kPrefix = ".qvx-";
constexpr const char* kSuffix = ".part";
constexpr int kNameTries = 1000;
constexpr int kLinkHops = 40;
constexpr int kTreeDepth = 16;

[[noreturn]] void Raise(const AnsiString& target, int err) {
  throw EInOutError(Format("Cannot write %s: %s", {target, SysErrorMessage(err)}), err);
}

AnsiString FolderOf(const AnsiString& target) {
  const AnsiString folder = ExtractFilePath(target);
  return folder.empty() ? AnsiString("./") : folder;
}

// Who wrote a temporary, as its name tells. Names of earlier versions carry the process id alone.
struct TWriter {
  bool Named = false;
  bool Legacy = false;
  uint64_t Machine = 0;  // the host and its boot
  long Pid = 0;
  unsigned long long Start = 0;  // the process's start, in clock ticks since the boot
};

bool ReadNumber(const char*& p, const char* end, unsigned long long& value, int base) {
  const char* from = p;
  value = 0;
  for (; p < end && std::isxdigit(uint8_t(*p)); ++p) {
    const int d = std::isdigit(uint8_t(*p)) ? *p - '0' : (std::tolower(uint8_t(*p)) - 'a' + 10);
    if (d >= base || value > (~0ull - unsigned(d)) / unsigned(base)) return false;
    value = value * unsigned(base) + unsigned(d);
  }
  return p > from;
}

TWriter WriterOf(const AnsiString& name) {
  TWriter w;
  const std::size_t prefix = std::strlen(kPrefix), suffix = std::strlen(kSuffix);
  if (name.size() <= prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kSuffix) != 0)
    return w;
  const char* p = name.c_str() + prefix;
  const char* end = name.c_str() + name.size() - suffix;
  // The new naming opens with sixteen hex digits; the old one with the process id.
  const bool machine = end - p > 16 && p[16] == '-';
  unsigned long long parts[4] = {};
  int count = 0;
  for (; count < 4; ++count) {
    if (!ReadNumber(p, end, parts[count], count == 0 && machine ? 16 : 10)) return w;
    if (p == end) break;
    if (*p++ != '-') return w;
  }
  if (p != end) return w;
  if (count == 1 && !machine && parts[0] > 0 && parts[0] <= INT_MAX) {
    w.Named = w.Legacy = true;
    w.Pid = long(parts[0]);
  } else if (count == 3 && machine && parts[1] > 0 && parts[1] <= INT_MAX) {
    w.Named = true;
    w.Machine = parts[0];
    w.Pid = long(parts[1]);
    w.Start = parts[2];
  }
  return w;
}

uint32_t Fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}

std::string ReadSmallFile(const char* path) {
  char buffer[1024];
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

// The host's name and the boot's id in one number: a writer of another host is not ours to judge,
// and one of an earlier boot is gone.
uint64_t MachineId() {
  static const uint64_t id = [] {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string boot = ReadSmallFile("/proc/sys/kernel/random/boot_id");
    while (!boot.empty() && uint8_t(boot.back()) <= ' ') boot.pop_back();
    return uint64_t(Fnv1a(host)) << 32 | Fnv1a(boot);
  }();
  return id;
}

// A process's state letter and start time from /proc; false where it cannot be read.
bool ProcessState(long pid, char& state, unsigned long long& start) {
  const std::string stat = ReadSmallFile(("/proc/" + std::to_string(pid) + "/stat").c_str());
  // The command name may hold blanks and parentheses: the fields follow its last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  const char* p = stat.c_str() + close + 2;
  state = *p;
  // The start time is field 22; the state is field 3.
  for (int field = 3; field < 22; ++field) {
    p = std::strchr(p, ' ');
    if (!p) return false;
    ++p;
  }
  start = std::strtoull(p, nullptr, 10);
  return true;
}

// This process's part of a temporary's name, asked once; a forked child asks again.
const std::string& OwnStem() {
  static std::string stem = [] {
    ::pthread_atfork(nullptr, nullptr, [] { stem.clear(); });
    return std::string();
  }();
  if (stem.empty()) {
    const long pid = long(::getpid());
    char state = 0;
    unsigned long long start = 0;
    ProcessState(pid, state, start);
    char text[64];
    std::snprintf(text, sizeof text, "%016llx-%ld-%llu", static_cast<unsigned long long>(MachineId()), pid, start);
    stem = text;
  }
  return stem;
}

bool Alive(long pid) { return ::kill(pid_t(pid), 0) == 0 || errno == EPERM; }

// False where the temporary's writer may still be at work.
bool WriterGone(const TWriter& w) {
  if (!w.Named) return false;
  if (w.Legacy) return !Alive(w.Pid);
  // Another host's process ids say nothing here; after a reboot of this host every writer of the
  // earlier boot is gone.
  if (w.Machine != MachineId()) return (w.Machine >> 32) == (MachineId() >> 32);
  if (!Alive(w.Pid)) return true;
  char state = 0;
  unsigned long long start = 0;
  if (!ProcessState(w.Pid, state, start)) return false;
  // A zombie writes no more; a process started at another time took the id over.
  return state == 'Z' || (w.Start != 0 && start != w.Start);
}

AnsiString NextTempName() {
  static unsigned counter = 0;
  return AnsiString(kPrefix) + OwnStem() + "-" + std::to_string(++counter) + kSuffix;
}

// Where a write to Target lands: Target itself, or the end of its chain of symbolic links.
AnsiString WriteTarget(const AnsiString& Target) {
  AnsiString path = Target;
  for (int hops = 0; hops < kLinkHops; ++hops) {
    char link[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
    if (n < 0) return path;
    if (std::size_t(n) == sizeof link) Raise(Target, ENAMETOOLONG);
    const AnsiString to(link, std::size_t(n));
    path = to[0] == '/' ? to : ExtractFilePath(path) + to;
  }
  Raise(Target, ELOOP);
}

// The mode a new file gets where no one chooses one.
mode_t DefaultMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mode_t(0666 & ~mask);
  }();
  return mode;
}

// Gives the open file Fd the mode and owner of Existing, as far as the system lets it.
void TakeModeOf(const struct stat& existing, int fd) {
  if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      // Only a privileged writer may give a file away; the mode alone is still kept.
    }
  ::fchmod(fd, existing.st_mode & 07777);
}

// Removes Path and, where it is a folder, all it holds; links are removed, never followed.
bool RemoveTree(int at, const char* path, int depth) {
  if (::unlinkat(at, path, 0) == 0) return true;
  if (errno != EISDIR && errno != EPERM) return errno == ENOENT;
  if (depth > kTreeDepth) return false;
  const int fd = ::openat(at, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  bool all = true;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    all = RemoveTree(fd, e->d_name, depth + 1) && all;
  }
  ::closedir(dir);
  return ::unlinkat(at, path, AT_REMOVEDIR) == 0 && all;
}

}  // namespace

void SyncFolder(const AnsiString& Folder) {
  const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void SyncFileSystem(const AnsiString& Path) {
  const int fd = ::open(Path.empty() ? "." : Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

AnsiString CreateTempBeside(const AnsiString& Target) {
  int fd = -1;
  AnsiString path = CreateTempBeside(Target, &fd);
  ::close(fd);
  return path;
}

AnsiString CreateTempBeside(const AnsiString& Target, int* Handle, int Folder) {
  const AnsiString target = Folder >= 0 ? Target : WriteTarget(Target);
  const AnsiString folder = FolderOf(target);
  struct stat existing{};
  const bool replaces = Folder < 0 && ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  for (int i = 0; i < kNameTries; ++i) {
    const AnsiString name = NextTempName();
    const AnsiString path = IncludeTrailingPathDelimiter(folder) + name;
    const int flags = O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC;
    // Made private where the file it replaces is: no moment with its data open to others. Its
    // writer may open it again by name, so it stays readable and writable to its owner till the
    // commit.
    const mode_t mode = replaces ? mode_t(existing.st_mode & 0600) : 0666;
    const int fd = Folder >= 0 ? ::openat(Folder, name.c_str(), flags, mode) : ::open(path.c_str(), flags, mode);
    if (fd >= 0) {
      if (replaces) {
        struct stat given = existing;
        given.st_mode |= 0600;
        TakeModeOf(given, fd);
      }
      *Handle = fd;
      return path;
    }
    if (errno != EEXIST) Raise(Target, errno);
  }
  Raise(Target, EEXIST);
}

bool IsTempName(const AnsiString& FileName) { return WriterOf(ExtractFileName(FileName)).Named; }

AnsiString CreateTempFolder(const AnsiString& Folder) {
  for (int i = 0; i < kNameTries; ++i) {
    const AnsiString path = IncludeTrailingPathDelimiter(Folder.empty() ? AnsiString(".") : Folder) + NextTempName();
    if (::mkdir(path.c_str(), 0700) == 0) return path;
    if (errno != EEXIST) Raise(IncludeTrailingPathDelimiter(Folder), errno);
  }
  Raise(Folder, EEXIST);
}

bool RemoveTempFolder(const AnsiString& Folder) { return RemoveTree(AT_FDCWD, Folder.c_str(), 0); }

namespace {

// Flushes Temp's data; 0 or the error number.
int FlushTemp(const AnsiString& Temp, int Handle) {
  const int fd = Handle >= 0 ? Handle : ::open(Temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  if (::fsync(fd) != 0) err = errno;
  if (fd != Handle) ::close(fd);
  return err;
}

// A temporary of the mode it was made with takes the mode and owner of the file it replaces; one
// whose writer chose another mode keeps that.
void KeepReplacedMode(const AnsiString& Temp, int Handle, const AnsiString& Target) {
  struct stat existing{}, temp{};
  if (::stat(Target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return;
  const int fd = Handle >= 0 ? Handle : ::open(Temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const mode_t mode = existing.st_mode & 07777;
  if (::fstat(fd, &temp) == 0) {
    const mode_t made = temp.st_mode & 07777;
    const bool unchosen = made == DefaultMode() || made == (mode | 0600);
    if (unchosen && (made != mode || temp.st_uid != existing.st_uid || temp.st_gid != existing.st_gid))
      TakeModeOf(existing, fd);
  }
  if (fd != Handle) ::close(fd);
}

}  // namespace

void CommitTemp(const AnsiString& Temp, const AnsiString& Target, int Handle, bool SyncFolder, bool FlushFile) {
  AnsiString target;
  int err = 0;
  try {
    target = WriteTarget(Target);
  } catch (const EInOutError& e) {
    err = e.ErrorCode();
  }
  if (err == 0) {
    KeepReplacedMode(Temp, Handle, target);
    if (FlushFile) err = FlushTemp(Temp, Handle);
  }
  if (err == 0 && std::rename(Temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(Temp.c_str());
    Raise(Target, err);
  }
  if (SyncFolder) ::SyncFolder(FolderOf(target));
}

bool CommitTempIfAbsent(const AnsiString& Temp, const AnsiString& Target, int Handle, bool SyncFolder, int Folder,
                        bool FlushFile) {
  int err = FlushFile ? FlushTemp(Temp, Handle) : 0;
  const AnsiString from = Folder >= 0 ? ExtractFileName(Temp) : Temp;
  const AnsiString to = Folder >= 0 ? ExtractFileName(Target) : Target;
  const int at = Folder >= 0 ? Folder : AT_FDCWD;
  if (err == 0 && ::renameat2(at, from.c_str(), at, to.c_str(), RENAME_NOREPLACE) != 0) {
    err = errno;
    if (err == EEXIST) return false;
    if (err == EINVAL || err == ENOSYS) {
      // A file system that cannot refuse in the rename itself: look just before.
      struct stat st{};
      if (::fstatat(at, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return false;
      err = ::renameat(at, from.c_str(), at, to.c_str()) == 0 ? 0 : errno;
    }
  }
  if (err != 0) {
    ::unlink(Temp.c_str());
    Raise(Target, err);
  }
  if (SyncFolder) ::SyncFolder(FolderOf(Target));
  return true;
}

void WriteFileWhole(const AnsiString& Target, std::string_view Data) {
  int fd = -1;
  const AnsiString temp = CreateTempBeside(Target, &fd);
  int err = 0;
  std::size_t done = 0;
  while (err == 0 && done < Data.size()) {
    const ssize_t n = ::write(fd, Data.data() + done, Data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) err = n < 0 ? errno : EIO;
    else done += std::size_t(n);
  }
  if (err != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    Raise(Target, err);
  }
  try {
    CommitTemp(temp, Target, fd);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

int RemoveStaleTemps(const AnsiString& Folder) {
  DIR* dir = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (!WriterGone(WriterOf(e->d_name))) continue;
    // A run's folder goes with what it holds.
    if (RemoveTree(::dirfd(dir), e->d_name, 0)) ++removed;
  }
  ::closedir(dir);
  return removed;
}

TTempBeside::~TTempBeside() {
  if (!FCommitted) ::unlink(FName.c_str());
}

void TTempBeside::Commit(int Handle, bool SyncFolder, bool FlushFile) {
  FCommitted = true;
  CommitTemp(FName, FTarget, Handle, SyncFolder, FlushFile);
}

bool TTempBeside::CommitIfAbsent(int Handle, bool SyncFolder, bool FlushFile) {
  // A commit that raises has removed the temporary itself; one that finds the name taken keeps it.
  FCommitted = true;
  FCommitted = CommitTempIfAbsent(FName, FTarget, Handle, SyncFolder, FFolder, FlushFile);
  return FCommitted;
}
