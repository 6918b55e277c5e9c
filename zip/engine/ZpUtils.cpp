/*
 * Shared helpers for the zip engine: a counted lock, a progress percentage, text routines on paths
 * and names, directory lookup and creation on disk, a file search, a case-insensitive wildcard
 * matcher, and drive and temp-file wrappers. Most path routines first turn "\" into "/", so they
 * accept either separator. ZpParsePath supplies the drive, folder and name split used by
 * ZpStripDrive, ZpShortPath and ZpDriveIsRemovable. The lock's count is the only state kept.
 */
#include "zip/engine/ZpUtils.h"

#include <algorithm>

#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "zip/engine/ZpExceptions.h"

// Each Lock(true) takes the recursive mutex and adds one to the count. Lock(false) releases only
// while the count is positive, so an unmatched release is ignored.
void TZpPadLock::Lock(bool lock) {
  if (lock) {
    FSection.lock();
    ++FCount;
  } else if (FCount > 0) {
    --FCount;
    FSection.unlock();
  }
}

uint8_t ZpPercentage(int64_t done, int64_t total) {
  // Large totals are divided by 256 with rounding. For example, done 8388608 and total 16777216
  // become 32768 and 65536, which gives 50.
  if (total > 0xFA0000) {
    done = (done + 128) >> 8;
    total = (total + 128) >> 8;
  }
  // A zero or negative total gives 0 before done is looked at, so done 5 with total 0 gives 0, not
  // 100.
  if (total <= 0) return 0;
  if (done >= total) return 100;
  if (done <= 0) return 0;
  return static_cast<uint8_t>(done * 100 / total);
}

