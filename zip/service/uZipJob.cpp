/*
 * Runs one zip or unzip job through a TZpZipKit, which the constructor sets up and WireKit hooks
 * to callbacks that report status, confirm every item and record failures. Run picks RunUnzip or
 * RunZip from IsUnzip. Unzipping checks and opens the archive, then extracts by masks through
 * ExtractCounted, which lists every file written. Any failed item deletes all of them. Zipping
 * builds a new archive under a temporary name, adds the job files and an optional error log,
 * saves, and then commits the temporary file; items the size cap left out are listed in
 * NextVolumeFiles.
 */
#include "zip/service/uZipJob.h"

#include <exception>

#include "framework/base/uFileUtils.h"
#include "framework/base/uMessageDialog.h"
#include "framework/base/uStringUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Resources.h"
#include "platform/rtl/WholeFiles.h"
#include "platform/classlib/Forms.h"
#include "zip/engine/ZpUnzipItem.h"
#include "zip/engine/ZpUtils.h"

namespace {

constexpr const char* kCompletedAdding = "Completed Adding Files";
constexpr const char* kCompleted = "Completed";
constexpr const char* kLogHeader = "List of files that were unable to be zipped in %s:";
constexpr const char* kLogLine = "Zip error adding: %s class=%s code=%d";
constexpr std::size_t kPasswordLength = 255;
// Width to which NextZipVolumeName pads the volume number with zeros.
constexpr int kVolumeDigits = 3;

// Lets the application handle pending messages, so the status text shows during long kit calls.
void LetMessagesRun() { Application().ProcessMessages(); }

AnsiString Formatted(const AnsiString& fmt, std::initializer_list<TVarRec> args) {
  AnsiString text;
  SafeFormat(text, fmt, args);
  return text;
}

void Warn(int id, const AnsiString& name) {
  ShowMessageDialog(Formatted(LoadResString(id), {name}), TMsgDlgType::mtWarning, mbOKOnly);
}

// The actions that bring new file data into the archive; only those items are listed for a next
// volume when the size cap is hit.
bool NeedsData(TZpArchiveAction a) { return a == aaAdd || a == aaFreshen || a == aaReplace || a == aaStreamAdd; }

}  // namespace

// Unknown classes give an empty name.
AnsiString ZipErrorClassName(int ErrorClass) {
  switch (ErrorClass) {
    case ecZpEngineError: return "Zip Engine Error";
    case ecZpInOutError: return "In/Out Error";
    case ecZpFilerError: return "Filer Error";
    case ecZpFileCreateError: return "File Create Error";
    case ecZpFileOpenError: return "File Open Error";
    case ecZpOtherError: return "Other Error";
    default: return "";
  }
}

// For a base name "Data_007" in a folder: base[4] is '_', the digits "007" become 8, padded to
// "008", giving the folder plus "Data_008.ZIP". A name without an underscore and three digits at
// its end returns false and leaves NextName untouched. "_999" gives four digits.
bool NextZipVolumeName(const AnsiString& ZipName, AnsiString& NextName) {
  const AnsiString base = ExtractBaseName(ZipName);
  const std::size_t n = base.size();
  if (n <= 3 || base[n - 4] != '_') return false;
  const AnsiString digits = base.substr(n - 3);
  if (!IsAllDigits(digits)) return false;
  AnsiString number = std::to_string(std::stoi(digits) + 1);
  while (number.size() < std::size_t(kVolumeDigits)) number.insert(0, "0");
  NextName = EnsureTrailingBackslash(ExtractFolderPart(ZipName)) + base.substr(0, n - 3) + number + ".ZIP";
  return true;
}

