// The table data set: construction, properties, opening and closing, and the table's structure.
#include "tables/XbDSet.h"

#include <algorithm>
#include <cstdlib>

#include "platform/rtl/Files.h"
#include "platform/rtl/Regional.h"
#include "tables/XBE7.h"
#include "tables/XbConnection.h"
#include "tables/XbEngineReport.h"
#include "tables/XbExprText.h"
#include "tables/xbEnv.h"

using namespace XbEngineReport;
using namespace XbExprText;

namespace {

// Size of the bookmark area in each record buffer, which layoutBuffers places just before the raw
// record copy.
constexpr int kBookmarkBytes = 5;  // record number and flag

// Maps an xBase type letter to a field type. A numeric field is ftSmallint only with no decimals
// and a width of at most 4: N(4,0) gives ftSmallint, while N(5,0) or N(4,1) gives ftFloat. An
// unknown letter gives ftUnknown, which readStructure skips.
TFieldType FieldTypeOf(char letter, int width, int decimals) {
  switch (letter) {
    case 'C': return ftString;
    case 'D': return ftDate;
    case 'N':
    case 'F': return decimals > 0 || width > 4 ? ftFloat : ftSmallint;
    case 'I': return ftInteger;
    case 'L': return ftBoolean;
    case 'M': return ftMemo;
    case 'B':
    case 'G':
    case 'P': return ftBlob;
    default: return ftUnknown;
  }
}

}  // namespace

// ---- construction

TXbTable::TXbTable(TComponent* AOwner)
    : TDataSet(AOwner),
      FExtraIndexes(std::make_unique<TStringList>()),
      FIndexDefs(std::make_unique<TIndexDefs>(this)),
      FMasterLink(std::make_unique<TMasterDataLink>(this)) {
  // The handlers capture this; the destructor resets the master link itself once the table is
  // closed.
  FExtraIndexes->OnChange = [this] { ExtraIndexesChanged(); };
  FMasterLink->OnMasterChange = [this](TObject*) { applyMaster(); };
  FMasterLink->OnMasterDisable = [this](TObject*) { masterDisabled(); };
  // The fetch cache always has FFetchCount entries; SetFetchCount rebuilds it with at least one.
  FFetchCache.resize(std::size_t(FFetchCount));
  SetBookmarkSize(4);
}

// Close can raise through HandleError when the engine reports a close failure; that is swallowed
// because a destructor must not throw. A held work area alone is enough reason to close.
TXbTable::~TXbTable() {
  try {
    if (FWorkArea || Active()) Close();
  } catch (...) {
  }
  FMasterLink.reset();
}

void TXbTable::Loaded() {
  TDataSet::Loaded();
  if (local()) EnsureTableEngine();
}

void TXbTable::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  ForgetRemovedConnection(*this, FXbConnection, component, operation);
}

// Every error path records its message in FLastError before raising EXbError, so this never
// returns normally and callers can read the last message after catching.
void TXbTable::HandleError(const AnsiString& message) {
  FLastError = message;
  throw EXbError(message);
}

// ---- properties

void TXbTable::SetAccessMethod(TAccessMethod value) {
  if (value == FAccessMethod) return;
  if (Active()) HandleError("Cannot change data access method while table is open");
  FAccessMethod = value;
  if (value == amLocal) EnsureTableEngine();
  // Setting FFetchPosition to -1 marks the fetch cache as holding nothing usable.
  FFetchPosition = -1;
}

void TXbTable::SetXbConnection(TXbConnection* value) {
  if (value == FXbConnection) return;
  if (FXbConnection) FXbConnection->UnregisterDataSet(this);
  FXbConnection = value;
  if (value) value->RegisterDataSet(this);
  // At design time, choosing a connection also chooses the access method: server with one, local
  // without.
  if (HasState(csDesigning)) FAccessMethod = value ? amServer : amLocal;
}

