#include "core/uSplitRequest.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/base/uFileUtils.h"
#include "framework/base/uMessageDialog.h"
#include "framework/base/uStringUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Resources.h"
#include "platform/rtl/WholeFiles.h"
#include "zip/engine/ZpUnzipItem.h"
#include "zip/service/uZipService.h"

namespace {

constexpr int SMustSpecifyCodes = 65155;
constexpr int SUnableToUnzip = 65170;
constexpr int SUnableToZip = 65171;
constexpr std::size_t kPasswordLength = 255;
constexpr const char* kSplitPrefix = "Split_";

constexpr const char* kMembersClash =
    "The archive %s was not split: its members %s and %s would land on one file name in %s";
constexpr const char* kMemberNamed = "The member %s of the archive %s";

// A folder of this run's own in "Unzipped": what the ZIP road extracts and splits lies there, and
// goes with it on every way out. A run killed midway leaves it to the next run, which removes it
// once its writer is gone.
class TRunFolder {
public:
  explicit TRunFolder(const AnsiString& Unzipped) : FPath(EnsureTrailingBackslash(CreateTempFolder(Unzipped))) {}
  ~TRunFolder() { RemoveTempFolder(FPath); }
  TRunFolder(const TRunFolder&) = delete;
  TRunFolder& operator=(const TRunFolder&) = delete;
  const AnsiString& Path() const { return FPath; }

private:
  AnsiString FPath;
};

// The members' names as they land in a folder (paths are not restored); an archive that cannot
// be listed gives none, and the unzip that follows reports it.
std::vector<std::pair<AnsiString, AnsiString>> LandingNames(const AnsiString& Archive) {
  std::vector<std::pair<AnsiString, AnsiString>> names;
  try {
    TZpZipKit kit(nullptr);
    kit.SetReadOnly(true);
    if (!OpenZipFile(kit, Archive, false, "")) return names;
    for (int i = 0; i < kit.Count(); ++i) {
      const TZpArchiveItem* item = kit.Items(i);
      const AnsiString bare = ExtractFilePart(ZpSafeExtractName(item->FileName()));
      if (!item->IsDirectory() && !bare.empty()) names.emplace_back(bare, item->FileName());
    }
  } catch (const Exception&) {
    names.clear();
  }
  return names;
}

// Every member and its split must get a file of its own: otherwise one member's data would
// overwrite another's. Answers, by the name a member lands on, the member's name in the archive.
std::map<AnsiString, AnsiString> CheckMembersLandApart(const AnsiString& Archive, const AnsiString& Folder) {
  std::map<AnsiString, AnsiString> owner;  // file name in Folder -> the member that writes it
  std::map<AnsiString, AnsiString> members;
  for (const auto& [bare, member] : LandingNames(Archive)) {
    for (const AnsiString& name : {bare, AnsiString(kSplitPrefix) + bare}) {
      const auto [it, fresh] = owner.emplace(name, member);
      if (!fresh) throw EHotFileError(kMembersClash, {Archive, it->second, member, Folder});
    }
    members.emplace(bare, member);
  }
  return members;
}

// A member's trouble names the archive and the member, not a file in a folder that is gone by the
// time the user reads it.
[[noreturn]] void RaiseForMember(const EHotFileError& e, const AnsiString& Extracted, const AnsiString& Member,
                                 const AnsiString& Archive) {
  AnsiString text = e.Message();
  const AnsiString named = Format(kMemberNamed, {Member, Archive});
  for (std::size_t at = text.find(Extracted); at != AnsiString::npos; at = text.find(Extracted, at + named.size()))
    text.replace(at, Extracted.size(), named);
  throw EHotFileError(text);
}

// Without the blanks (characters of code 32 and below) at both ends.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && uint8_t(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && uint8_t(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

bool ValidCode(const AnsiString& text, std::size_t width) {
  const std::string_view code = Trimmed(text);
  return code.size() <= width && IsAllDigits(code);
}

}  // namespace

TSplitRequest::TSplitRequest(TCtlCustomTextFileViewer& Viewer) : FViewer(Viewer) {
  SplitZipFile = [this](const AnsiString& Archive) { return SplitZipArchive(Archive); };
}

bool ValidAirlineCode(const AnsiString& Text) { return ValidCode(Text, 3); }
bool ValidAgentCode(const AnsiString& Text) { return ValidCode(Text, 7); }

void TSplitRequest::SetWorkingFolder(const AnsiString& Value) { FWorkingFolder = EnsureTrailingBackslash(Value); }
void TSplitRequest::SetProcessdFolder(const AnsiString& Value) { FProcessdFolder = EnsureTrailingBackslash(Value); }
void TSplitRequest::SetUnzippedFolder(const AnsiString& Value) { FUnzippedFolder = EnsureTrailingBackslash(Value); }
void TSplitRequest::SetOutboundFolder(const AnsiString& Value) { FOutboundFolder = EnsureTrailingBackslash(Value); }

