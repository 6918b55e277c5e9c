// Files written whole or not at all: written under a temporary name in their target folder and
// renamed to their real name once complete, so a full disk or a killed process never leaves a
// part-written file under a good name. The new file keeps the mode (and owner, where permitted) of
// the one it replaces, and a symbolic link is written through to the file it points at.
#pragma once

#include <string_view>

#include "platform/rtl/AnsiString.h"

// A new, empty file beside the file a write to Target lands on, named
// ".qvx-<host and boot>-<process id>-<process start>-<number>.part". The leading dot keeps it out
// of file lists; the rest tells a later run whether its writer still lives. Where that file exists
// the new one has its mode and owner from the start, so its data is never more exposed than before.
AnsiString CreateTempBeside(const AnsiString& Target);
// The same, leaving the new file open for reading and writing in *Handle, which the caller closes.
// A Folder handle open on Target's folder spares the system the walk along its path; Target is
// then a name that nothing holds yet.
AnsiString CreateTempBeside(const AnsiString& Target, int* Handle, int Folder = -1);
bool IsTempName(const AnsiString& FileName);
// A new, empty folder in Folder under a temporary's name, for files of one run that no later run
// should find; RemoveStaleTemps takes it away with all it holds once its writer is gone.
AnsiString CreateTempFolder(const AnsiString& Folder);
// Removes such a folder and what it holds; false where something stayed.
bool RemoveTempFolder(const AnsiString& Folder);
// Flushes Temp to the disk and renames it over Target (or the file Target links to); on failure
// Temp is removed and EInOutError names Target. A Temp whose mode no writer chose takes the mode and
// owner of the file it replaces. A Handle open on Temp is flushed instead of opening Temp again. The
// folder is flushed too unless SyncFolder is false: a writer of many files flushes it once, after.
// With FlushFile false Temp is renamed unflushed: whole or absent after a kill, not after a power
// loss, unless the writer flushes its whole batch afterwards (SyncFileSystem).
void CommitTemp(const AnsiString& Temp, const AnsiString& Target, int Handle = -1, bool SyncFolder = true,
                bool FlushFile = true);
// The same where nothing is named Target; where something is, Target and Temp are left as they
// are and the result is false. Folder as for CreateTempBeside, with Temp beside Target.
bool CommitTempIfAbsent(const AnsiString& Temp, const AnsiString& Target, int Handle = -1, bool SyncFolder = true,
                        int Folder = -1, bool FlushFile = true);
// Flushes the names in Folder to the disk, as far as the file system lets it.
void SyncFolder(const AnsiString& Folder);
// Flushes everything written to the file system that holds Path, data and names: one flush for a
// batch of files committed unflushed.
void SyncFileSystem(const AnsiString& Path);
// Data to Target through a temporary beside it; Target is untouched when this raises.
void WriteFileWhole(const AnsiString& Target, std::string_view Data);
// Removes the temporaries of writers that no longer run from Folder; returns how many. A writer
// on another host is left alone; one of an earlier boot, a dead or zombie process, or a process
// id since taken by another process is gone.
int RemoveStaleTemps(const AnsiString& Folder);

// A temporary beside Target for the life of a scope: removed on every way out unless committed.
class TTempBeside {
public:
  explicit TTempBeside(const AnsiString& Target) : FTarget(Target), FName(CreateTempBeside(Target)) {}
  // Keeps the new file open in *Handle for the caller, which closes it. Folder, a handle open on
  // Target's folder, must stay open while this lives.
  TTempBeside(const AnsiString& Target, int* Handle, int Folder = -1)
      : FTarget(Target), FName(CreateTempBeside(Target, Handle, Folder)), FFolder(Folder) {}
  ~TTempBeside();
  TTempBeside(const TTempBeside&) = delete;
  TTempBeside& operator=(const TTempBeside&) = delete;

  const AnsiString& Name() const { return FName; }
  void Commit(int Handle = -1, bool SyncFolder = true, bool FlushFile = true);
  // False, and still a temporary, where something has the target's name.
  bool CommitIfAbsent(int Handle = -1, bool SyncFolder = true, bool FlushFile = true);

private:
  AnsiString FTarget;
  AnsiString FName;
  int FFolder = -1;
  bool FCommitted = false;
};