void TXbTable::SetCommitLevel(TXbCommitLevel value) {
  if (value == FCommitLevel) return;
  if (Active()) HandleError("Cannot change the commit level while the table is opened");
  FCommitLevel = value;
}

void TXbTable::SetExclusive(bool value) {
  if (value == FExclusive) return;
  // Exclusive and ReadOnly are tested against FWorkArea, not Active, so they are also locked while
  // a work area is held open for reading the structure.
  if (FWorkArea) HandleError("Cannot perform this operation on an open table");
  FExclusive = value;
}

void TXbTable::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  if (FWorkArea) HandleError("Cannot perform this operation on an open table");
  FReadOnly = value;
}

void TXbTable::SetFetchCount(int32_t value) {
  if (FWorkArea) throw EXbError("Cannot perform this operation on an open table");
  // Values below 1 become 1, and the cache is refilled with empty entries.
  FFetchCount = std::max(value, 1);
  FFetchCache.assign(std::size_t(FFetchCount), TFetchEntry{});
  FFetchPosition = -1;
}

void TXbTable::SetTableName(const AnsiString& value) {
  if (value == FTableName) return;
  if (FWorkArea || Active()) HandleError("Cannot perform this operation on an open table");
  FTableName = value;
  // The old field defs are dropped so the next open reads the new table's structure.
  resetFieldDefs();
}

void TXbTable::SetTableType(TXbTableType value) {
  if (value == FTableType) return;
  FTableType = value;
  resetFieldDefs();
}

// Clears the field defs and marks them stale. At design time on a closed table, persistent fields
// are destroyed too; on an open table, the structure and index defs are read again at once.
void TXbTable::resetFieldDefs() {
  FieldDefs().Clear();
  FieldDefs().SetUpdated(false);
  if (HasState(csDesigning) && !Active()) DestroyFields();
  if (Active()) {
    InitFieldDefs();
    FIndexDefs->SetUpdated(false);
    UpdateIndexDefs();
  }
}

void TXbTable::SetDatabaseName(const AnsiString& value) {
  // FDatabase is cleared before the equality test, so even an unchanged name makes Database() look
  // it up again.
  FDatabase = nullptr;
  if (value == FDatabaseName) return;
  FDatabaseName = value;
  // A name containing a colon or backslash is a folder path, so access switches to local.
  if (Contains(value, ":") || Contains(value, "\\")) FAccessMethod = amLocal;
  // On an open table the data path is resolved again; if the table file is missing under the new
  // path, the data set closes instead of reporting an error.
  if (Active() && !FTableName.empty()) {
    FDataPath = resolveDataPath();
    if (local() && !FileExists(TableFile())) {
      Close();
      return;
    }
    resetFieldDefs();
  }
}

void TXbTable::SetPassword(const AnsiString& value) {
  FPassword = value;
  // The password is always stored; it reaches the engine only while a work area is open, and the
  // current records are reread afterwards.
  if (!FWorkArea) return;
  select();
  XbOps::SetPassword(*this, value);
  if (Active()) Resync(0);
}

void TXbTable::SetOEMTranslate(bool value) {
  if (value == FOEMTranslate) return;
  FOEMTranslate = value;
  if (!FWorkArea) return;
  select();
  XbOps::SetTranslate(*this, value);
  if (Active()) Resync(0);
}

void TXbTable::SetTurboRead(bool value) {
  FTurboRead = value;
  if (!FWorkArea) return;
  select();
  XbOps::SetTurboRead(*this, value);
}

void TXbTable::SetSequenced(bool value) {
  FSequenced = value;
  CursorPosChanged();
  if (Active()) Resync(0);
}

void TXbTable::SetSpeedMode(bool value) {
  if (value == FSpeedMode) return;
  FSpeedMode = value;
  if (!Active()) return;
  // Turning speed mode off stores the engine's current record number as the active buffer's
  // bookmark before Resync, so the resync comes back to that record.
  if (value) {
    CursorPosChanged();
  } else {
    if (TRecordBuffer b = ActiveBuffer()) {
      select();
      setBookmark(b, XbOps::RecNo(*this), bfCurrent);
    }
    Resync(0);
  }
}