AnsiString ZpForwardSlashes(const AnsiString& path) {
  AnsiString s = path;
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

AnsiString ZpBackSlashes(const AnsiString& path) {
  AnsiString s = path;
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

void ZpParsePath(const AnsiString& path, AnsiString& drive, AnsiString& folder, AnsiString& name) {
  AnsiString s = ZpForwardSlashes(path);
  drive.clear();
  std::size_t start = 0;
  // Only an ASCII letter followed by ":" counts as a drive. "C:/a/b.txt" splits into "C:", "/a/"
  // and "b.txt".
  if (s.size() >= 2 && s[1] == ':' && IsAnsiAlpha(s[0]) && static_cast<unsigned char>(s[0]) < 128) {
    start = 2;
  } else if (s.size() >= 2 && s[0] == '/' && s[1] == '/') {
    // "//server/share" is the root of a network path.
    std::size_t server = s.find('/', 2);
    std::size_t share = server == AnsiString::npos ? AnsiString::npos : s.find('/', server + 1);
    // For "//srv/share/x.txt" the server slash is at 5 and the share slash at 11, giving drive
    // "//srv/share", folder "/" and name "x.txt". Without a share slash, the whole string is the
    // drive.
    start = share == AnsiString::npos ? s.size() : share;
  }
  drive = s.substr(0, start);
  std::size_t slash = s.rfind('/');
  // A last slash that lies inside the drive part means there is no folder.
  if (slash == AnsiString::npos || slash < start) {
    folder.clear();
    name = s.substr(start);
  } else {
    folder = s.substr(start, slash + 1 - start);
    name = s.substr(slash + 1);
  }
}

AnsiString ZpStripDrive(const AnsiString& path) {
  AnsiString drive, folder, name;
  ZpParsePath(path, drive, folder, name);
  return folder + name;
}

AnsiString ZpRemoveLeadingDots(const AnsiString& path) {
  AnsiString s = ZpForwardSlashes(path);
  while (s.compare(0, 3, "../") == 0) s.erase(0, 3);
  return s;
}

AnsiString ZpRemoveDotParts(const AnsiString& path) {
  AnsiString s = ZpForwardSlashes(path);
  AnsiString out;
  std::size_t i = 0;
  // The loop uses <= so that the part after the last slash is visited too. "a/./b/../c" becomes
  // "a/b/c", and "a/.." becomes "a/".
  while (i <= s.size()) {
    std::size_t j = s.find('/', i);
    if (j == AnsiString::npos) j = s.size();
    AnsiString part = s.substr(i, j - i);
    bool last = j == s.size();
    if (part != "." && part != "..") {
      out += part;
      if (!last) out += '/';
    }
    i = j + 1;
  }
  return out;
}

AnsiString ZpAddTrailingDelimiter(const AnsiString& path) {
  if (!path.empty() && (path.back() == '/' || path.back() == '\\')) return path;
  return path + PathDelim;
}

int ZpPathType(const AnsiString& mask) {
  AnsiString s = ZpForwardSlashes(mask);
  // Absolute checks come first: "C:x" and "/a" give 2, "a/b" gives 1 and "a" gives 0.
  if (s.find("//") != AnsiString::npos || s.find(':') != AnsiString::npos || (!s.empty() && s[0] == '/')) return 2;
  if (s.find('/') != AnsiString::npos) return 1;
  return 0;
}

std::size_t ZpFindNthSlash(const AnsiString& path, int n) {
  int seen = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if ((path[i] == '/' || path[i] == '\\') && ++seen == n) return i + 1;
  return 0;
}

void ZpSplitFolder(const AnsiString& folder, TStrings& parts) {
  AnsiString s = ZpForwardSlashes(folder);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = s.find('/', i);
    if (j == AnsiString::npos) j = s.size();
    // Empty parts from leading or doubled slashes are skipped. Parts are appended to whatever the
    // list already holds.
    if (j > i) parts.Add(s.substr(i, j - i));
    i = j + 1;
  }
}

bool ZpIsUtf8BeyondAscii(const AnsiString& name) {
  bool beyond = false;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more;
    uint32_t cp;
    // Lead bytes C0, C1 and F5 or above fall to the final else and are rejected. Starting at C2
    // already excludes overlong two-byte forms.
    if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07;
    else return false;
    // All continuation bytes must lie inside the string, so a lead byte too close to the end
    // rejects the whole name.
    if (i + std::size_t(more) >= name.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const auto t = static_cast<unsigned char>(name[i + std::size_t(k)]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return false;
    // Pure ASCII never sets this flag and so returns false. "é" stored as C3 A9 decodes to 0xE9
    // and returns true.
    beyond = true;
    i += std::size_t(more) + 1;
  }
  return beyond;
}

bool ZpHasWildcards(const AnsiString& name) { return name.find_first_of("*?") != AnsiString::npos; }

bool ZpDirectoryExists(const AnsiString& name) {
  if (ZpHasWildcards(name)) return false;
  // An empty name checks the current folder.
  return DirectoryExists(name.empty() ? AnsiString(".") : name);
}

void ZpCreateDirectories(const AnsiString& path) {
  AnsiString s = ZpForwardSlashes(path);
  if (s.empty() || ZpDirectoryExists(s)) return;
  // Level by level, so a file in the way of a folder is noticed at its level.
  std::size_t i = s[0] == '/' ? 1 : 0;
  while (i <= s.size()) {
    std::size_t j = s.find('/', i);
    if (j == AnsiString::npos) j = s.size();
    AnsiString level = s.substr(0, j);
    // A prefix ending in "/" comes from a doubled slash and is skipped. Levels that already exist
    // are passed over.
    if (!level.empty() && level.back() != '/' && !ZpDirectoryExists(level)) {
      // A failed create is accepted when the folder exists afterwards. Otherwise, anything else at
      // that path is a file blocking the folder.
      if (!CreateDir(level) && !ZpDirectoryExists(level)) {
        if (PathExists(level)) throw EZpFileBlocksFolder();
        throw EZpNoSuchDirectory();
      }
    }
    i = j + 1;
  }
}

AnsiString ZpShortPath(const AnsiString& path) {
  // Names on this platform have no short form; each level is checked by a search as it is met.
  AnsiString s = ZpForwardSlashes(path);
  AnsiString drive, folder, name;
  ZpParsePath(s, drive, folder, name);
  AnsiString out = drive;
  std::size_t i = 0;
  // A rooted folder keeps its leading "/" so that each level checked stays absolute.
  if (!folder.empty() && folder[0] == '/') {
    out += '/';
    i = 1;
  }
  while (i < folder.size()) {
    std::size_t j = folder.find('/', i);
    if (j == AnsiString::npos) j = folder.size();
    AnsiString part = folder.substr(i, j - i);
    if (!part.empty()) {
      AnsiString level = out + part;
      // "." and ".." are appended without a check.
      if (part != "." && part != ".." && !DirectoryExists(level)) throw EZpException("Path not found");
      out = level + '/';
    }
    i = j + 1;
  }
  if (!name.empty()) {
    if (!FileExists(out + name) && !DirectoryExists(out + name)) throw EZpFileNotFound();
    out += name;
  }
  return out;
}

void ZpFindFiles(const AnsiString& mask, int searchAttr, TStrings& files, bool recurse) {
  AnsiString m = ZpForwardSlashes(mask);
  // The mask's folder is put before each found name, so results carry the same path as the mask.
  AnsiString folder = ExtractFilePath(m);
  AnsiString filePart = ExtractFileName(m);
  TSearchRec rec;
  if (FindFirst(m, searchAttr, rec) == 0) {
    do {
      if (rec.Name != "." && rec.Name != "..") files.Add(folder + rec.Name);
    } while (FindNext(rec) == 0);
  }
  // The search handle is closed even when FindFirst found nothing.
  FindClose(rec);
  if (!recurse) return;
  TSearchRec dir;
  if (FindFirst(folder + "*", faDirectory, dir) == 0) {
    do {
      if ((dir.Attr & faDirectory) && dir.Name != "." && dir.Name != "..")
        ZpFindFiles(folder + dir.Name + '/' + filePart, searchAttr, files, true);
    } while (FindNext(dir) == 0);
  }
  FindClose(dir);
}

namespace {

// "*" tries the shortest run first; iterative with one backtrack point, so no blow-up on long masks.
bool MatchPart(std::string_view name, std::string_view mask) {
  // starM and starN record the last "*" and the name position it began at. On a mismatch the star
  // takes one more character: "abc" against "a*c" backtracks once and matches.
  std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool ZpMatchWildcard(const AnsiString& name, const AnsiString& mask) {
  // Both sides are uppercased, which makes the match case-insensitive.
  AnsiString n = AnsiUpperCase(ZpForwardSlashes(name));
  AnsiString k = AnsiUpperCase(ZpForwardSlashes(mask));
  std::size_t ms = k.rfind('/');
  std::size_t ns = n.rfind('/');
  AnsiString maskFile = ms == AnsiString::npos ? k : k.substr(ms + 1);
  AnsiString nameFile = ns == AnsiString::npos ? n : n.substr(ns + 1);
  // A mask without a folder matches by file part alone, whatever folder the name has. In the
  // folder part, "*" may run across slashes.
  if (ms != AnsiString::npos) {
    AnsiString maskDir = k.substr(0, ms);
    AnsiString nameDir = ns == AnsiString::npos ? AnsiString() : n.substr(0, ns);
    if (!MatchPart(nameDir, maskDir)) return false;
  }
  // "*.*" also accepts names that have no dot.
  if (maskFile == "*.*" || maskFile == "*") return true;
  return MatchPart(nameFile, maskFile);
}

bool ZpDriveIsRemovable(const AnsiString& path) {
  AnsiString drive, folder, name;
  ZpParsePath(ExpandFileName(path), drive, folder, name);
  // A path with no drive is looked up as "/".
  return GetDriveType(drive.empty() ? AnsiString("/") : drive) == DRIVE_REMOVABLE;
}

int64_t ZpDiskFree(const AnsiString& path) {
  int64_t free = DiskFree(path);
  // 2 << 30 is 2147483648.
  if (free < 0 || free >= (int64_t(2) << 30)) return 0;
  return free;
}

int ZpSetVolumeLabel(const AnsiString&, const AnsiString&) {
  // Volumes carry no labels here; there is nothing to fail.
  return 0;
}

void ZpTruncateFile(TFileStream& stream, int64_t position) { stream.SetSize(position); }

AnsiString ZpTempFileName(const AnsiString& folder) {
  // The given folder is used only if it exists and has no wildcards, since ZpDirectoryExists
  // rejects names with wildcards.
  AnsiString dir = (!folder.empty() && ZpDirectoryExists(folder)) ? folder : GetTempPath();
  return GetTempFileName(dir, "VMS");
}