void TSplitRequest::btnSplitHotClick(void* /*Sender*/) {
  if (FRunning) return;
  FRunning = true;
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{FRunning};

  if (!BuildCodeLists()) return;
  TSplitFileDialog dialog;
  dialog.InitialDir = FWorkingFolder;
  if (!ChooseFiles || !ChooseFiles(dialog)) return;
  for (const AnsiString& file : dialog.Files) ProcessSelectedFile(file);
}

bool TSplitRequest::BuildCodeLists() {
  FSplitter.SetAirlineList(BuildCodeList(FTacnLines, ValidAirlineCode, 3));
  FSplitter.SetAgentList(BuildCodeList(FAgtnLines, ValidAgentCode, 7));
  if (FSplitter.AirlineList().empty() && FSplitter.AgentList().empty()) {
    ShowMessageDialog(LoadResString(SMustSpecifyCodes), TMsgDlgType::mtWarning, mbOKOnly, 0, mbOK, false);
    return false;
  }
  return true;
}

AnsiString TSplitRequest::BuildCodeList(const TStrings* Memo, bool (*Validator)(const AnsiString&), int Width) {
  AnsiString list;
  if (!Memo) return list;
  // Appended in place: a list of many thousand codes costs one pass, not one copy per code.
  const int count = Memo->Count();
  list.reserve(std::size_t(count) * std::size_t(Width + 1));
  AnsiString code;
  for (int i = 0; i < count; ++i) {
    const AnsiString line = (*Memo)[i];
    const std::string_view trimmed = Trimmed(line);
    // An empty line names no code; it must not become a code of zeros.
    if (trimmed.empty()) continue;
    code.assign(trimmed);
    if (!Validator(code)) continue;
    if (!list.empty()) list += '|';
    if (code.size() < std::size_t(Width)) list.append(std::size_t(Width) - code.size(), '0');
    list += code;
  }
  return list;
}

void TSplitRequest::ProcessSelectedFile(const AnsiString& FileName) {
  // The result reaches "Outbound" before the input leaves "Working", and nothing of the run is
  // left under a real name in "Working": a failure or a kill at any step leaves the input where
  // the next run finds it, and that run simply makes the result again.
  AnsiString output;
  if (IsZipFile(FileName)) {
    if (!SplitZipFile) throw EInvalidOperation("Cannot split the archive %s: no zip road", {FileName});
    output = SplitZipFile(FileName);
  } else {
    output = FSplitter.SplitOneFile(FileName, FOutboundFolder + ExtractFilePart(SplitOutputName(FileName)));
  }
  const AnsiString outbound = FOutboundFolder + ExtractFilePart(output);
  if (output != outbound) {
    try {
      MoveFileChecked(output, outbound, true, true, false);
    } catch (...) {
      DeleteOneFile(output, false);
      throw;
    }
  }
  try {
    MoveFileChecked(FileName, FProcessdFolder + ExtractFilePart(FileName), true, true, false);
  } catch (...) {
    // The input stays in "Working", so its result leaves "Outbound" again.
    DeleteOneFile(outbound, false);
    throw;
  }
}

AnsiString TSplitRequest::SplitZipArchive(const AnsiString& Archive) {
  const AnsiString output = FOutboundFolder + ExtractFilePart(SplitOutputName(Archive));
  // What killed runs left in "Unzipped" goes once their writers are gone.
  RemoveStaleTemps(FUnzippedFolder);
  const std::map<AnsiString, AnsiString> members = CheckMembersLandApart(Archive, FUnzippedFolder);
  // The request stops at any failure before a move, so the archive stays where the user chose it.
  const TRunFolder run(FUnzippedFolder);
  TStringList extracted;
  if (!UnzipFiles(FZipOwner, FTimerPool, Archive, run.Path(), extracted, false, "", nullptr))
    throw Exception(LoadResString(SUnableToUnzip), {Archive});
  TStringList split;
  for (int i = 0; i < extracted.Count(); ++i) {
    try {
      split.Add(FSplitter.SplitOneFile(extracted[i]));
    } catch (const EHotFileError& e) {
      const auto member = members.find(ExtractFilePart(extracted[i]));
      RaiseForMember(e, extracted[i], member != members.end() ? member->second : ExtractFilePart(extracted[i]),
                     Archive);
    }
  }
  // Written whole into "Outbound": an archive cut short never shows there under its name.
  if (!ZipFiles(FZipOwner, FTimerPool, split, output, FZipPassword.substr(0, kPasswordLength), false, "", false,
                false, false))
    throw Exception(LoadResString(SUnableToZip), {output});
  return output;
}