TXbDatabase* TXbTable::Database() {
  // The lookup result is cached; an empty name skips the lookup.
  if (FDatabase || FDatabaseName.empty()) return FDatabase;
  return FDatabase = FindXbDatabase(FDatabaseName, HasState(csDesigning));
}

// Resolved in this order: a folder in TableName; a DatabaseName with path characters, taken as-is;
// a named database's DataPath; the current directory when DatabaseName is empty; otherwise an
// error. The result always ends with a path delimiter.
AnsiString TXbTable::resolveDataPath() {
  AnsiString path = ExtractFilePath(FTableName);
  if (path.empty()) {
    const AnsiString& db = FDatabaseName;
    if (Contains(db, "\\") || Contains(db, ":") || Contains(db, ".") || Contains(db, "/")) {
      path = db;
    } else if (TXbDatabase* d = Database()) {
      path = d->DataPath();
    } else if (db.empty()) {
      path = GetCurrentDir();
    } else {
      HandleError("Invalid DatabaseName value : " + db);
    }
    // For local access the folder must exist, unless a named database supplied it.
    if (local() && !path.empty() && !DirectoryExists(path) && !Database()) HandleError("Invalid DatabaseName value : " + db);
  }
  return IncludeTrailingPathDelimiter(path);
}

// Needs FDataPath set by resolveDataPath first. A name without an extension gets ".DBF", unless
// only the lower-case ".dbf" file exists, which matters on case-sensitive file systems.
AnsiString TXbTable::TableFile() const {
  AnsiString name = ExtractFileName(FTableName);
  if (ExtractFileExt(name).empty()) {
    // Tables made on this system often carry the extension in lower case.
    if (!FileExists(FDataPath + name + ".DBF") && FileExists(FDataPath + name + ".dbf")) return FDataPath + name + ".dbf";
    name += ".DBF";
  }
  return FDataPath + name;
}

AnsiString TXbTable::defaultIndexExtension() const {
  if (FTableType == ttXBNTX) return ".NTX";
  if (FTableType == ttXBNSX || FTableType == ttXBNSX_DBT) return ".NSX";
  return ".CDX";
}

// Builds an engine alias from at most the first 8 characters of the upper-cased file name, with
// any character other than A-Z turned into '_': "my-data.dbf" gives "MY_DATA".
AnsiString TXbTable::makeAlias() {
  AnsiString name = UpperCase(ExtractFileName(FTableName));
  name = name.substr(0, name.find('.'));
  name = name.substr(0, 8);
  for (char& c : name)
    if (c < 'A' || c > 'Z') c = '_';
  AnsiString alias = name;
  // While the alias is already in use (WorkArea not 0), a counter replaces its tail so it stays
  // within 8 characters: a taken "CUSTOMER" becomes "CUSTOME1".
  for (int n = 1; XbOps::WorkArea(*this, alias) != 0; ++n) {
    AnsiString digits = IntToStr(n);
    std::size_t keep = digits.size() < 8 ? 8 - digits.size() : 0;
    alias = alias.substr(0, keep) + digits;
  }
  return alias;
}

AnsiString TXbTable::Version() {
  AnsiString engine;
  // Local access loads the engine before asking; server access asks only over an active connection
  // and otherwise shows a placeholder.
  if (local()) {
    EnsureTableEngine();
    engine = XbOps::Version(*this);
  } else {
    engine = FXbConnection && FXbConnection->Active() ? XbOps::Version(*this) : AnsiString("<Server XBE>");
  }
  return engine + ", Quorvex xBase data set " + DateToStr(EncodeDate(2011, 11, 16));
}

// ---- opening and closing

