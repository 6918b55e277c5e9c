/*
 * Reads and writes dBASE level-3 tables and their DBT or FPT memo files, keeping one TTableShare
 * per table file per process, found by device, inode and process id. Every write this engine makes
 * moves a counter in the header; Sync, readStamp and seenChange compare the header against the
 * share's Known stamp, bump the share's Generation when it differs, and noteForeignChange decides
 * whether the orders can re-key single records or must be built again. Reads go through a
 * per-object read-ahead cache that holds for one generation. Shared writers take the file's lock
 * byte, re-read the header, write, then rewrite the header; an exclusive open maps the header and
 * defers its date and counter until Flush.
 */
#include "platform/engines/xbe/XbeDbf.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

namespace xbe {

namespace {

// The header version bytes readHeader accepts; the last one also makes the memo file an FPT file
// with big-endian words.
constexpr uint8_t kDbfPlain = 0x03;
constexpr uint8_t kDbfWithDbt = 0x83;
constexpr uint8_t kDbfWithFpt = 0xF5;
// Ends the list of field descriptors in the header.
constexpr char kFieldTerminator = 0x0D;
// Written after the last record, and ends each dBASE III memo.
constexpr char kEndOfData = 0x1A;
constexpr int kHeaderPrefix = 32;
constexpr int kFieldDescriptorSize = 32;
// A memo field must be exactly this wide; WriteMemo's references fill it as ten right-aligned
// digits.
constexpr int kMemoRefWidth = 10;
// WriteMemo never hands out a block that would overlap this many leading bytes of the memo file.
constexpr uint32_t kMemoHeaderSize = 512;
constexpr uint32_t kDbtBlockSize = 512;
// The block type word written before each FPT memo, ahead of its length.
constexpr uint32_t kFptTextBlock = 1;
// The header bytes this engine rewrites: update date, record count, and in the bytes that
// dBASE keeps for multi-user work a counter that every write moves on, then the record last
// rewritten in place and the counter that rewrite set.
constexpr int kHeaderWritten = 28;
constexpr int kCounterAt = 16;
constexpr int kRewrittenAt = 20;
constexpr int kRewrittenCounterAt = 24;
// Rewrites by others the orders note one by one before they are built again instead.
constexpr std::size_t kMaxRekey = 4096;
// Lock bytes lie far beyond any data, so locking never stops a reader.
constexpr off_t kOpenLockOffset = 0x7FFFFFFE;
// The open byte and the file byte sit at the top of the range; record n locks byte kRecordLockBase
// + n, so record 5 locks 0x40000005.
constexpr off_t kFileLockOffset = 0x7FFFFFFC;
constexpr off_t kRecordLockBase = 0x40000000;
// The file's own lock is held for a few writes at most; waiting longer means something is wrong.
constexpr auto kFileLockPatience = std::chrono::seconds(10);
// Records read at once by a walk.
constexpr std::size_t kCacheBytes = 64 * 1024;

// Little-endian readers: bytes 0x10 0x02 give 0x0210, which is 528.
uint32_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint32_t Be32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
// Writers for the little- and big-endian 32-bit header and memo words.
void PutLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutBe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}

// Loops until all n bytes are read; an error or end of file (r == 0) gives false, so a short file
// reads as failure and buf may hold part of the data.
bool ReadAt(int fd, void* buf, std::size_t n, off_t at) {
  auto* p = static_cast<char*>(buf);
  while (n) {
    ssize_t r = pread(fd, p, n, at);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
    at += r;
  }
  return true;
}

// Loops until every byte is written; an error or a zero-byte write throws with the errno text.
void WriteAt(int fd, const void* buf, std::size_t n, off_t at) {
  const auto* p = static_cast<const char*>(buf);
  while (n) {
    ssize_t r = pwrite(fd, p, n, at);
    if (r <= 0) throw EDbfError(std::string("Cannot write table data: ") + std::strerror(errno));
    p += r;
    n -= static_cast<std::size_t>(r);
    at += r;
  }
}

// A dot counts only after the last slash: "a/t.dbf" with ".FPT" gives "a/t.FPT", and "d.v2/t"
// gives "d.v2/t.FPT".
std::string ReplaceExtension(const std::string& path, const char* ext) {
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? path.substr(0, dot) : path;
  return base + ext;
}

// Open-file-description locks: they belong to the open table, so closing another copy of the
// same file in this process leaves them alone.
bool OfdLock(int fd, off_t offset, short type) {
  // A one-byte lock that never waits; when someone else holds it, fcntl fails with EAGAIN or
  // EACCES.
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Retries while the byte is busy, pausing from 20 µs and doubling up to 2 ms, until the deadline.
// Any other error returns false at once, and a patience of zero still makes one try.
bool OfdLockWithin(int fd, off_t offset, short type, std::chrono::steady_clock::duration patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  auto pause = std::chrono::microseconds(20);
  for (;;) {
    if (OfdLock(fd, offset, type)) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(2));
  }
}

// The header's update date: the local date, worked out again at most once an hour.
void Today(unsigned char* ymd) {
  // The cached date holds from the start of the hour it was worked out in; a clock past the end of
  // that window or set back before its start has it worked out again.
  static std::time_t from = 0, until = 0;
  static unsigned char date[3];
  std::time_t t = std::time(nullptr);
  if (t < from || t >= until) {
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_year counts years from 1900, so the byte holds 124 for 2024.
    date[0] = static_cast<unsigned char>(tm.tm_year % 256);
    date[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    date[2] = static_cast<unsigned char>(tm.tm_mday);
    from = t - (tm.tm_min * 60 + tm.tm_sec);
    until = std::min<std::time_t>(from + 3600, t + (24 - tm.tm_hour) * 3600 - tm.tm_min * 60 - tm.tm_sec);
  }
  std::memcpy(ymd, date, 3);
}

// The registry behind table sharing: weak references, so a share lasts only while some TDbfFile
// holds it.
std::vector<std::weak_ptr<TTableShare>>& Shares() {
  static std::vector<std::weak_ptr<TTableShare>> shares;
  return shares;
}

}  // namespace

// Any field that differs counts as a change, the date included.
bool TChangeStamp::operator==(const TChangeStamp& o) const {
  return Count == o.Count && Counter == o.Counter && std::memcmp(Date, o.Date, 3) == 0 && Rewritten == o.Rewritten &&
         RewrittenAt == o.RewrittenAt;
}

// Holds the file's lock byte for the lifetime of the object: the constructor waits up to
// kFileLockPatience and throws, the destructor releases it.
class TDbfFile::TFileLock {
public:
  TFileLock(int fd, const std::string& what) : FFd(fd) {
    if (!OfdLockWithin(fd, kFileLockOffset, F_WRLCK, kFileLockPatience))
      throw EDbfError("Cannot lock " + what + ": another user or task holds it");
  }
  ~TFileLock() { OfdLock(FFd, kFileLockOffset, F_UNLCK); }
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

private:
  int FFd;
};

// The exact path wins; otherwise the directory is scanned for a name that differs only in case.
// Only the last component is matched, and the path comes back unchanged when nothing matches.
std::string FindFileAnyCase(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) return path;
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* d = opendir(dir.c_str());
  if (!d) return path;
  std::string found;
  while (dirent* e = readdir(d))
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      // Keeps the directory part as it was given and takes the name as it is spelled on disk.
      found = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + e->d_name;
      break;
    }
  closedir(d);
  return found.empty() ? path : found;
}