// Not-found and read errors return false, with a warning only when ShowMessages is set; any other
// exception reaches the caller.
bool OpenZipFile(TZpZipKit& Kit, const AnsiString& ZipName, bool ShowMessages, const AnsiString& Password) {
  try {
    Kit.SetPassword(Password);
    Kit.SetFileName(ZipName);
    // A read-only kit makes nothing for a missing name: as good as an empty archive.
    if (!Kit.IsOpen()) throw EZpFileNotFound();
  } catch (const EZpFileNotFound&) {
    if (ShowMessages) Warn(ZipServiceText::ZipIsEmpty, ZipName);
    return false;
  } catch (const EReadError&) {
    if (ShowMessages) Warn(ZipServiceText::CorruptedZip, ZipName);
    return false;
  } catch (const EZpReadError&) {
    if (ShowMessages) Warn(ZipServiceText::CorruptedZip, ZipName);
    return false;
  }
  return true;
}

// Uses its own read-only kit, so the caller's kit is not touched; an archive that cannot be opened
// counts as 0.
int ZipItemCount(TComponent* Owner, const AnsiString& ZipName) {
  auto kit = std::make_unique<TZpZipKit>(Owner);
  kit->SetReadOnly(true);
  int count = 0;
  if (OpenZipFile(*kit, ZipName, false, "")) count = kit->Count();
  kit->CloseArchive();
  return count;
}

// With autosave off, nothing is written until RunZip calls SaveArchive. The store options set here
// are reset by RunZip before it adds files.
TZipJob::TZipJob() : FKit(std::make_unique<TZpZipKit>(nullptr)) {
  // Two items differing only in letter case are two files here.
  FWritten.SetCaseSensitive(true);
  FKit->SetAutoSave(false);
  FKit->SetDOSMode(false);
  FKit->SetExtractOptions(0);
  FKit->SetPasswordRetries(2);
  FKit->SetStoreOptions(soStripDrive | soStripPath | soRemoveDots);
  FKit->SetMaxZipFileSizeInMb(ZipMaxSizeInMb);
  WireKit();
}

// A throw escaping a destructor would end the program, so close errors are dropped.
TZipJob::~TZipJob() {
  try {
    FKit->CloseArchive();
  } catch (...) {
  }
}

void TZipJob::WireKit() {
  FKit->OnArchiveItemProgress = [this](TComponent*, TZpArchiveItem* item, uint8_t, bool&) {
    if (item) SetStatus(item->FileName());
    LetMessagesRun();
  };
  FKit->OnSave = [this](TComponent*) {
    SetStatus(kCompleted);
    LetMessagesRun();
  };
  // Existing files are always overwritten.
  FKit->OnConfirmOverwrite = [](AnsiString&, bool& confirm) { confirm = true; };
  // An encrypted item whose password is wrong is not extracted: no second guess is offered.
  FKit->OnNeedPassword = [](TComponent*, AnsiString& password) { password.clear(); };
  // Every item is accepted; the name of the last item confirmed for extraction is kept in
  // FConfirmedItem.
  FKit->OnConfirmProcessItem = [this](TComponent*, TZpArchiveItem* item, TZpProcessType type, bool& confirm) {
    confirm = true;
    if (type == ptExtract && item) FConfirmedItem = item->FileName();
  };
  FKit->OnProcessItemFailure = [this](TComponent*, TZpArchiveItem* item, TZpProcessType type, TZpErrorClass cls,
                                      int code) { ItemFailure(item, type, cls, code); };
}