void TXbTable::takeEnvironment() {
  // FEnvApplied stays false unless a suitable TXbEnv is found; openLocally and the server request
  // both use it to decide whether to send these settings.
  FEnvApplied = false;
  TXbSearchObject search;
  auto isEnv = TXbSearchObject::ClassOf<TXbEnv>();
  TComponent* c = search.Start(isEnv);
  auto* env = static_cast<TXbEnv*>(c);
  // ApplyTo is a bit mask and must include the bit for the current access method, or the table
  // keeps its own settings.
  if (!env || !(env->ApplyTo() & (local() ? atLocal : atServer))) return;
  FEpoch = env->Epoch();
  FErrorLevel = env->ErrorLevel();
  FErrorMode = env->ErrorFunc();
  FCentury = env->Century();
  FExact = env->Exact();
  FSoftSeek = env->SoftSeek();
  FDateFormat = env->DateFormat();
  FMemoBlockSize = env->MemoBlockSize();
  FDeletedEnv = XbLogical(env->Deleted());
  FCountStale = env->CountNeedsRefresh();
  FEnvApplied = true;
}

void TXbTable::openTable() {
  if (FTableName.empty()) {
    // Without a table name this raises only in error mode; otherwise it returns with FWorkArea
    // still 0, which the callers treat as not opened.
    if (errorModeOn()) HandleError(Name() + " : Missing TableName property");
    return;
  }
  if (local()) EnsureTableEngine();
  FDataPath = resolveDataPath();
  int32_t kind = FTableType == ttXBNONE ? 2 : int32_t(FTableType);
  // Exclusive gives 2 and wins over read-only, which gives 1; shared read-write gives 0.
  int32_t mode = FExclusive ? 2 : FReadOnly ? 1 : 0;
  // Taken before the century window is set, because FEpoch comes from the environment.
  takeEnvironment();
  if (local() && !FileExists(TableFile()) && errorModeOn())
    HandleError("Table, file or directory does not exist.\rFile: " + TableFile());
  int year = 0, m = 0, d = 0;
  DecodeDate(Date(), year, m, d);
  // The two-digit-year window is the distance between the current year and FEpoch, modulo 100: a
  // distance of 80 gives 80, and 130 gives 30.
  FormatSettings().TwoDigitYearCenturyWindow = std::abs(year - FEpoch) % 100;
  if (!local()) {
    if (FDatabaseName.empty()) HandleError("Missing DatabaseName property");
    // A server open that fails without raising leaves the rest of the setup undone.
    if (!openOnServer(mode, kind)) return;
  } else {
    openLocally(mode, kind);
  }
  if (!FPassword.empty()) XbOps::SetPassword(*this, FPassword);
  if (!FIndexName.empty()) {
    // The index name is cleared and set again through SetIndexName, so the setter runs against the
    // newly opened work area.
    AnsiString keep = FIndexName;
    FIndexName.clear();
    SetIndexName(keep);
  }
  OpenExtraIndexes();
  FIndexDefs->SetUpdated(false);
  UpdateIndexDefs();
  // The raw count starts equal to the record count; countStale then acts on the environment's
  // refresh setting.
  FRecordCount = XbOps::RecCount(*this);
  XbOps::IndexCondition(*this);
  FRawCount = FRecordCount;
  countStale();
}

bool TXbTable::openOnServer(int32_t mode, int32_t kind) {
  TXbServerOpenRequest q;
  q.DatabaseName = FDatabaseName;
  q.TableName = TableFile();
  q.OpenMode = mode;
  q.TableType = kind;
  q.Password = FPassword;
  q.TurboRead = FTurboRead;
  q.IndexName = FIndexName;
  q.Epoch = FEpoch;
  q.DateFormat = FDateFormat;
  q.MemoBlockSize = FMemoBlockSize;
  q.Deleted = FDeletedEnv != 0;
  q.Century = FCentury;
  q.SoftSeek = FSoftSeek;
  q.Exact = FExact;
  q.OEMTranslate = FOEMTranslate;
  q.ApplySettings = FEnvApplied;
  q.CommitLevel = int32_t(FCommitLevel);
  TXbServerOpenResult r;
  FXbConnection->Use(q, r);
  // A positive error code always raises. A missing work area raises only in error mode, and then a
  // missing user name or password is reported before the generic message.
  if (r.ErrorCode > 0) {
    FWorkArea = 0;
    HandleError(r.ErrorMessage);
  }
  if (r.WorkArea < 1) {
    FWorkArea = 0;
    if (errorModeOn()) {
      if (FXbConnection->User().empty() || FXbConnection->Password().empty())
        HandleError("Must include User Name and Password to open table through the Xb Database Server");
      HandleError("Unable to open table.\rFile: " + TableFile());
    }
    return false;
  }
  FWorkArea = static_cast<int16_t>(r.WorkArea);
  FEngineFieldCount = r.FieldCount;
  FRecSize = r.RecordSize;
  FEncrypted = r.Encrypted;
  return true;
}

