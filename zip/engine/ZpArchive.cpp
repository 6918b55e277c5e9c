/*
 * Keeps an archive's items in a list hashed by name, marks each item with a pending action, and
 * leaves the format work (loading, saving, extracting, testing) to a subclass's virtual methods.
 * The marking calls (Add, DeleteAt, Freshen, Replace, Move) only set an action and the dirty flag.
 * Save carries the marks out, and runs at once when AutoSave is on. Archive work runs between Busy
 * and NotBusy, and Save does nothing unless the status is asIdle, so a pending action is saved
 * before its item is freshened or extracted. Extraction runs nest through a counter, and only the
 * end of the outermost run flushes file systems and forgets the folders it tracked.
 */
#include "zip/engine/ZpArchive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/WholeFiles.h"
#include "zip/engine/ZpStringResource.h"

namespace {

// Formats the moment for log lines as month/day/year, then the hour unpadded and the minutes and
// seconds padded to two digits.
AnsiString NowText() {
  int y, mo, d, h, mi, s, ms;
  TDateTime now = Now();
  DecodeDate(now, y, mo, d);
  DecodeTime(now, h, mi, s, ms);
  return Format("%d/%d/%d %d:%.2d:%.2d", {mo, d, y, h, mi, s});
}

// Restores the current folder on every way out of a search.
class TCurrentDirGuard {
public:
  // An empty dir leaves the current folder as it is, but the destructor still sets the saved
  // folder back.
  explicit TCurrentDirGuard(const AnsiString& dir) : FSaved(GetCurrentDir()) {
    if (!dir.empty()) SetCurrentDir(dir);
  }
  ~TCurrentDirGuard() { SetCurrentDir(FSaved); }

private:
  AnsiString FSaved;
};

// Leaves a state on every way out: the busy state, an extraction run.
class TBusyGuard {
public:
  // If enter throws, the guard is never built and leave does not run.
  TBusyGuard(std::function<void()> enter, std::function<void()> leave) : FLeave(std::move(leave)) { enter(); }
  ~TBusyGuard() { FLeave(); }

private:
  std::function<void()> FLeave;
};

}  // namespace

// Either separator counts, so "docs/" and "docs\" are both folder entries; an empty name is not.
bool TZpArchiveItem::IsDirectory() const {
  AnsiString n = FileName();
  return !n.empty() && (n.back() == '/' || n.back() == '\\');
}