namespace {

// The message of the exception being handled, where the engine reports a failure from within its
// handler; empty elsewhere.
AnsiString CurrentFailure() {
  // Rethrows the active exception only to read its message; with none active it returns empty at
  // once.
  if (!std::current_exception()) return AnsiString();
  try {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return AnsiString();
}

}  // namespace

void TZipJob::SetStatus(const AnsiString& text) {
  if (OnStatus) OnStatus(text);
}

int TZipJob::Run() { return IsUnzip ? RunUnzip() : RunZip(); }

// An extraction failure keeps the first item's name and message for FailUnzip and adds every
// failed name to FFailed. An add failure of class ecZpFileOpenError with a code above 1 is the
// size cap: the code is the 1-based number of the first item left out, so code 5 lists items from
// index 4 on. Other add failures mark the job failed and go to the log. Other process types are
// ignored.
void TZipJob::ItemFailure(TZpArchiveItem* Item, TZpProcessType ProcessType, TZpErrorClass ErrorClass, int ErrorCode) {
  const AnsiString name = Item ? Item->FileName() : AnsiString();
  if (ProcessType == ptExtract) {
    if (FFirstFailedItem.empty()) {
      FFirstFailedItem = name.empty() ? AnsiString("?") : name;
      FFirstFailure = CurrentFailure();
    }
    FFailed.insert(name);
    return;
  }
  if (ProcessType != ptAdd) return;
  if (ErrorClass == ecZpFileOpenError && ErrorCode > 1) {
    // The size cap: this item and every later one with new data were left out of the save.
    NextVolumeFiles.Clear();
    for (int i = ErrorCode - 1; i < FKit->Count(); ++i) {
      TZpArchiveItem* left = FKit->Items(i);
      if (NeedsData(left->Action())) NextVolumeFiles.Add(left->DiskFileName());
    }
    return;
  }
  FAddFailed = true;
  if (!ErrorLogName.empty()) {
    AppendLogLine(ErrorLogName, Formatted(kLogLine, {name, ZipErrorClassName(ErrorClass), ErrorCode}));
    ErrorsLogged = true;
  }
}

AnsiString TZipJob::TargetFile(const AnsiString& StoredName) const {
  // The stored name goes through ZpSafeExtractName, and its folder part is kept only when
  // RestorePaths is set.
  const AnsiString safe = ZpSafeExtractName(StoredName);
  return EnsureTrailingBackslash(TargetDir) + (RestorePaths ? safe : ExtractFilePart(safe));
}

// The caller passes an upper-case bare name; each item's name is reduced to its upper-case file
// part and compared, one by one.
bool TZipJob::ArchiveHasName(const AnsiString& UpperBareName) const {
  for (int i = 0; i < FKit->Count(); ++i)
    if (UpperCase(ExtractFilePart(ZpForwardSlashes(FKit->Items(i)->FileName()))) == UpperBareName) return true;
  return false;
}

// Wraps the confirm handler for the length of one ExtractByMask to collect the items confirmed,
// and restores it even when extraction throws. It returns how many non-directory items not in
// FFailed were written by this call. Each target is added to FWritten once, with FWrittenSet
// keeping out duplicates across calls.
int TZipJob::ExtractCounted(const AnsiString& Mask) {
  // Items are confirmed in archive order; only those are looked at afterwards.
  std::vector<TZpArchiveItem*> confirmed;
  auto note = FKit->OnConfirmProcessItem;
  FKit->OnConfirmProcessItem = [&](TComponent* s, TZpArchiveItem* item, TZpProcessType type, bool& confirm) {
    // The saved handler runs first, so FConfirmedItem is still set as before.
    note(s, item, type, confirm);
    if (type == ptExtract && item && confirm) confirmed.push_back(item);
  };
  try {
    FKit->ExtractByMask(Mask);
  } catch (...) {
    FKit->OnConfirmProcessItem = note;
    throw;
  }
  FKit->OnConfirmProcessItem = note;
  int written = 0;
  for (TZpArchiveItem* item : confirmed) {
    const AnsiString stored = item->FileName();
    if (item->IsDirectory() || FFailed.count(stored)) continue;
    ++written;
    const AnsiString target = TargetFile(stored);
    if (FWrittenSet.insert(target).second) FWritten.Add(target);
  }
  return written;
}

// Deletes every file this run wrote, so a failed unzip leaves none of its files behind, then shows
// the first failed item and its message. It always returns mrCancel.
int TZipJob::FailUnzip() {
  for (int i = 0; i < FWritten.Count(); ++i) DeleteOneFile(FWritten[i], false);
  FWritten.Clear();
  FWrittenSet.clear();
  AnsiString text = Formatted(LoadResString(ZipServiceText::ItemNotUnzipped), {FFirstFailedItem, ZipName});
  if (!FFirstFailure.empty()) text += "\r" + FFirstFailure;
  ShowMessageDialog(text, TMsgDlgType::mtWarning, mbOKOnly);
  return mrCancel;
}

int TZipJob::RunUnzip() {
  SetStatus(Formatted(LoadResString(ZipServiceText::Unzipping), {ZipName}));
  LetMessagesRun();
  if (!FileExists(ZipName)) {
    Warn(ZipServiceText::NoZipToUnzip, ZipName);
    return mrCancel;
  }
  // The password is cut to 255 characters.
  FKit->SetPassword(Password.substr(0, kPasswordLength));
  FKit->SetBaseDirectory(TargetDir);
  FKit->SetSpanningThreshold(ZipSpanningThreshold);
  // Reading never changes the archive.
  FKit->SetReadOnly(true);
  // An empty archive and one that cannot be read both count 0 here and get the same warning.
  if (ZipItemCount(nullptr, ZipName) == 0) {
    Warn(ZipServiceText::ZipIsEmpty, ZipName);
    return mrCancel;
  }
  if (!OpenZipFile(*FKit, ZipName, true, Password.substr(0, kPasswordLength))) return mrCancel;

  FFailed.clear();
  FFirstFailedItem.clear();
  FFirstFailure.clear();
  FWritten.Clear();
  FWrittenSet.clear();
  if (RestorePaths) FKit->SetExtractOptions(FKit->ExtractOptions() | eoCreateDirs | eoRestorePath);
  // With no job files, everything is extracted. With a Filter, each non-directory item whose
  // target path the filter accepts is extracted by its bare name used as a mask. JobFiles then
  // becomes the list of files written.
  if (JobFiles.Count() == 0) {
    if (Filter) {
      for (int i = 0; i < FKit->Count(); ++i) {
        TZpArchiveItem* item = FKit->Items(i);
        if (item->IsDirectory()) continue;
        const AnsiString bare = ExtractFilePart(ZpForwardSlashes(item->FileName()));
        if (Filter(EnsureTrailingBackslash(TargetDir) + bare)) ExtractCounted(bare);
      }
    } else {
      ExtractCounted("*.*");
    }
    FKit->CloseArchive();
    if (!FFailed.empty()) return FailUnzip();
    JobFiles.Assign(FWritten);
    return mrOk;
  }

  // Only what this run wrote counts; an older file of the same name does not.
  bool allWritten = true;
  // Each job file's bare name is a mask; one that extracts nothing makes the result mrCancel.
  for (int i = 0; i < JobFiles.Count(); ++i)
    if (ExtractCounted(ExtractFilePart(JobFiles[i])) == 0) allWritten = false;
  FKit->CloseArchive();
  if (!FFailed.empty()) return FailUnzip();
  return allWritten ? mrOk : mrCancel;
}

int TZipJob::RunZip() {
  SetStatus(Formatted(LoadResString(ZipServiceText::Zipping), {ZipName}));
  LetMessagesRun();
  // A new archive is built under a temporary name and replaces an old one only when saved whole,
  // so that a full disk or a killed process never leaves a short archive under the real name.
  std::unique_ptr<TTempBeside> temp;
  // When appending, the kit works on ZipName itself.
  if (!Append) {
    if (DirectoryExists(ZipName)) {
      ShowMessageDialog(Formatted(LoadResString(ZipServiceText::CannotDeleteOld), {ZipName}),
                        TMsgDlgType::mtError, mbOKOnly);
      return mrCancel;
    }
    try {
      temp = std::make_unique<TTempBeside>(ZipName);
    } catch (const EInOutError& e) {
      ShowMessageDialog(e.Message(), TMsgDlgType::mtError, mbOKOnly);
      return mrCancel;
    }
  }
  const AnsiString file = temp ? temp->Name() : ZipName;
  // Dots are taken out of stored names so that no item can point outside its folder.
  FKit->SetStoreOptions(soStripDrive | soRemoveDots);
  // A file that exists but yields no items, whether empty or unreadable, is deleted so that the
  // kit starts a new archive in its place.
  if (FileExists(file) && ZipItemCount(nullptr, file) == 0) DeleteOneFile(file, true);
  FKit->SetBaseDirectory(BaseDir);

  // Job files under BaseDir, matched regardless of letter case, lose that prefix: BaseDir
  // "C:\Data\" turns "c:\data\a\b.txt" into "a\b.txt".
  if (!BaseDir.empty()) {
    const AnsiString upperBase = UpperCase(BaseDir);
    for (int i = 0; i < JobFiles.Count(); ++i)
      if (UpperCase(JobFiles[i]).rfind(upperBase, 0) == 0) JobFiles.SetStrings(i, JobFiles[i].substr(BaseDir.size()));
  }

  if (!OpenZipFile(*FKit, file, true, Password.substr(0, kPasswordLength))) return mrCancel;

  TZpStoreOptions options = FKit->StoreOptions();
  if (Recurse) options |= soRecurse;
  // Recurse or KeepPaths keeps folders in stored names; otherwise only the file part is stored.
  if (Recurse || KeepPaths) options &= TZpStoreOptions(~soStripPath);
  else options |= soStripPath;
  if (Freshen) {
    // When freshening, names are looked up from the first job file's folder.
    FKit->SetBaseDirectory(ExtractFolderPart(JobFiles.Count() ? JobFiles[0] : AnsiString()));
    options |= soFreshen;
  } else {
    options &= TZpStoreOptions(~soFreshen);
  }
  if (Replace) options |= soReplace;
  else options &= TZpStoreOptions(~soReplace);
  FKit->SetStoreOptions(options);

  FAddFailed = false;
  NextVolumeFiles.Clear();
  AddedFiles.Clear();
  for (int i = 0; i < JobFiles.Count(); ++i) {
    const AnsiString entry = JobFiles[i];
    const AnsiString bare = ExtractFilePart(entry);
    // Wildcard entries go straight to the kit as masks, and freshening uses only their bare part.
    // They are not added to AddedFiles.
    if (HasWildcards(entry)) {
      if (Freshen) FKit->FreshenByMask(bare);
      else FKit->AddFilesByMask(entry, 0);
      continue;
    }
    // An entry made relative to the base folder is found there.
    const bool relative = !entry.empty() && entry[0] != PathDelim && !BaseDir.empty();
    // A named file found neither as given nor under BaseDir is skipped without being recorded as a
    // failure.
    if (!FileExists(entry) && !(relative && FileExists(EnsureTrailingBackslash(BaseDir) + entry))) continue;
    // A new file is added from where it lies, not from the first file's folder.
    if (Freshen && ArchiveHasName(UpperCase(bare))) FKit->FreshenByMask(bare);
    else FKit->AddFilesByMask(entry, 0);
    AddedFiles.Add(entry);
  }

  if (!ErrorLogName.empty()) {
    // The log goes in last, so it holds the failures of every item before it.
    AppendLogLine(ErrorLogName, Formatted(kLogHeader, {ExtractFilePart(ZipName)}));
    FKit->AddFilesByMask(ErrorLogName, 0);
  }

  SetStatus(kCompletedAdding);
  LetMessagesRun();
  // User aborts reach the caller. Any other exception shows its message and cancels before Commit,
  // so the temporary file never replaces the archive.
  try {
    FKit->SaveArchive();
  } catch (const EZpUserAbort&) {
    throw;
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // The engine's text names the file it could not write and why, not the archive meant.
    ShowMessageDialog(e.Message() + ":\r" + ZipName, TMsgDlgType::mtError, mbOKOnly);
    return mrCancel;
  }
  FKit->CloseArchive();
  // Saved whole: the archive stands even when an item failed, with the log that names it.
  if (temp) {
    try {
      temp->Commit();
    } catch (const EInOutError& e) {
      ShowMessageDialog(e.Message(), TMsgDlgType::mtError, mbOKOnly);
      return mrCancel;
    }
  }
  // The archive is saved even when an item failed, but the job still reports mrCancel.
  return FAddFailed ? mrCancel : mrOk;
}