void TXbTable::openLocally(int32_t mode, int32_t kind) {
  if (FEnvApplied) {
    // The environment's settings go to the engine before the table is used.
    XbeEntry(xb_SetEpoch)(FEpoch);
    XbeEntry(xb_SetDeleted)(FDeletedEnv);
    XbeEntry(xb_SetCentury)(XbLogical(FCentury));
    XbeEntry(xb_SetMemoBlockSize)(FMemoBlockSize);
    XbeEntry(xb_SetDateFormat)(FDateFormat);
    XbeEntry(xb_SetSoftSeek)(XbLogical(FSoftSeek));
    XbeEntry(xb_SetExact)(XbLogical(FExact));
  }
  // In error mode the engine's error level is 0 during the open, and FErrorLevel is restored on
  // both the failure and the success path.
  if (errorModeOn()) XbeEntry(xb_ErrorLevel)(0);
  XbeEntry(xb_SetErrorFunc)(&RecordEngineError);
  // The mark taken before UseEx lets EngineErrorSince report what the engine recorded during this
  // open, not earlier errors.
  uint64_t mark = EngineMark();
  int32_t area = XbOps::UseEx(*this, TableFile(), makeAlias(), mode, kind, int32_t(FCommitLevel));
  if (area < 1) {
    XbeEntry(xb_ErrorLevel)(FErrorLevel);
    HandleError(WithReason("Unable to open table: " + TableFile(), EngineErrorSince(mark)));
  }
  FWorkArea = static_cast<int16_t>(area);
  XbeEntry(xb_ErrorLevel)(FErrorLevel);
  XbOps::SetTurboRead(*this, FTurboRead);
  XbOps::SetTranslate(*this, FOEMTranslate);
  // Field count, record size and encryption are read from the engine after the open and later size
  // the structure vectors and buffers.
  FEngineFieldCount = XbeEntry(xb_FieldCount)();
  FRecSize = XbeEntry(xb_RecSize)();
  FEncrypted = XbOps::IsEncrypted(*this, 0) != 0;
}