// Opens the file, takes the open lock, joins or creates the share, opens the memo, reads the
// header stamp, and maps the header when exclusive. Any failure closes both descriptors before
// rethrowing.
TDbfFile::TDbfFile(const std::string& path, TOpenMode mode) : FMode(mode) {
  std::string found = FindFileAnyCase(path);
  FFd = open(found.c_str(), (mode == TOpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (FFd < 0) throw EDbfError("Table, file or directory does not exist: " + path);
  try {
    // A shared open takes a read lock on the open byte and an exclusive one a write lock, so
    // shared opens coexist and an exclusive open excludes all others; neither waits.
    short type = mode == TOpenMode::Exclusive ? F_WRLCK : F_RDLCK;
    if (!OfdLock(FFd, kOpenLockOffset, type))
      throw EDbfError(mode == TOpenMode::Exclusive ? "Table is open elsewhere and cannot be had exclusively: " + found
                                                   : "Table is in use exclusively by another user or task: " + found);
    struct stat st{};
    fstat(FFd, &st);
    auto& shares = Shares();
    // Expired entries are pruned first; a match needs the same device, inode and process, so a
    // share made before a fork is not reused in the child.
    shares.erase(std::remove_if(shares.begin(), shares.end(), [](const auto& w) { return w.expired(); }), shares.end());
    for (const auto& w : shares)
      if (auto s = w.lock(); s && s->Dev == st.st_dev && s->Ino == st.st_ino && s->Pid == getpid()) FShare = s;
    if (!FShare) {
      FShare = std::make_shared<TTableShare>();
      FShare->Path = found;
      FShare->Dev = st.st_dev;
      FShare->Ino = st.st_ino;
      FShare->Pid = getpid();
      // The structure is read once per share, so later opens in this process reuse its fields and
      // paths.
      readHeader();
      shares.push_back(FShare);
    }
    // Sync runs on every open, even a shared one, so the new object's FHeader and the share's
    // Known stamp are current before any write.
    openMemo();
    Sync();
    // Exclusive writes copy the header's first kHeaderWritten bytes into this mapping; when mmap
    // fails, writeHeader falls back to WriteAt.
    if (mode == TOpenMode::Exclusive) {
      void* map = mmap(nullptr, kHeaderWritten, PROT_READ | PROT_WRITE, MAP_SHARED, FFd, 0);
      if (map != MAP_FAILED) FHeaderMap = static_cast<unsigned char*>(map);
    }
  } catch (...) {
    if (FMemoFd >= 0) close(FMemoFd);
    close(FFd);
    throw;
  }
}

// Writes a header still owed by exclusive writes; a failure here cannot be reported, so it is
// swallowed.
TDbfFile::~TDbfFile() {
  // An owed header is written by the process that owes it, not by a forked copy.
  if (FShare && FShare->Pid == getpid()) try {
      Flush(false);
    } catch (...) {
    }
  if (FHeaderMap) munmap(FHeaderMap, kHeaderWritten);
  if (FMemoFd >= 0) close(FMemoFd);
  close(FFd);  // also drops this open table's locks, and only those
}

void TDbfFile::readHeader() {
  TTableShare& s = *FShare;
  unsigned char h[kHeaderPrefix];
  if (!ReadAt(FFd, h, sizeof h, 0)) throw EDbfError("Not a DBF table: " + s.Path);
  s.Version = h[0];
  if (s.Version != kDbfPlain && s.Version != kDbfWithDbt && s.Version != kDbfWithFpt) {
    if (s.Version == 0x30 || s.Version == 0x31 || s.Version == 0x32)
      throw EDbfError("Table uses binary field encodings, which this engine does not read: " + s.Path);
    throw EDbfError("Not a level-3 DBF table: " + s.Path);
  }
  s.HeaderSize = static_cast<int>(Le16(h + 8));
  s.RecordSize = static_cast<int>(Le16(h + 10));
  // The header must hold the prefix plus the terminator, and a record must hold the deletion flag
  // plus at least one byte.
  if (s.HeaderSize < kHeaderPrefix + 1 || s.RecordSize < 2) throw EDbfError("Damaged DBF header: " + s.Path);
  std::vector<unsigned char> desc(static_cast<std::size_t>(s.HeaderSize - kHeaderPrefix));
  if (!ReadAt(FFd, desc.data(), desc.size(), kHeaderPrefix)) throw EDbfError("Damaged DBF header: " + s.Path);
  // Byte 0 of each record is the deletion flag, which Deleted() reads as '*', so the first field
  // starts at 1.
  int offset = 1;
  bool terminated = false;
  for (std::size_t p = 0; p < desc.size(); p += kFieldDescriptorSize) {
    if (desc[p] == kFieldTerminator) {
      terminated = true;
      break;
    }
    // A partial descriptor at the end stops the scan unterminated, which the check after the loop
    // reports as damage.
    if (p + kFieldDescriptorSize > desc.size()) break;
    TDbfField f;
    const char* name = reinterpret_cast<const char*>(&desc[p]);
    // The name is up to 11 bytes and stops at its first NUL.
    f.Name.assign(name, strnlen(name, 11));
    for (char& c : f.Name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    f.Type = static_cast<char>(std::toupper(desc[p + 11]));
    f.Width = desc[p + 16];
    f.Decimals = desc[p + 17];
    // A width byte of 0x2C with a decimals byte of 0x01 gives a character field 300 wide.
    if (f.Type == 'C') f.Width |= desc[p + 17] << 8, f.Decimals = 0;  // long texts use both bytes
    f.Offset = offset;
    offset += f.Width;
    if (f.Name.empty() || f.Type == 0) throw EDbfError("Damaged DBF header: field " + std::to_string(s.Fields.size() + 1) + " of " + s.Path);
    if (!std::strchr("CNFDLMGPB", f.Type) || (f.IsMemo() && f.Width != kMemoRefWidth))
      throw EDbfError("Table uses binary field encodings, which this engine does not read: " + s.Path);
    s.Fields.push_back(f);
  }
  // The widths plus the flag byte must equal the record size: fields 10 and 8 wide need RecordSize
  // 19.
  if (!terminated || s.Fields.empty() || offset != s.RecordSize) throw EDbfError("Damaged DBF header: " + s.Path);
  // A memo path is set only when some field is a memo, so openMemo does nothing for other tables.
  if (std::any_of(s.Fields.begin(), s.Fields.end(), [](const TDbfField& f) { return f.IsMemo(); })) {
    s.FoxMemo = s.Version == kDbfWithFpt;
    s.MemoPath = FindFileAnyCase(ReplaceExtension(s.Path, s.FoxMemo ? ".FPT" : ".DBT"));
  }
}

void TDbfFile::openMemo() {
  const TTableShare& s = *FShare;
  if (s.MemoPath.empty()) return;
  FMemoFd = open(s.MemoPath.c_str(), (ReadOnly() ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (FMemoFd < 0) throw EDbfError("Memo file is missing: " + s.MemoPath);
  unsigned char h[8];
  if (!ReadAt(FMemoFd, h, sizeof h, 0)) throw EDbfError("Damaged memo file: " + s.MemoPath);
  // A block size of 0 is damage; it is reported when a memo is read or written.
  FMemoBlockSize = s.FoxMemo ? (uint32_t(h[6]) << 8) | h[7] : kDbtBlockSize;
}

// The whole name must match, ignoring case; -1 when no field has that name.
int TDbfFile::FieldIndex(std::string_view name) const {
  const auto& fields = Fields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].Name.size() == name.size() && strncasecmp(fields[i].Name.c_str(), name.data(), name.size()) == 0)
      return static_cast<int>(i);
  return -1;
}

// Throws when the version, header size or record size no longer match the share; otherwise stores
// the header in FHeader, which writeHeader builds on.
TChangeStamp TDbfFile::readStamp(unsigned char* h) const {
  const TTableShare& s = *FShare;
  if (!ReadAt(FFd, h, kHeaderPrefix, 0)) throw EDbfError("Cannot read the header of " + s.Path);
  if (h[0] != s.Version || int(Le16(h + 8)) != s.HeaderSize || int(Le16(h + 10)) != s.RecordSize)
    throw EDbfError("The structure of " + s.Path + " was changed by another program");
  std::memcpy(FHeader, h, kHeaderPrefix);
  FHeaderRead = true;
  TChangeStamp st;
  st.Count = Le32(h + 4);
  st.Counter = Le32(h + kCounterAt);
  std::memcpy(st.Date, h + 1, 3);
  st.Rewritten = Le32(h + kRewrittenAt);
  st.RewrittenAt = Le32(h + kRewrittenCounterAt);
  return st;
}

// Returns false when nothing changed. Otherwise the new stamp becomes Known, the count is clipped
// to what the file holds, and Generation moves on, which stales every cache keyed to it.
bool TDbfFile::seenChange(const TChangeStamp& now) {
  TTableShare& s = *FShare;
  if (now == s.Known) return false;
  TChangeStamp was = s.Known;
  s.Known = now;
  // A short file counts only the records it holds.
  struct stat fs{};
  fstat(FFd, &fs);
  // A 97-byte header with 3 records of 50 bytes plus the end mark is 248 bytes: (248 - 97) / 50
  // gives 3, even when the header says 5.
  uint64_t fit = fs.st_size > s.HeaderSize ? uint64_t(fs.st_size - s.HeaderSize) / uint64_t(s.RecordSize) : 0;
  s.RecordCount = static_cast<uint32_t>(std::min<uint64_t>(now.Count, fit));
  ++s.Generation;
  // A clipped count passes whole = false, which sends the orders to be built again.
  noteForeignChange(was, now, s.RecordCount == now.Count);
  return true;
}

// Every write of this engine moves the counter on by one: an append counts one record more, a
// rewrite in place names its record beside the counter. When the counter moved by the appends
// and at most one rewrite, the orders take in just those records; anything else (another
// program, several rewrites, a table that shrank) has them built again.
void TDbfFile::noteForeignChange(const TChangeStamp& was, const TChangeStamp& now, bool whole) {
  TTableShare& s = *FShare;
  // Nothing to note when the orders are already stale or no index is open.
  if (s.OrdersStale || s.Indexes.empty()) return;
  // Unsigned differences, so a counter that wrapped still gives the right number of moves.
  uint32_t moves = now.Counter - was.Counter;
  uint32_t appends = now.Count - was.Count;
  bool known = whole && now.Count >= was.Count && moves > 0 && s.Rekey.size() < kMaxRekey;
  if (known && moves == appends + 1) {
    // The rewrite's counter must fall in (was.Counter, now.Counter]: with was.Counter 10, two
    // appends and a rewrite, now.Counter is 13 and RewrittenAt must be 11 to 13; 11 - 10 - 1 = 0 <
    // 3, while 10 wraps to UINT32_MAX and fails.
    known = now.RewrittenAt - was.Counter - 1 < moves && now.Rewritten >= 1 && now.Rewritten <= now.Count;
    if (known) s.Rekey.push_back(now.Rewritten);
  } else {
    // No rewrite fits: the counter must have moved by the appends alone.
    known = known && moves == appends;
  }
  if (!known) {
    s.OrdersStale = true;
    s.Rekey.clear();
  }
}

// An exclusive table already read cannot change under it, so no read is made; returns whether a
// change was seen.
bool TDbfFile::Sync() {
  if (Exclusive() && FHeaderRead) return false;
  unsigned char h[kHeaderPrefix];
  return seenChange(readStamp(h));
}

// False for numbers outside the table even when the cache holds them.
bool TDbfFile::Cached(uint32_t recNo) const {
  if (recNo < 1 || recNo > RecordCount()) return false;
  return cacheValid() && recNo >= FCacheFirst && recNo - FCacheFirst < FCacheCount;
}

std::string TDbfFile::ReadRecord(uint32_t recNo) const {
  std::string r;
  ReadRecordInto(recNo, r);
  return r;
}

// A number outside the table gives a blank record. The read-ahead example: with 100-byte records,
// per is 655; cache 1..655 and a read of 656 loads 656..1310 (clipped to the count), while cache
// from 1000 and a read of 999 loads 345..999.
void TDbfFile::ReadRecordInto(uint32_t recNo, std::string& out) const {
  const auto size = std::size_t(RecordSize());
  out.resize(size);
  if (recNo < 1 || recNo > RecordCount()) {
    std::memset(out.data(), ' ', size);
    return;
  }
  if (!Cached(recNo)) {
    // A walk one way or the other reads ahead; a record on its own is read alone.
    auto per = static_cast<uint32_t>(std::max<std::size_t>(1, kCacheBytes / size));
    uint32_t last = RecordCount();
    uint32_t first = recNo, n = 1;
    if (FCacheCount && recNo == FCacheFirst + FCacheCount) n = std::min(per, last - recNo + 1);
    else if (FCacheCount && recNo + 1 == FCacheFirst) first = recNo > per ? recNo - per + 1 : 1, n = recNo - first + 1;
    FCache.resize(std::size_t(n) * size);
    // When the block read fails, for instance on a file shorter than the count, the cache is
    // dropped and just this record is tried again; if that also fails, the record stays blank.
    if (!ReadAt(FFd, FCache.data(), FCache.size(), off_t(FShare->HeaderSize) + off_t(first - 1) * off_t(size))) {
      dropCache();
      std::memset(out.data(), ' ', size);
      if (n > 1) ReadAt(FFd, out.data(), size, off_t(FShare->HeaderSize) + off_t(recNo - 1) * off_t(size));
      return;
    }
    FCacheFirst = first;
    FCacheCount = n;
    FCacheGeneration = FShare->Generation;
  }
  std::memcpy(out.data(), FCache.data() + std::size_t(recNo - FCacheFirst) * size, size);
}

// A cache valid before the write stays valid under the new generation, with the written record
// copied in when it falls inside; a stale one is dropped.
void TDbfFile::cacheWritten(bool wasValid, uint32_t recNo, std::string_view record) {
  if (!wasValid) return dropCache();
  FCacheGeneration = FShare->Generation;
  if (recNo >= FCacheFirst && recNo - FCacheFirst < FCacheCount)
    std::memcpy(FCache.data() + std::size_t(recNo - FCacheFirst) * std::size_t(RecordSize()), record.data(),
                std::size_t(RecordSize()));
}

// Bypasses the cache and clips the count to the table; when the block read fails, the first record
// alone comes back instead.
std::string TDbfFile::ReadRecords(uint32_t first, uint32_t count) const {
  if (first < 1 || first > RecordCount()) return "";
  count = std::min(count, RecordCount() - first + 1);
  std::string r(std::size_t(count) * std::size_t(RecordSize()), ' ');
  if (!ReadAt(FFd, r.data(), r.size(), off_t(FShare->HeaderSize) + off_t(first - 1) * RecordSize()))
    return ReadRecord(first);
  return r;
}

void TDbfFile::WriteRecord(uint32_t recNo, std::string_view record) {
  if (ReadOnly()) throw EDbfError("Table is open read-only: " + Path());
  // Writing a record that another holds for editing would lose that edit.
  bool tookLock = !Exclusive() && !RecordLocked(recNo);
  if (tookLock && !OfdLock(FFd, kRecordLockBase + off_t(recNo), F_WRLCK))
    throw EDbfError("Record " + std::to_string(recNo) + " is locked by another user or task");
  struct TRelease {
    TDbfFile* F;
    uint32_t Rec;
    bool On;
    ~TRelease() {
      if (On) OfdLock(F->FFd, kRecordLockBase + off_t(Rec), F_UNLCK);
    }
  } release{this, recNo, tookLock};
  const auto size = std::size_t(RecordSize());
  // The record is cut or blank-padded to the record size.
  std::string r(record.substr(0, size));
  r.resize(size, ' ');
  // Sets FHeaderOwed, so Flush or the destructor later writes the date and counter.
  if (Exclusive()) {
    // No one else reads this table meanwhile: the header's date and counter wait for the commit.
    if (recNo < 1 || recNo > RecordCount()) throw EDbfError("No record " + std::to_string(recNo) + " to write");
    bool wasValid = cacheValid();
    WriteAt(FFd, r.data(), size, off_t(FShare->HeaderSize) + off_t(recNo - 1) * off_t(size));
    FHeaderOwed = true;
    ++FShare->Generation;
    cacheWritten(wasValid, recNo, r);
    return;
  }
  // Under the file lock the header is read again, so the count is current and the rewrite's
  // counter continues from the latest one.
  TFileLock lock(FFd, Path());
  unsigned char h[kHeaderPrefix];
  seenChange(readStamp(h));
  if (recNo < 1 || recNo > RecordCount()) throw EDbfError("No record " + std::to_string(recNo) + " to write");
  bool wasValid = cacheValid();
  WriteAt(FFd, r.data(), size, off_t(FShare->HeaderSize) + off_t(recNo - 1) * off_t(size));
  // Naming recNo lets other processes' noteForeignChange re-key just this record.
  writeHeader(RecordCount(), recNo);
  ++FShare->Generation;
  cacheWritten(wasValid, recNo, r);
}

uint32_t TDbfFile::AppendRecord(std::string_view record) {
  if (ReadOnly()) throw EDbfError("Table is open read-only: " + Path());
  const auto size = std::size_t(RecordSize());
  // A table held exclusively has no one to take the number from under it.
  std::optional<TFileLock> lock;
  if (!Exclusive()) {
    lock.emplace(FFd, Path());
    unsigned char h[kHeaderPrefix];
    seenChange(readStamp(h));
  }
  bool wasValid = cacheValid();
  // The record and the end mark in one write, then the count that makes it part of the table.
  FScratch.assign(record.substr(0, size));
  FScratch.resize(size, ' ');
  FScratch += kEndOfData;
  // The count read under the lock, so two shared appenders never take the same number.
  uint32_t n = RecordCount() + 1;
  try {
    WriteAt(FFd, FScratch.data(), FScratch.size(), off_t(FShare->HeaderSize) + off_t(n - 1) * off_t(size));
    // A rewritten value of 0 leaves the header's last-rewrite fields as they were.
    writeHeader(n, 0);
  } catch (...) {
    // Cuts the file back to the old count and puts the end mark back.
    undoAppend(n - 1);
    throw;
  }
  // Also true for an exclusive table: the append just wrote the whole header, so nothing is owed.
  FHeaderOwed = false;
  ++FShare->Generation;
  // No record the cache holds changed, and the new one is what a read of it would find: the data
  // set's look at the record it just posted costs no read.
  const char* rec = FScratch.data();
  // The new record extends the cache when it follows on and the cache stays within kCacheBytes;
  // otherwise the cache holds just that record.
  if (wasValid && n == FCacheFirst + FCacheCount && (FCache.size() + size) <= kCacheBytes) {
    FCache.resize(FCache.size() + size);
    std::memcpy(FCache.data() + FCache.size() - size, rec, size);
    ++FCacheCount;
  } else {
    FCache.assign(rec, rec + size);
    FCacheFirst = n;
    FCacheCount = 1;
  }
  FCacheGeneration = FShare->Generation;
  return n;
}

// Leaves count records plus one byte and writes the end mark into it; a failure is ignored.
void TDbfFile::undoAppend(uint32_t count) {
  off_t end = off_t(FShare->HeaderSize) + off_t(count) * off_t(RecordSize());
  if (ftruncate(FFd, end + 1) == 0) (void)!pwrite(FFd, &kEndOfData, 1, end);
}

// Under the file's lock, or with the table held exclusively.
void TDbfFile::writeHeader(uint32_t count, uint32_t rewritten) {
  unsigned char h[kHeaderPrefix];
  std::memcpy(h, FHeader, sizeof h);
  Today(h + 1);
  PutLe32(h + 4, count);
  uint32_t counter = Le32(h + kCounterAt) + 1;
  PutLe32(h + kCounterAt, counter);
  if (rewritten) {
    PutLe32(h + kRewrittenAt, rewritten);
    PutLe32(h + kRewrittenCounterAt, counter);
  }
  // Only the first kHeaderWritten bytes go out, the mapped ones for an exclusive table.
  if (FHeaderMap) std::memcpy(FHeaderMap, h, kHeaderWritten);
  else WriteAt(FFd, h, kHeaderWritten, 0);
  std::memcpy(FHeader, h, sizeof h);
  // What this engine wrote is no news to it.
  TTableShare& s = *FShare;
  s.RecordCount = count;
  s.Known.Count = count;
  s.Known.Counter = counter;
  std::memcpy(s.Known.Date, h + 1, 3);
  s.Known.Rewritten = Le32(h + kRewrittenAt);
  s.Known.RewrittenAt = Le32(h + kRewrittenCounterAt);
}

// Writes an owed header, then, when toDisk, syncs the table and its memo file; read-only tables
// are skipped.
void TDbfFile::Flush(bool toDisk) {
  if (ReadOnly()) return;
  if (FHeaderOwed) {
    writeHeader(RecordCount(), 0);
    FHeaderOwed = false;
  }
  if (!toDisk) return;
  if (fsync(FFd) != 0) throw EDbfError("Cannot write table data to the disk: " + std::string(std::strerror(errno)));
  if (FMemoFd >= 0 && fsync(FMemoFd) != 0)
    throw EDbfError("Cannot write memo data to the disk: " + std::string(std::strerror(errno)));
}

// A blank or all-NUL reference, or block 0, is an empty memo; anything other than digits and
// spaces throws. FPT memos carry a big-endian length after a block type word; DBT memos are read
// in 512-byte pieces up to the first end mark.
std::string TDbfFile::ReadMemo(std::string_view ref) const {
  std::string digits(ref);
  digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
  if (digits.empty() || digits.find_first_not_of('\0') == std::string::npos) return "";
  const std::string& memo = FShare->MemoPath;
  if (FMemoFd < 0) throw EDbfError("Table has no memo file: " + Path());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw EDbfError("Damaged memo reference \"" + std::string(ref) + "\" in " + Path());
  uint64_t block = std::strtoull(digits.c_str(), nullptr, 10);
  if (block == 0) return "";
  if (FMemoBlockSize == 0) throw EDbfError("Damaged memo file (block size 0): " + memo);
  struct stat st{};
  fstat(FMemoFd, &st);
  // Block 3 with 64-byte blocks starts at byte 192.
  uint64_t at = block * FMemoBlockSize;
  if (at < kMemoHeaderSize && !FShare->FoxMemo) throw EDbfError("Memo reference into the memo header: " + memo);
  if (at >= uint64_t(st.st_size)) throw EDbfError("Memo reference past the end of " + memo);
  if (FShare->FoxMemo) {
    unsigned char h[8];
    if (!ReadAt(FMemoFd, h, sizeof h, off_t(at))) throw EDbfError("Truncated memo file: " + memo);
    uint64_t len = Be32(h + 4);
    if (at + 8 + len > uint64_t(st.st_size)) throw EDbfError("Truncated memo file: " + memo);
    std::string data(std::size_t(len), '\0');
    if (!ReadAt(FMemoFd, data.data(), data.size(), off_t(at + 8))) throw EDbfError("Truncated memo file: " + memo);
    return data;
  }
  // dBASE III memos end at the first end-of-file mark.
  std::string data;
  char buf[512];
  while (at < uint64_t(st.st_size)) {
    std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(sizeof buf, uint64_t(st.st_size) - at));
    if (!ReadAt(FMemoFd, buf, n, off_t(at))) break;
    const char* end = static_cast<const char*>(std::memchr(buf, kEndOfData, n));
    data.append(buf, end ? static_cast<std::size_t>(end - buf) : n);
    if (end) return data;
    at += n;
  }
  throw EDbfError("Truncated memo file: " + memo);
}

// Empty data takes no blocks and gives a blank reference. The data is framed (an FPT header, or
// two end marks for DBT), then rounded up to whole blocks: 1000 bytes of DBT text make 1002, so
// two 512-byte blocks of 1024.
std::string TDbfFile::WriteMemo(std::string_view data) {
  if (ReadOnly()) throw EDbfError("Table is open read-only: " + Path());
  const std::string& memo = FShare->MemoPath;
  if (FMemoFd < 0) throw EDbfError("Table has no memo file: " + Path());
  if (data.empty()) return std::string(kMemoRefWidth, ' ');
  if (FMemoBlockSize == 0) throw EDbfError("Damaged memo file (block size 0): " + memo);
  std::string block;
  if (FShare->FoxMemo) {
    unsigned char bh[8];
    PutBe32(bh, kFptTextBlock);
    PutBe32(bh + 4, static_cast<uint32_t>(data.size()));
    block.assign(reinterpret_cast<char*>(bh), 8);
    block += data;
  } else {
    if (data.find(kEndOfData) != std::string_view::npos) throw EDbfError("A dBASE III memo cannot hold the end-of-file mark");
    block = std::string(data) + kEndOfData + kEndOfData;
  }
  uint64_t blocks = (block.size() + FMemoBlockSize - 1) / FMemoBlockSize;
  block.resize(std::size_t(blocks * FMemoBlockSize), '\0');
  // The next free block is read and moved on under the memo file's lock, so two writers never
  // take the same blocks.
  TFileLock lock(FMemoFd, memo);
  unsigned char h[4];
  if (!ReadAt(FMemoFd, h, sizeof h, 0)) throw EDbfError("Damaged memo file: " + memo);
  uint32_t next = FShare->FoxMemo ? Be32(h) : Le32(h);
  // The first block never falls inside the header: 512 / 64 = 8 for 64-byte FPT blocks, 1 for DBT.
  uint64_t first = std::max<uint64_t>(next, (kMemoHeaderSize + FMemoBlockSize - 1) / FMemoBlockSize);
  // The next-free pointer is a 32-bit word, so an allocation past that is refused.
  if (first + blocks > UINT32_MAX) throw EDbfError("Memo file is full: " + memo);
  WriteAt(FMemoFd, block.data(), block.size(), off_t(first * FMemoBlockSize));
  uint32_t newNext = static_cast<uint32_t>(first + blocks);
  if (FShare->FoxMemo) PutBe32(h, newNext);
  else PutLe32(h, newNext);
  WriteAt(FMemoFd, h, sizeof h, 0);
  char ref[16];
  // Ten right-aligned digits, e.g. block 42 gives eight spaces then 42, matching the memo field
  // width.
  std::snprintf(ref, sizeof ref, "%10u", static_cast<uint32_t>(first));
  return ref;
}

// False for a read-only table or a number outside it; true at once when already held, so FLocks
// has no duplicates. A negative timeout is one try.
bool TDbfFile::LockRecord(uint32_t recNo, int timeoutSeconds) {
  if (ReadOnly() || recNo < 1 || recNo > RecordCount()) return false;
  if (RecordLocked(recNo)) return true;
  if (!OfdLockWithin(FFd, kRecordLockBase + off_t(recNo), F_WRLCK, std::chrono::seconds(std::max(0, timeoutSeconds))))
    return false;
  FLocks.push_back(recNo);
  // Whoever held the record may have changed it: the holder reads it afresh.
  dropCache();
  return true;
}

// Does nothing for a record this object does not hold.
void TDbfFile::UnlockRecord(uint32_t recNo) {
  auto it = std::find(FLocks.begin(), FLocks.end(), recNo);
  if (it == FLocks.end()) return;
  FLocks.erase(it);
  OfdLock(FFd, kRecordLockBase + off_t(recNo), F_UNLCK);
}

// Releases each held lock, last first, through UnlockRecord.
void TDbfFile::UnlockAll() {
  while (!FLocks.empty()) UnlockRecord(FLocks.back());
}

// A linear search of this object's own locks; locks held by other opens are not seen here.
bool TDbfFile::RecordLocked(uint32_t recNo) const {
  return std::find(FLocks.begin(), FLocks.end(), recNo) != FLocks.end();
}

}  // namespace xbe