// Hashes the upper-cased name: each byte is shifted in four bits, and the top nibble is folded
// back into the low bits. Names that differ only in case therefore share a bucket, which
// FindFirst's case-blind compare needs. Example: "ab" becomes "AB", h = (0x41 << 4) + 0x42 = 1106,
// and 1106 % 1021 gives bucket 85.
unsigned TZpArchiveList::Bucket(const AnsiString& name) {
  uint32_t h = 0;
  for (unsigned char c : AnsiUpperCase(name)) {
    h = (h << 4) + c;
    uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h % BucketCount;
}

// The sequence grows with each add and is not reset even by Clear, so the vector stays sorted by
// it for IndexOf. The new item is last, so its index is Count() - 1.
int TZpArchiveList::Add(std::unique_ptr<TZpArchiveItem> item) {
  item->FSequence = FNextSequence++;
  Link(item.get());
  FItems.push_back(std::move(item));
  return Count() - 1;
}

// Pushes the item at the head of its chain and records the bucket, so Unlink can find it after the
// name changes.
void TZpArchiveList::Link(TZpArchiveItem* item) {
  unsigned b = Bucket(item->FileName());
  item->FNextItem = FBuckets[b];
  item->FBucket = int(b);
  FBuckets[b] = item;
}

// Walks pointers to the links so the item can be cut out wherever it sits; an item whose FBucket
// is -1 is not linked and is left alone.
void TZpArchiveList::Unlink(TZpArchiveItem* item) {
  if (item->FBucket < 0) return;
  for (TZpArchiveItem** p = &FBuckets[std::size_t(item->FBucket)]; *p; p = &(*p)->FNextItem) {
    if (*p == item) {
      *p = item->FNextItem;
      break;
    }
  }
  item->FNextItem = nullptr;
  item->FBucket = -1;
}

// Unlinks from the bucket recorded at link time, then links under the bucket of the current name.
void TZpArchiveList::Relink(TZpArchiveItem* item) {
  Unlink(item);
  Link(item);
}

// Unlinking comes before the erase, which destroys the item; otherwise its chain would keep a
// dangling pointer. The remaining items stay in sequence order.
void TZpArchiveList::Delete(int index) {
  TZpArchiveItem* item = Items(index);
  Unlink(item);
  FItems.erase(FItems.begin() + index);
}

void TZpArchiveList::Clear() {
  FItems.clear();
  std::fill(FBuckets.begin(), FBuckets.end(), nullptr);
}

// Binary search by sequence; returns -1 when the item found at that place is a different one, such
// as when the given item was already deleted.
int TZpArchiveList::IndexOf(const TZpArchiveItem* item) const {
  // Items stay in the order they were added, so their sequence numbers ascend.
  auto at = std::lower_bound(FItems.begin(), FItems.end(), item->FSequence,
                             [](const std::unique_ptr<TZpArchiveItem>& i, uint64_t seq) { return i->FSequence < seq; });
  return at != FItems.end() && at->get() == item ? int(at - FItems.begin()) : -1;
}

// Chains are not in sequence order, because Relink puts a renamed item at the head, so the
// earliest match is picked by comparing sequences. Example: "a.txt" added as sequence 3 and
// "A.TXT" added as 7 both match "A.txt", and the result is the index of sequence 3.
int TZpArchiveList::FindFirst(const AnsiString& name, bool activeOnly, const TZpArchiveItem* except) const {
  const TZpArchiveItem* first = nullptr;
  for (const TZpArchiveItem* p = FBuckets[Bucket(name)]; p; p = p->FNextItem) {
    if (p == except || (activeOnly && p->Action() == aaDelete)) continue;
    if (first && p->FSequence > first->FSequence) continue;
    if (AnsiCompareText(p->FileName(), name) == 0) first = p;
  }
  return first ? IndexOf(first) : -1;
}

int TZpArchiveList::Find(const AnsiString& name) const { return FindFirst(name, false, nullptr); }

int TZpArchiveList::FindActive(const AnsiString& name, const TZpArchiveItem* except) const {
  return FindFirst(name, true, except);
}

// The base folder starts as the program's own folder; if the stream cannot be opened, the
// constructor fails.
TZpArchive::TZpArchive(const AnsiString& fileName, uint32_t mode) : FArchiveName(fileName) {
  FStream = std::make_unique<TFileStream>(fileName, mode);
  FBaseDirectory = ExcludeTrailingPathDelimiter(ExtractFilePath(ParamStr(0)));
  FStatus = asIdle;
}

TZpArchive::~TZpArchive() = default;

void TZpArchive::CheckValid() const {
  if (FStatus == asInvalid) throw EZpNoArchive();
}

void TZpArchive::Busy() {
  FPadLock.Lock(true);
  FStatus = asBusy;
}

// Only asBusy goes back to asIdle, so an asInvalid status set while busy, as Load sets on failure,
// outlasts the busy state.
void TZpArchive::NotBusy() {
  if (FStatus == asBusy) FStatus = asIdle;
  FPadLock.Lock(false);
}

void TZpArchive::SetBaseDirectory(const AnsiString& dir) {
  // An empty folder means no base folder at all.
  if (dir.empty()) {
    FBaseDirectory.clear();
    return;
  }
  // A one-character path such as "/" keeps its delimiter, since stripping it would leave nothing.
  AnsiString d = dir.size() > 1 ? ExcludeTrailingPathDelimiter(dir) : dir;
  // When the folder is missing, the old base folder is kept.
  if (!DirectoryExists(d)) throw EZpNoSuchDirectory();
  FBaseDirectory = d;
}

// Any earlier log stream is closed first. With logging on but no log file name, the flag is set
// and nothing is written. An engine exception passes through unchanged; any other becomes
// EZpBadStream with the stream dropped, while FLogging stays true.
void TZpArchive::SetLogging(bool on) {
  FLogging = on;
  FLogStream.reset();
  if (!on || FLogFile.empty()) return;
  try {
    FLogStream = std::make_unique<TFileStream>(FLogFile, fmCreate);
    WriteLogLine(FArchiveName + ZpStringById(ZpText::LogLogging) + NowText());
  } catch (const EZpException&) {
    throw;
  } catch (const std::exception&) {
    FLogStream.reset();
    throw EZpBadStream();
  }
}

// Does nothing while no log stream is open; each line ends in CR LF.
void TZpArchive::WriteLogLine(const AnsiString& line) {
  if (!FLogStream) return;
  AnsiString s = line + "\r\n";
  FLogStream->WriteBuffer(s.data(), int64_t(s.size()));
}

void TZpArchive::DoProcessItemFailure(TZpArchiveItem* item, TZpProcessType type, TZpErrorClass cls, int code) {
  if (OnProcessItemFailure) OnProcessItemFailure(*this, item, type, cls, code);
}

// abort is cleared before the handler runs, so without a handler the operation never stops.
void TZpArchive::DoArchiveProgress(uint8_t progress, bool& abort) {
  abort = false;
  if (OnArchiveProgress) OnArchiveProgress(*this, progress, abort);
}

void TZpArchive::DoArchiveItemProgress(TZpArchiveItem* item, uint8_t progress, bool& abort) {
  abort = false;
  if (OnArchiveItemProgress) OnArchiveItemProgress(*this, item, progress, abort);
}

// Logs only confirmed operations, and only while logging is on with a stream open. words is
// indexed by the process type, whose values ptAdd to ptReplace follow the order of its entries.
bool TZpArchive::DoConfirmProcessItem(TZpArchiveItem* item, TZpProcessType type) {
  bool confirm = true;
  if (OnConfirmProcessItem) OnConfirmProcessItem(*this, item, type, confirm);
  if (confirm && FLogging && FLogStream) {
    static const int words[] = {ZpText::LogAdded, ZpText::LogDeleted, ZpText::LogExtracted,
                                ZpText::LogFreshened, ZpText::LogMoved, ZpText::LogReplaced};
    WriteLogLine((item ? item->FileName() : AnsiString()) + ZpStringById(words[type]) + NowText());
  }
  return confirm;
}

bool TZpArchive::DoConfirmOverwrite(AnsiString& name) {
  bool confirm = true;
  if (OnConfirmOverwrite) OnConfirmOverwrite(name, confirm);
  return confirm;
}

// Keeps the name as given; Move passes every new name through this virtual.
AnsiString TZpArchive::MakeStoredName(const AnsiString& fileName) const { return fileName; }

// When an active item of the same name exists, the new item is dropped on return. soFreshen wins
// over soReplace and freshens the existing item, soReplace replaces it, and with neither option
// the clash goes to OnProcessItemFailure. An item that is declined is dropped too.
void TZpArchive::Add(std::unique_ptr<TZpArchiveItem> item) {
  CheckValid();
  if (int at = FItemList.FindActive(item->FileName()); at >= 0) {
    if (FStoreOptions & soFreshen) {
      Freshen(Items(at));
    } else if (FStoreOptions & soReplace) {
      Replace(Items(at));
    } else {
      DoProcessItemFailure(item.get(), ptAdd, ecZpEngineError, ZpText::DuplicateName);
    }
    return;
  }
  if (!DoConfirmProcessItem(item.get(), ptAdd)) return;
  item->SetAction(aaAdd);
  FItemList.Add(std::move(item));
  FIsDirty = true;
  if (FAutoSave) Save();
}

void TZpArchive::AddOneFile(const AnsiString& fileName) {
  // The archive never adds its own file; the two names are compared after expansion.
  if (ExpandFileName(fileName) == ExpandFileName(FArchiveName)) return;
  Add(NewItem(fileName));
}

void TZpArchive::AddFiles(const AnsiString& mask, int searchAttr) { AddFilesEx(mask, "", searchAttr); }

void TZpArchive::AddFilesEx(const AnsiString& mask, const AnsiString& exclusionMask, int searchAttr) {
  CheckValid();
  TStringList files;
  // Unless ZpPathType reports 2, the search runs with the base folder as the current folder, and
  // the guard restores the old folder before any file is added. Directories are masked out of
  // searchAttr, so only files are found.
  bool relative = ZpPathType(mask) != 2;
  {
    TCurrentDirGuard guard(relative ? FBaseDirectory : AnsiString());
    if (!ZpHasWildcards(mask)) {
      if (FileExists(mask)) files.Add(mask);
    } else {
      ZpFindFiles(mask, searchAttr & ~faDirectory, files, (FStoreOptions & soRecurse) != 0);
    }
  }
  for (int i = 0; i < files.Count(); ++i) {
    AnsiString f = files[i];
    // The exclusion mask is matched against each path exactly as the search returned it.
    if (!exclusionMask.empty() && ZpMatchWildcard(f, exclusionMask)) continue;
    AnsiString full = relative && !FBaseDirectory.empty() ? ZpAddTrailingDelimiter(FBaseDirectory) + f : f;
    AddOneFile(relative ? f : full);
  }
}

// The item stays in the list marked aaDelete, so indexes keep their meaning; FindActive ignores it
// from then on.
void TZpArchive::DeleteAt(int index) {
  CheckValid();
  TZpArchiveItem* item = Items(index);
  if (!DoConfirmProcessItem(item, ptDelete)) return;
  item->SetAction(aaDelete);
  FIsDirty = true;
  if (FAutoSave) Save();
}

void TZpArchive::DeleteFiles(const AnsiString& mask) {
  CheckValid();
  for (int i = Count() - 1; i >= 0; --i)
    if (MatchItem(Items(i), mask)) DeleteAt(i);
}

// With soRecurse and a stored name holding no '/', the file is looked for under the base folder,
// or "." when there is none. The first file found wins; if none is found, the item's current disk
// name stays. Otherwise the stored name gets forward slashes and is put under the base folder:
// "sub\a.txt" with base "/data" gives "/data/sub/a.txt".
AnsiString TZpArchive::ItemDiskFileName(TZpArchiveItem* item) const {
  AnsiString stored = ZpForwardSlashes(item->FileName());
  if ((FStoreOptions & soRecurse) && stored.find('/') == AnsiString::npos) {
    TStringList found;
    AnsiString root = FBaseDirectory.empty() ? AnsiString(".") : FBaseDirectory;
    ZpFindFiles(ZpAddTrailingDelimiter(root) + stored, faAnyFile & ~faDirectory, found, true);
    if (found.Count() == 0) return item->DiskFileName();
    return found[0];
  }
  if (FBaseDirectory.empty()) return stored;
  return ZpAddTrailingDelimiter(FBaseDirectory) + stored;
}

void TZpArchive::FreshenAt(int index) { Freshen(Items(index)); }

void TZpArchive::Freshen(TZpArchiveItem* item) {
  CheckValid();
  // The save runs here, while the archive is still idle.
  if (item->Action() != aaUnchanged) Save();
  bool newer = false;
  {
    TBusyGuard busy([this] { Busy(); }, [this] { NotBusy(); });
    try {
      item->SetDiskFileName(ItemDiskFileName(item));
      int32_t age = FileAge(item->DiskFileName());
      if (age == -1) throw EZpFileNotFound();
      // FileAge packs the date in the high 16 bits and the time in the low 16, matching how the
      // item stores them. Any difference counts, not only a later file. Example: age 0x5A216C35
      // gives date 0x5A21 and time 0x6C35.
      newer = uint16_t(age >> 16) != item->LastModFileDate() || uint16_t(age & 0xFFFF) != item->LastModFileTime();
    } catch (...) {
      TZpErrorClass cls;
      int code;
      ZpConvertCurrentException(cls, code);
      DoProcessItemFailure(item, ptFreshen, cls, code);
      newer = false;
    }
  }
  // Confirming and marking wait until the busy guard has ended, so the Save that AutoSave triggers
  // finds the archive idle and runs.
  if (newer && DoConfirmProcessItem(item, ptFreshen)) {
    item->SetAction(aaFreshen);
    FIsDirty = true;
    if (FAutoSave) Save();
  }
}

void TZpArchive::FreshenFiles(const AnsiString& mask) { FreshenFilesEx(mask, ""); }

// Walks from the last index down and freshens each item that matches mask but not exclusionMask.
void TZpArchive::FreshenFilesEx(const AnsiString& mask, const AnsiString& exclusionMask) {
  CheckValid();
  for (int i = Count() - 1; i >= 0; --i) {
    TZpArchiveItem* item = Items(i);
    if (MatchItem(item, mask) && (exclusionMask.empty() || !MatchItem(item, exclusionMask))) Freshen(item);
  }
}

void TZpArchive::Replace(TZpArchiveItem* item) {
  CheckValid();
  if (!DoConfirmProcessItem(item, ptReplace)) return;
  item->SetDiskFileName(ItemDiskFileName(item));
  item->SetAction(aaReplace);
  FIsDirty = true;
  if (FAutoSave) Save();
}

void TZpArchive::ReplaceAt(int index) { Replace(Items(index)); }

// The duplicate check leaves out the item itself, so moving an item to its own name in a different
// case is allowed.
void TZpArchive::Move(TZpArchiveItem* item, const AnsiString& newStoredName) {
  CheckValid();
  AnsiString stored = MakeStoredName(newStoredName);
  if (FItemList.FindActive(stored, item) >= 0) {
    DoProcessItemFailure(item, ptMove, ecZpEngineError, ZpText::DuplicateName);
    return;
  }
  if (!DoConfirmProcessItem(item, ptMove)) return;
  item->SetFileName(stored);
  // The bucket follows the name, so without Relink a search under the new name would miss the
  // item.
  FItemList.Relink(item);
  item->SetAction(aaMove);
  FIsDirty = true;
  if (FAutoSave) Save();
}

void TZpArchive::ExtractAt(int index, const AnsiString& newName) {
  CheckValid();
  TZpArchiveItem* item = Items(index);
  // Saving must come before the busy guard, since Save returns at once while busy.
  if (item->Action() != aaUnchanged) Save();
  // Guards end in reverse order, so the extraction run ends, and flushes when it is the outermost,
  // before the busy state is left.
  TBusyGuard busy([this] { Busy(); }, [this] { NotBusy(); });
  if (!DoConfirmProcessItem(item, ptExtract)) return;
  // An empty newName extracts under the stored name.
  AnsiString name = newName.empty() ? item->FileName() : newName;
  FCurrentItem = item;
  TBusyGuard run([this] { ++FExtractRuns; }, [this] { EndExtractRun(); });
  // Any exception from the extraction is reported to OnProcessItemFailure and not rethrown.
  try {
    ExtractItemToFile(item, name);
  } catch (...) {
    TZpErrorClass cls;
    int code;
    ZpConvertCurrentException(cls, code);
    DoProcessItemFailure(item, ptExtract, cls, code);
  }
}

// Failures are reported with type ptExtract, since there is no test process type.
void TZpArchive::TestItemAt(int index) {
  CheckValid();
  TZpArchiveItem* item = Items(index);
  TBusyGuard busy([this] { Busy(); }, [this] { NotBusy(); });
  FCurrentItem = item;
  try {
    TestItem(item);
  } catch (...) {
    TZpErrorClass cls;
    int code;
    ZpConvertCurrentException(cls, code);
    DoProcessItemFailure(item, ptExtract, cls, code);
  }
}

void TZpArchive::ExtractFiles(const AnsiString& mask) { ExtractFilesEx(mask, ""); }

// The outer run makes each ExtractAt a nested run, so folders are flushed once for the whole set.
// Progress is reported after every item, matched or not, against the count taken at the start. The
// abort flag from the final 100 report is ignored.
void TZpArchive::ExtractFilesEx(const AnsiString& mask, const AnsiString& exclusionMask) {
  CheckValid();
  TBusyGuard run([this] { ++FExtractRuns; }, [this] { EndExtractRun(); });
  int total = Count();
  for (int i = 0; i < Count(); ++i) {
    TZpArchiveItem* item = Items(i);
    if (MatchItem(item, mask) && (exclusionMask.empty() || !MatchItem(item, exclusionMask))) ExtractAt(i, "");
    bool abort = false;
    DoArchiveProgress(ZpPercentage(i + 1, total), abort);
    if (abort) throw EZpUserAbort();
  }
  bool abort = false;
  DoArchiveProgress(100, abort);
}

// Outside an extraction run the file system is flushed at once; inside one, the folder is kept
// once in the set for EndExtractRun.
void TZpArchive::SyncFolderLater(const AnsiString& folder) {
  if (FExtractRuns > 0) FFoldersToSync.insert(folder);
  else SyncFileSystem(folder);
}

namespace {

// Folders an extraction keeps the names of, and of those, the ones it keeps a handle open on;
// past that, the others are asked file by file, or go by their paths.
constexpr std::size_t FollowedFolderLimit = 4096;
constexpr std::size_t FolderHandleLimit = 64;

// Whether the folder open in fd holds nothing.
bool FolderIsEmpty(int fd) {
  // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is used
  // and fd stays open. A folder that cannot be read counts as not empty, which keeps it from being
  // known.
  const int own = ::dup(fd);
  DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
  if (!dir) {
    if (own >= 0) ::close(own);
    return false;
  }
  bool empty = true;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  return empty;
}

}  // namespace

// Outside a run the result is false. Each folder is examined once, on its first ask. If it is
// found empty, every name counts as absent until NoteWritten records it. Example: "out" empty at
// first ask gives true for "a"; after NoteWritten("out", "a"), it gives false for "a" and true for
// "b". Names compare exactly, case included.
bool TZpArchive::KnownAbsent(const AnsiString& folder, const AnsiString& name, int* handle) {
  *handle = -1;
  if (FExtractRuns <= 0) return false;
  auto it = FFolderNames.find(folder);
  if (it == FFolderNames.end()) {
    // Once 4096 folders are recorded, new ones are not recorded and get false.
    if (FFolderNames.size() >= FollowedFolderLimit) return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder not there yet is looked at again once it is made.
    if (fd < 0) return false;
    TFolderNames names;
    names.Known = FolderIsEmpty(fd);
    // The handle is kept only for an empty folder while fewer than 64 folders of any kind are
    // recorded; past that, a known folder returns true with *handle -1.
    if (names.Known && FFolderNames.size() < FolderHandleLimit) names.Handle = fd;
    else ::close(fd);
    it = FFolderNames.emplace(folder, std::move(names)).first;
  }
  if (!it->second.Known || it->second.Names.count(name) != 0) return false;
  *handle = it->second.Handle;
  return true;
}

// Names are kept only for known-empty folders, because KnownAbsent answers false for any other
// folder.
void TZpArchive::NoteWritten(const AnsiString& folder, const AnsiString& name) {
  auto it = FFolderNames.find(folder);
  if (it != FFolderNames.end() && it->second.Known) it->second.Names.insert(name);
}

// Only the end of the outermost run does this work.
void TZpArchive::EndExtractRun() {
  if (--FExtractRuns > 0) return;
  // One flush per file system makes the data and the names of every file durable together.
  std::set<dev_t> synced;
  for (const AnsiString& folder : FFoldersToSync) {
    struct stat st{};
    // Folders that stat cannot reach are skipped, and a folder on an already flushed device is not
    // flushed again.
    if (::stat(folder.c_str(), &st) == 0 && synced.insert(st.st_dev).second) SyncFileSystem(folder);
  }
  FFoldersToSync.clear();
  for (auto& [folder, names] : FFolderNames)
    if (names.Handle >= 0) ::close(names.Handle);
  // Clearing the map makes the next run examine every folder afresh.
  FFolderNames.clear();
}

// The mask loses any drive part, and both mask and name get forward slashes before matching.
bool TZpArchive::MatchItem(TZpArchiveItem* item, const AnsiString& mask) const {
  AnsiString m = ZpStripDrive(ZpForwardSlashes(mask));
  return ZpMatchWildcard(ZpForwardSlashes(item->FileName()), m);
}

// If LoadArchive fails, the archive stays asInvalid: NotBusy keeps that status, and CheckValid
// then throws EZpNoArchive on every call. On success the status is set to asBusy again, whatever
// LoadArchive left, so the guard returns it to asIdle. OnLoad runs while still busy, so a Save
// called from it does nothing.
void TZpArchive::Load() {
  CheckValid();
  TBusyGuard busy([this] { Busy(); }, [this] { NotBusy(); });
  try {
    LoadArchive();
  } catch (...) {
    FStatus = asInvalid;
    throw;
  }
  FStatus = asBusy;
  FIsDirty = false;
  if (OnLoad) OnLoad(*this);
}

// Runs only when idle, and skips a clean archive unless it has no items. A declined OnConfirmSave
// leaves the archive dirty; OnSave runs while the archive is still busy.
void TZpArchive::Save() {
  CheckValid();
  if (FStatus != asIdle) return;
  if (!FIsDirty && Count() != 0) return;
  TBusyGuard busy([this] { Busy(); }, [this] { NotBusy(); });
  bool confirm = true;
  if (OnConfirmSave) OnConfirmSave(*this, confirm);
  if (!confirm) return;
  SaveArchive();
  FIsDirty = false;
  if (OnSave) OnSave(*this);
}