void TXbTable::readStructure() {
  // The vectors are indexed by 1-based field number; slot 0 stays empty.
  FInfo.assign(std::size_t(FEngineFieldCount) + 1, TFieldInfo{});
  FNames.assign(std::size_t(FEngineFieldCount) + 1, AnsiString());
  FTypes.assign(std::size_t(FEngineFieldCount) + 1, ' ');
  select();
  // A server sends the structure as text: five lines a field, the numbers in hexadecimal.
  TStringList structure;
  if (!local()) structure.SetText(FXbConnection->GetStructure());
  // A missing line gives an empty string, so hex gives 0 and the field fails the bounds check
  // below.
  auto line = [&](int i, int k) { return 5 * (i - 1) + k < structure.Count() ? Trim(structure[5 * (i - 1) + k]) : AnsiString(); };
  // The "$" prefix makes StrToIntDef read hexadecimal: "1A" gives 26, and bad text gives 0.
  auto hex = [&](int i, int k) { return int32_t(StrToIntDef("$" + line(i, k), 0)); };
  for (int i = 1; i <= FEngineFieldCount; ++i) {
    AnsiString name = UpperCase(local() ? Trim(XbOps::FieldName(*this, int16_t(i))) : line(i, 0));
    AnsiString type = local() ? Trim(XbOps::FieldType(*this, name)) : line(i, 1);
    TFieldInfo& info = FInfo[std::size_t(i)];
    // The engine's offset counts from 1, so 1 is subtracted; an engine offset of 1 therefore gives
    // 0 and the field is skipped.
    info.RawOffset = (local() ? XbOps::FieldOffset(*this, name) : hex(i, 4)) - 1;
    info.Width = local() ? XbOps::FieldWidth(*this, name) : hex(i, 2);
    info.Decimals = local() ? XbOps::FieldDecimals(*this, name) : hex(i, 3);
    // A field that would reach outside the record is left out rather than read past its end.
    if (info.RawOffset < 1 || info.Width < 1 || info.RawOffset + info.Width > FRecSize) continue;
    FNames[std::size_t(i)] = name;
    FTypes[std::size_t(i)] = type.empty() ? ' ' : type[0];
    TFieldType ft = FieldTypeOf(FTypes[std::size_t(i)], info.Width, info.Decimals);
    // A field of unknown type keeps its name and type letter in FNames and FTypes but gets no
    // field def.
    if (ft == ftUnknown) continue;
    TFieldDef* d = FieldDefs().AddFieldDef();
    d->SetName(name);
    d->SetDataType(ft);
    // Only string fields carry a size; other types take their size from the data type.
    d->SetSize(ft == ftString ? info.Width : 0);
    d->SetPrecision(info.Decimals);
    d->SetFieldNo(i);
  }
}

// When called on a closed table, for example to list fields at design time, this opens the table
// just long enough to read the structure. During InternalOpen, FOpening keeps the work area open
// for the rest of the open.
void TXbTable::InternalInitFieldDefs() {
  bool openedHere = false;
  if (!FWorkArea) {
    openTable();
    openedHere = !FOpening;
  }
  if (!FWorkArea) return;
  readStructure();
  if (openedHere) {
    select();
    XbOps::Close(*this);
    FWorkArea = 0;
  }
}

// Lays out each record buffer: one flag byte plus data per bound data field, then calculated
// fields, then aligned blob slots, the bookmark area and the raw record copy. A string field of
// DataSize 11 and an integer field get offsets 0 and 12, and FCalcOffset becomes 17.
void TXbTable::layoutBuffers() {
  for (TFieldInfo& i : FInfo) i.BufferOffset = -1;
  FBlobFields.clear();
  FUndecodedFlags.clear();
  // FSlotsRewritten stays true only if every bound non-string field has its usual size for its
  // type; any other type, blobs included, makes it false.
  FSlotsRewritten = true;
  int offset = 0;
  for (TField* f : Fields()) {
    if (f->Calculated() || f->FieldNo() < 1 || f->FieldNo() >= int(FInfo.size())) continue;
    FInfo[std::size_t(f->FieldNo())].BufferOffset = offset;
    FInfo[std::size_t(f->FieldNo())].DataSize = f->DataSize();
    FInfo[std::size_t(f->FieldNo())].Type = f->DataType();
    if (f->IsBlob()) FBlobFields.push_back(f);
    else FUndecodedFlags.push_back(offset);
    // Whether the first read of the field writes its whole slot (see decodeField).
    int size = f->DataSize();
    switch (f->DataType()) {
      case ftString: break;
      case ftSmallint: case ftWord: case ftBoolean: FSlotsRewritten &= size == 2; break;
      case ftInteger: case ftDate: FSlotsRewritten &= size == 4; break;
      case ftFloat: case ftCurrency: FSlotsRewritten &= size == 8; break;
      default: FSlotsRewritten = false; break;
    }
    offset += 1 + f->DataSize();
  }
  FCalcOffset = offset;
  offset += CalcFieldsSize();
  // Blob slots hold pointers: they start on a boundary of their own.
  FBlobOffset = int((std::size_t(offset) + alignof(TBlobSlot) - 1) / alignof(TBlobSlot) * alignof(TBlobSlot));
  FBookmarkOffset = FBlobOffset + int(FBlobFields.size() * sizeof(TBlobSlot));
  FRawOffset = FBookmarkOffset + kBookmarkBytes;
  // A negative record size adds nothing.
  FBufferSize = FRawOffset + std::max(FRecSize, 0);
}

