#include "platform/rtl/ShellOps.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/WholeFiles.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Folder levels a copy goes down before it stops: links are copied as links, so only a real tree
// this deep reaches it, and the walk stays far from the end of the stack.
constexpr int kMaxDepth = 256;
constexpr std::size_t kCopyBlock = 256 * 1024;

int codeOfErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
    case ELOOP: return DE_PATHTOODEEP;
    default: return ERROR_ACCESS_DENIED;
  }
}

int codeOf(const std::error_code& ec) { return codeOfErrno(ec.value()); }

bool hasWildcard(const AnsiString& name) {
  return ExtractFileName(name).find_first_of("*?") != AnsiString::npos;
}

bool exists(const AnsiString& p) {
  std::error_code ec;
  return fs::symlink_status(fs::path(p), ec).type() != fs::file_type::not_found && !ec;
}

bool isFolder(const AnsiString& p) {
  std::error_code ec;
  return fs::is_directory(fs::path(p), ec);
}

AnsiString trimDelim(AnsiString s) {
  while (s.size() > 1 && s.back() == PathDelim) s.pop_back();
  return s;
}

// "dir/." names dir itself. False for a name that holds no entry of its own to copy or delete:
// ".", "..", "dir/.." or the root, whose removal would reach beyond what was named.
bool plainSourceName(AnsiString& name) {
  name = trimDelim(name);
  while (name.size() >= 2 && name.compare(name.size() - 2, 2, "/.") == 0)
    name = trimDelim(name.substr(0, name.size() - 2));
  const AnsiString last = ExtractFileName(name);
  return !last.empty() && last != "." && last != "..";
}

// Two names of one file as the system sees them without following links.
enum class TSameness { OneEntry, HardLinks, ThroughALink };

bool listedIn(const fs::path& folder, const fs::path& name) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename() == name) return true;
  return false;
}

TSameness sameness(const AnsiString& a, const AnsiString& b) {
  struct stat sa{}, sb{};
  if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0 || sa.st_dev != sb.st_dev ||
      sa.st_ino != sb.st_ino)
    return TSameness::ThroughALink;
  if (S_ISDIR(sa.st_mode) || sa.st_nlink < 2) return TSameness::OneEntry;
  std::error_code ec;
  const fs::path pa(a), pb(b);
  const fs::path fa = fs::weakly_canonical(fs::absolute(pa, ec).parent_path(), ec);
  const fs::path fb = fs::weakly_canonical(fs::absolute(pb, ec).parent_path(), ec);
  if (fa != fb) return TSameness::HardLinks;
  if (pa.filename() == pb.filename()) return TSameness::OneEntry;
  // A file system that ignores letter case finds a's entry under b's spelling without listing it.
  return listedIn(fb, pb.filename()) ? TSameness::HardLinks : TSameness::OneEntry;
}

struct TFd {
  int H = -1;
  TFd() = default;
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (H >= 0) ::close(H);
  }
};

// 0 or the error number of the read or the write that failed.
int pump(int in, int out) {
  std::vector<char> buffer(kCopyBlock);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t done = 0; done < got;) {
      const ssize_t n = ::write(out, buffer.data() + done, std::size_t(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return EIO;
      done += n;
    }
  }
}

// One source after wildcards are expanded, and the name it goes to.
struct Item {
  AnsiString Source;
  AnsiString Target;
};

class Runner {
public:
  explicit Runner(TSHFileOpStruct& op) : FOp(op) {}

  int Run() {
    if (FOp.From.empty()) return ERROR_INVALID_PARAMETER;
    std::vector<AnsiString> to;
    for (const AnsiString& t : FOp.To) to.push_back(trimDelim(t));
    bool multi = FOp.fFlags & FOF_MULTIDESTFILES;
    if (FOp.wFunc != FO_DELETE) {
      if (to.empty() || (multi && to.size() != FOp.From.size())) return ERROR_INVALID_PARAMETER;
    }
    std::vector<Item> items;
    for (std::size_t i = 0; i < FOp.From.size(); ++i) {
      std::vector<AnsiString> sources;
      if (int rc = expand(FOp.From[i], sources)) return rc;
      for (const AnsiString& s : sources) items.push_back({s, multi ? to[i] : AnsiString()});
    }
    if (FOp.wFunc == FO_DELETE) {
      for (const Item& it : items)
        if (int rc = remove(it.Source)) return rc;
      return ERROR_SUCCESS;
    }
    if (!multi) {
      // Several sources, a wildcard or an existing folder: the destination is a folder.
      bool intoFolder = items.size() > 1 || hasWildcard(FOp.From[0]) || isFolder(to[0]);
      if (FOp.wFunc == FO_RENAME) intoFolder = false;
      for (Item& it : items) {
        if (intoFolder)
          it.Target = IncludeTrailingPathDelimiter(to[0]) + ExtractFileName(it.Source);
        else if (FOp.wFunc == FO_RENAME && ExtractFilePath(to[0]).empty())
          it.Target = ExtractFilePath(it.Source) + to[0];
        else
          it.Target = to[0];
      }
      if (FOp.wFunc == FO_RENAME && items.size() != 1) return ERROR_INVALID_PARAMETER;
    }
    int rc = ERROR_SUCCESS;
    for (const Item& it : items)
      if ((rc = transfer(it.Source, it.Target)) != ERROR_SUCCESS) break;
    flushWritten();
    return rc;
  }

private:
  // Every name is checked before anything is done, so a bad one leaves the list untouched.
  int expand(const AnsiString& from, std::vector<AnsiString>& out) {
    AnsiString name = from;
    if (!hasWildcard(name)) {
      if (!plainSourceName(name)) return ERROR_INVALID_PARAMETER;
      if (!exists(name)) return ERROR_FILE_NOT_FOUND;
      out.push_back(name);
      return ERROR_SUCCESS;
    }
    AnsiString folder = ExtractFilePath(name), mask = ExtractFileName(name);
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
    if (ec) return ERROR_PATH_NOT_FOUND;
    std::vector<AnsiString> found;
    for (; it != end; it.increment(ec)) {
      AnsiString entry = it->path().filename().string();
      // Names differ by letter case here: a mask reaches only the files it spells.
      if (!MatchesMask(entry, mask, true) && mask != "*.*") continue;
      if ((FOp.fFlags & FOF_FILESONLY) && it->is_directory(ec)) continue;
      found.push_back(folder + entry);
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
    return ERROR_SUCCESS;
  }

  int decline() {
    FOp.fAnyOperationsAborted = true;
    return DE_OPCANCELLED;
  }
  bool confirmed() const { return FOp.fFlags & FOF_NOCONFIRMATION; }

  int remove(const AnsiString& name) {
    std::error_code ec;
    fs::remove_all(fs::path(name), ec);
    return ec ? codeOf(ec) : ERROR_SUCCESS;
  }

  int ensureFolder(const AnsiString& folder) {
    if (folder.empty() || isFolder(folder)) return ERROR_SUCCESS;
    if (!(FOp.fFlags & (FOF_NOCONFIRMMKDIR | FOF_NOCONFIRMATION))) return decline();
    std::error_code ec;
    fs::create_directories(fs::path(folder), ec);
    return ec ? codeOf(ec) : ERROR_SUCCESS;
  }

  // A free name "Copy of X", "Copy (2) of X", ... beside the wanted one.
  static AnsiString collisionName(const AnsiString& target) {
    AnsiString folder = ExtractFilePath(target), name = ExtractFileName(target);
    for (int n = 1;; ++n) {
      AnsiString candidate = folder + (n == 1 ? AnsiString("Copy of ") : Format("Copy (%d) of ", {n})) + name;
      if (!exists(candidate)) return candidate;
    }
  }

  // Source and target reach one file. 0 to go on with Target (perhaps changed), -1 when the
  // operation is done already, else the result code.
  int sameFile(const AnsiString& source, AnsiString& target) {
    const bool newName = FOp.fFlags & FOF_RENAMEONCOLLISION;
    switch (sameness(source, target)) {
      case TSameness::HardLinks:
        // The target is the file under another name: a move leaves just that name.
        if (FOp.wFunc == FO_RENAME) return ERROR_ALREADY_EXISTS;
        if (FOp.wFunc == FO_MOVE) {
          if (!confirmed()) return decline();
          return ::unlink(source.c_str()) == 0 ? -1 : codeOfErrno(errno);
        }
        break;
      case TSameness::OneEntry:
        if (FOp.wFunc == FO_RENAME && source != target) return 0;  // a change of letter case only
        break;
      case TSameness::ThroughALink: break;
    }
    if (FOp.wFunc == FO_COPY && newName) {
      target = collisionName(target);
      return 0;
    }
    return DE_SAMEFILE;
  }

  int transfer(const AnsiString& source, AnsiString target) {
    std::error_code ec;
    fs::path src(source);
    if (fs::equivalent(src, fs::path(target), ec)) {
      const int rc = sameFile(source, target);
      if (rc != 0) return rc < 0 ? ERROR_SUCCESS : rc;
    }
    if (isFolder(source)) {
      AnsiString a = IncludeTrailingPathDelimiter(fs::weakly_canonical(src, ec).string());
      AnsiString b = fs::weakly_canonical(fs::path(target), ec).string();
      if (b.compare(0, a.size(), a) == 0) return DE_DESTSUBTREE;
    }
    if (exists(target) && !fs::equivalent(src, fs::path(target), ec)) {
      if (FOp.wFunc == FO_RENAME) return ERROR_ALREADY_EXISTS;
      if (FOp.fFlags & FOF_RENAMEONCOLLISION)
        target = collisionName(target);
      else if (!isFolder(target) && !confirmed())
        return decline();
    }
    if (int rc = ensureFolder(ExcludeTrailingPathDelimiter(ExtractFilePath(target)))) return rc;
    if (FOp.wFunc == FO_MOVE || FOp.wFunc == FO_RENAME) {
      if (!isFolder(target) || !isFolder(source)) {
        if (isFolder(target) != isFolder(source) && exists(target)) return ERROR_ALREADY_EXISTS;
        fs::rename(src, fs::path(target), ec);
        if (!ec) return ERROR_SUCCESS;
        if (ec.value() != EXDEV) return codeOf(ec);
      }
      // Another file system, or a folder merged into an existing one: copy, then remove. A link
      // moves as a link. The source goes only once all of it has arrived whole.
      if (int rc = copy(source, target, false, 0)) return rc;
      flushWritten();
      return remove(source);
    }
    return copy(source, target, true, 0);
  }

  // Follow: a named link is copied as what it points at; links met inside a folder are copied as
  // links, so a link to the folder itself or to one above it cannot make the copy endless.
  int copy(const AnsiString& source, const AnsiString& target, bool follow, int depth) {
    struct stat st{};
    const int got = follow ? ::stat(source.c_str(), &st) : ::lstat(source.c_str(), &st);
    if (got != 0) return codeOfErrno(errno);
    if (S_ISLNK(st.st_mode)) return copyLink(source, target);
    if (S_ISDIR(st.st_mode)) return copyFolder(source, target, depth);
    if (S_ISREG(st.st_mode)) return copyFile(source, target, st);
    return ERROR_ACCESS_DENIED;  // a device, pipe or socket has no contents to copy
  }

  int copyFolder(const AnsiString& source, const AnsiString& target, int depth) {
    if (depth >= kMaxDepth) return DE_PATHTOODEEP;
    std::error_code ec;
    if (!isFolder(target)) {
      if (exists(target)) return ERROR_ALREADY_EXISTS;
      fs::create_directory(fs::path(target), ec);
      if (ec) return codeOf(ec);
    }
    std::vector<AnsiString> names;
    for (fs::directory_iterator it(fs::path(source), ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    if (ec) return codeOf(ec);
    std::sort(names.begin(), names.end());
    for (const AnsiString& n : names) {
      AnsiString s = IncludeTrailingPathDelimiter(source) + n, t = IncludeTrailingPathDelimiter(target) + n;
      if (exists(t) && !isFolder(t) && !confirmed()) return decline();
      if (int rc = copy(s, t, false, depth + 1)) return rc;
    }
    return ERROR_SUCCESS;
  }

  // The data goes to a temporary beside the target that takes the target's name only when whole:
  // a full disk or a kill leaves the old target as it was.
  int copyFile(const AnsiString& source, const AnsiString& target, const struct stat& st) {
    TFd in;
    in.H = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.H < 0) return codeOfErrno(errno);
    TFd out;
    try {
      TTempBeside temp(target, &out.H);
      if (int err = pump(in.H, out.H)) return codeOfErrno(err);
      ::fchmod(out.H, st.st_mode & 0777);
      // The copy keeps the source's time, as the shell's copy does.
      const struct timespec times[2] = {st.st_atim, st.st_mtim};
      ::futimens(out.H, times);
      // Each file is whole or absent after a kill; the disk is flushed once for the operation.
      temp.Commit(out.H, false, false);
      noteWritten(out.H, target);
    } catch (const EInOutError& e) {
      return codeOfErrno(e.ErrorCode());
    }
    return ERROR_SUCCESS;
  }

  // A new link under a temporary name, renamed over the target: never a moment without either.
  int copyLink(const AnsiString& source, const AnsiString& target) {
    std::error_code ec;
    const fs::path text = fs::read_symlink(fs::path(source), ec);
    if (ec) return codeOf(ec);
    const fs::path present = fs::read_symlink(fs::path(target), ec);
    if (!ec && present == text) return ERROR_SUCCESS;
    // The temporary goes beside the link itself, not beside what a present link points to.
    const AnsiString where = ExtractFilePath(target);
    TFd folder;
    folder.H = ::open(where.empty() ? "." : where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.H < 0) return codeOfErrno(errno);
    AnsiString temp;
    try {
      TFd made;
      temp = CreateTempBeside(target, &made.H, folder.H);
    } catch (const EInOutError& e) {
      return codeOfErrno(e.ErrorCode());
    }
    int err = 0;
    if (::unlink(temp.c_str()) != 0 || ::symlink(text.c_str(), temp.c_str()) != 0 ||
        ::rename(temp.c_str(), target.c_str()) != 0)
      err = errno;
    if (err != 0) ::unlink(temp.c_str());
    else noteWritten(folder.H, target);
    return codeOfErrno(err);
  }

  // The file systems written to since the last flush, with a path on each.
  void noteWritten(int fd, const AnsiString& path) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return;
    for (const auto& w : FWritten)
      if (w.first == st.st_dev) return;
    const AnsiString folder = ExtractFilePath(path);
    FWritten.emplace_back(st.st_dev, folder.empty() ? AnsiString(".") : folder);
  }

  // One flush of each file system written to: before a move removes its source, and at the end.
  void flushWritten() {
    for (const auto& w : FWritten) SyncFileSystem(w.second);
    FWritten.clear();
  }

  TSHFileOpStruct& FOp;
  std::vector<std::pair<dev_t, AnsiString>> FWritten;
};

bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  AnsiString all = path;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(':', start);
    if (end == AnsiString::npos) end = all.size();
    AnsiString dir = all.substr(start, end - start);
    if (dir.empty()) dir = ".";
    AnsiString candidate = dir + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0 && !isFolder(candidate)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

int SHFileOperation(TSHFileOpStruct& op) {
  op.fAnyOperationsAborted = false;
  if (op.wFunc < FO_MOVE || op.wFunc > FO_RENAME) return ERROR_INVALID_PARAMETER;
  return Runner(op).Run();
}

AnsiString ShellErrorMessage(int code) {
  switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_NO_MORE_FILES: return "There are no more files.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_DIR_NOT_EMPTY: return "The directory is not empty.";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
    case ERROR_CANCELLED: return "The operation was canceled by the user.";
    case DE_SAMEFILE: return "The source and destination files are the same file.";
    case DE_OPCANCELLED: return "The operation was canceled.";
    case DE_DESTSUBTREE: return "The destination folder is a subfolder of the source folder.";
    case DE_PATHTOODEEP: return "The path is too deep or too long.";
    default: return Format("Unknown error %d", {code});
  }
}

int ShellExecute(const AnsiString& Operation, const AnsiString& File) {
  if (!Operation.empty() && !SameText(Operation, "open")) return SE_ERR_NOASSOC;
  if (File.empty() || !onPath("xdg-open")) return SE_ERR_FNF;
  // The shell puts the handler in the background and ends at once, so nothing is left to reap.
  const char* argv[] = {"/bin/sh", "-c", "xdg-open \"$1\" >/dev/null 2>&1 </dev/null &", "sh", File.c_str(),
                        nullptr};
  pid_t pid;
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return SE_ERR_FNF;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 42 : SE_ERR_FNF;
}