void TXbTable::InternalOpen() {
  // Counts are cleared only when no work area survives from an earlier structure read.
  if (FWorkArea == 0) {
    FRecordCount = -1;
    FRawCount = -1;
  }
  FFetchPosition = -1;
  if (!local()) {
    if (!FXbConnection) HandleError("No XbConnection specified");
    if (!FXbConnection->Active()) {
      FWorkArea = 0;
      HandleError("Not connected");
    }
  }
  // FOpening is cleared on failure as well, so a later structure read on a closed table closes its
  // temporary work area again.
  FOpening = true;
  try {
    InitFieldDefs();
  } catch (...) {
    FOpening = false;
    throw;
  }
  FOpening = false;
  if (!FWorkArea) return;
  if (DefaultFields()) {
    CreateFields();
    for (TField* f : Fields())
      if (auto* ff = dynamic_cast<TFloatField*>(f); ff && f->FieldNo() > 0) {
        int dec = FInfo[std::size_t(f->FieldNo())].Decimals;
        ff->SetDisplayFormat(dec > 0 ? "0." + AnsiString(std::size_t(dec), '0') : AnsiString("0"));
      }
  }
  BindFields(true);
  layoutBuffers();
  FRaw.assign(std::size_t(FRecSize) + 1, ' ');
  FCursorOpen = true;
  FStepTouches = 0;
  select();
  if (Filtered() && !Filter().empty()) XbOps::Query(*this, Filter());
  FMasterKey.clear();
  FMasterIndexName.clear();
  // A master link scopes the table to the master's key, used as both the low and the high bound,
  // on the current index.
  if (FMasterLink->Active() && !FMasterLink->Fields().empty() && !FIndexName.empty()) {
    FMasterKey = masterKey();
    FMasterIndexName = FIndexName;
    if (!XbOps::SetScope(*this, FMasterKey, FMasterKey)) HandleError("Scope Set failed");
  }
  // The cursor starts at the top, marked as first and not last, and the fetch cache holds nothing
  // usable.
  XbOps::GoTop(*this);
  FAtFirst = true;
  FAtLast = false;
  FFetchPosition = -1;
}

void TXbTable::InternalClose() {
  FRecordCount = -1;
  FRawCount = -1;
  FCountStale = false;
  FCursorOpen = false;
  FStepTouches = 0;
  BindFields(false);
  FRaw.clear();
  if (DefaultFields()) DestroyFields();
  FInfo.clear();
  // The engine writes what it still owes at the close; a failure there is the caller's to hear.
  AnsiString reason;
  // The engine is asked to close only while the work area is still known: by its alias for local
  // access, or over an active connection for server access.
  if (FWorkArea && (local() ? !XbOps::Alias(*this, FWorkArea).empty() : FXbConnection && FXbConnection->Active())) {
    select();
    uint64_t mark = EngineMark();
    XbOps::Close(*this);
    if (local()) reason = EngineErrorSince(mark);
  }
  FWorkArea = 0;
  // The error is raised only after all state is cleared, so the data set ends closed even when the
  // close failed.
  if (!reason.empty()) HandleError(WithReason("Unable to close table: " + TableFile(), reason));
}

void TXbTable::CheckActive() const { TDataSet::CheckActive(); }

void TXbTable::NotEditingError() {
  const char* message = "Data set must be in Edit or Insert mode to update";
  HandleError(message);
  throw EXbError(message);  // a HandleError that came back
}
