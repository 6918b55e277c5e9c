/*
 * Runs one work area over a DBF table: a current-record buffer with unsaved edits and a pending
 * append, index orders held in memory as trees, and navigation by record number or by order.
 * Navigation respects the filter, the Deleted setting and the order's scope. Orders live in index
 * files shared through the table's TTableShare, so all areas of a table share one tree per tag.
 * This area's writes rekey the trees at once; records that others rewrote or appended are taken in
 * on the next enter(). Navigation, counting, opening indexes and deletes begin with enter(), which
 * writes the buffer, syncs with the file and brings the active order up to date. The current
 * record's rank is cached and trusted only while the share's Generation is unchanged.
 */
#include "platform/engines/xbe/XbeArea.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/engines/xbe/XbeDate.h"

namespace xbe {

// One set of settings serves the whole process, created on first use.
TSettings& Settings() {
  static TSettings settings;
  return settings;
}

namespace {

// Records read at once while an order is built.
constexpr uint32_t kBuildBatch = 512;

// A record copy; short records, the common kind, without a call: two overlapping halves
// cover any length from 8 to 32.
[[gnu::always_inline]] inline void CopyRecord(char* to, const char* from, std::size_t n) {
  // Both halves are loaded before either is stored. For n = 12 the head covers bytes 0..7 and the
  // tail bytes 4..11, so the overlap is written twice with the same bytes. Lengths under 8 or over
  // 32 use one memcpy.
  if (n >= 8 && n <= 16) {
    uint64_t head = 0, tail = 0;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n > 16 && n <= 32) {
    char head[16], tail[16];
    std::memcpy(head, from, 16);
    std::memcpy(tail, from + n - 16, 16);
    std::memcpy(to, head, 16);
    std::memcpy(to + n - 16, tail, 16);
  } else {
    std::memcpy(to, from, n);
  }
}

std::string TrimBlanks(const std::string& s) {
  // Only spaces are trimmed. A text made only of spaces gives an empty text.
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TType ValueTypeOf(char fieldType) {
  // Any type other than N, F, D and L, memo fields included, reads as character.
  switch (fieldType) {
    case 'N': case 'F': return TType::Numeric;
    case 'D': return TType::Date;
    case 'L': return TType::Logical;
    default: return TType::Character;
  }
}

TKey KeyOfValue(const TValue& v) {
  TKey k;
  // Dates become their DtosFromDay text and logicals become T or F, so only numeric keys compare
  // as numbers.
  switch (v.Type) {
    case TType::Numeric: k.Numeric = true; k.Num = v.Num; break;
    case TType::Date: k.Str = DtosFromDay(v.Day); break;
    case TType::Logical: k.Str = v.Log ? "T" : "F"; break;
    default: k.Str = v.Str; break;
  }
  return k;
}

// Compares a stored key with a seek or scope text over the text's length.
int CompareWithText(const TKey& key, const std::string& text) {
  // A numeric key compares with the text's strtod value, which is 0 when the text is not a number.
  // A text key compares only as many characters as the text has: key SMITH against text SMI
  // compares SMI with SMI.
  if (key.Numeric) {
    double v = std::strtod(text.c_str(), nullptr);
    return key.Num < v ? -1 : key.Num > v ? 1 : 0;
  }
  return CompareText(std::string_view(key.Str).substr(0, std::min(key.Str.size(), text.size())), text);
}

bool Exists(const std::string& path) {
  // Only regular files count; a directory of that name does not.
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithExtension(const std::string& path, const char* ext) {
  // Only a dot after the last slash starts an extension: data/t.dbf with .CDX gives data/t.CDX,
  // and dir.v1/t gives dir.v1/t.CDX.
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  return ((dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? path.substr(0, dot) : path) + ext;
}

// The file's contents when it is one of this engine's index files, else nothing.
bool ReadOwnIndex(const std::string& path, std::string& text) {
  // The first line, with any trailing CR and blanks removed, must equal kIndexSignature. After the
  // size check, the whole file, signature line included, is read into text.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string first;
  if (!std::getline(in, first)) return false;
  if (!first.empty() && first.back() == '\r') first.pop_back();
  if (TrimBlanks(first) != kIndexSignature) return false;
  in.seekg(0, std::ios::end);
  auto size = static_cast<std::size_t>(in.tellg());
  if (size > kMaxIndexFileSize)
    throw EDbfError("Index file " + path + " is larger than " + std::to_string(kMaxIndexFileSize) + " bytes");
  in.seekg(0);
  text.assign(size, '\0');
  in.read(text.data(), std::streamsize(size));
  return true;
}

}  // namespace

// An expression's view of one record of the work area.
class TWorkArea::TView final : public TRecordSource {
public:
  // The view keeps references, so the area and the record must outlive it. Each caller uses it as
  // a temporary within one call.
  TView(const TWorkArea& area, const std::string& record) : FArea(area), FRecord(record) {}
  int FieldIndex(std::string_view name) const override { return FArea.Dbf().FieldIndex(name); }
  TType FieldValueType(int i) const override { return ValueTypeOf(FArea.Dbf().Fields()[std::size_t(i)].Type); }
  const std::string& FieldNameAt(int i) const override { return FArea.Dbf().Fields()[std::size_t(i)].Name; }
  TValue FieldValue(int i) const override { return FArea.FieldValue(FRecord, i); }
  // A record whose first byte is '*' is deleted.
  bool RecordDeleted() const override { return !FRecord.empty() && FRecord[0] == '*'; }

private:
  const TWorkArea& FArea;
  const std::string& FRecord;
};

TWorkArea::TWorkArea(const std::string& path, std::string alias, TOpenMode mode, int tableKind, int commitLevel)
    : FDbf(std::make_unique<TDbfFile>(path, mode)), FAlias(std::move(alias)), FCommitLevel(commitLevel) {
  // The structural index opens with its table; it sets no order.
  const char* ext = tableKind == 2 ? ".CDX" : (tableKind == 3 || tableKind == 4) ? ".NSX" : nullptr;
  // tableKind 2 looks for .CDX and kinds 3 and 4 for .NSX; other kinds open no index. The index
  // opens when either this engine's own file or the named file exists. A read error leaves its
  // text in Notice, and the table opens without the index.
  if (ext) {
    std::string logical = WithExtension(FDbf->Path(), ext);
    // Its tags hold definitions only, so a table whose index cannot be read opens without it.
    if (Exists(FindFileAnyCase(WithExtension(logical, kIndexExtension))) || Exists(FindFileAnyCase(logical))) try {
        OpenIndex(logical);
      } catch (const EDbfError& e) {
        Notice = e.what();
      }
  }
  // The area starts on the first visible record, or at EOF for an empty table.
  GoTop();
}

TWorkArea::~TWorkArea() {
  // A change still in the buffer is written rather than lost with the work area.
  try {
    // A destructor must not throw, so a failed write is dropped.
    flush();
  } catch (...) {
  }
}

TValue TWorkArea::FieldValue(const std::string& record, int field) const {
  const TDbfField& f = FDbf->Fields()[std::size_t(field)];
  // A field's text is the slice of the record at its offset and width.
  std::string text = record.substr(std::size_t(f.Offset), std::size_t(f.Width));
  TValue v;
  v.Type = ValueTypeOf(f.Type);
  switch (v.Type) {
    // Blank numeric text reads as 0.
    case TType::Numeric: v.Num = std::strtod(TrimBlanks(text).c_str(), nullptr); break;
    case TType::Date: v.Day = DayFromDtos(text); break;
    // strchr also finds the terminating NUL, so the text[0] test keeps a NUL first byte from
    // reading as true.
    case TType::Logical: v.Log = !text.empty() && std::strchr("TtYy", text[0]) && text[0]; break;
    // A memo field holds a reference that ReadMemo turns into the memo text.
    default: v.Str = f.IsMemo() ? FDbf->ReadMemo(text) : text; break;
  }
  return v;
}

std::string TWorkArea::Memo(int field) const {
  const TDbfField& f = FDbf->Fields()[std::size_t(field)];
  return FDbf->ReadMemo(std::string_view(FRecord).substr(std::size_t(f.Offset), std::size_t(f.Width)));
}

TExpression TWorkArea::Compile(const std::string& text) const {
  // Compiling against a blank record resolves field names and types without reading any data.
  std::string blank = TDbfFile::BlankRecord(FDbf->RecordSize());
  return TExpression::Parse(text, TView(*this, blank));
}

// Evaluates against the current buffer, unsaved edits included, under the Exact setting.
TValue TWorkArea::Evaluate(const TExpression& e) const { return e.Evaluate(TView(*this, FRecord), Settings().Exact); }

// ---- orders

void TWorkArea::checkKeyLength(const TOrder& o, const std::string& file) const {
  const std::string what = "Index tag " + o.Tag + " of " + file + ": ";
  if (o.Key.Text().size() > kMaxKeyExpression)
    throw EDbfError(what + "the key expression is " + std::to_string(o.Key.Text().size()) +
                    " characters long; an index key expression may have at most " + std::to_string(kMaxKeyExpression));
  // The key of a blank record is as long as the key of any record, as the index kinds have it.
  std::size_t bytes = 0;
  // A key that fails to evaluate on a blank record counts as 0 bytes, so only the expression
  // length is checked for it.
  try {
    bytes = KeyOfValue(o.Key.Evaluate(TView(*this, TDbfFile::BlankRecord(FDbf->RecordSize())), true)).Str.size();
  } catch (const std::exception&) {
  }
  if (bytes > kMaxKeyBytes)
    throw EDbfError(what + "the key is " + std::to_string(bytes) + " bytes long; an index key may have at most " +
                    std::to_string(kMaxKeyBytes));
}

TKey TWorkArea::keyOf(const TOrder& o, const std::string& record) const {
  try {
    // Keys are evaluated with exact comparison, whatever the Exact setting is.
    TKey k = KeyOfValue(o.Key.Evaluate(TView(*this, record), true));
    // A key whose length follows the data is filed by as much of it as any key may hold.
    if (k.Str.size() > kMaxKeyBytes) k.Str.resize(kMaxKeyBytes);
    return k;
  } catch (const std::exception&) {
    // A key that cannot be evaluated (a damaged memo, a division by zero) files as empty.
    TKey k;
    // The empty key keeps the numeric flag of the key's type, so it sorts with the other keys of
    // that kind.
    k.Numeric = o.Key.Type() == TType::Numeric;
    return k;
  }
}

bool TWorkArea::inOrder(const TOrder& o, const std::string& record) const {
  // With no FOR condition every record is admitted. A condition that fails to evaluate keeps the
  // record out.
  if (o.For.Empty()) return true;
  try {
    return o.For.Evaluate(TView(*this, record), true).Log;
  } catch (const std::exception&) {
    return false;
  }
}

void TWorkArea::buildOrder(TOrder& o) {
  std::vector<TOrderTree::TEntry> entries;
  entries.reserve(FDbf->RecordCount());
  const auto size = std::size_t(FDbf->RecordSize());
  // Records are read kBuildBatch at a time, and r advances with each record taken from the batch.
  // A batch shorter than one record ends the build.
  for (uint32_t r = 1; r <= FDbf->RecordCount();) {
    std::string batch = FDbf->ReadRecords(r, kBuildBatch);
    if (batch.size() < size) break;
    std::string rec;
    for (std::size_t at = 0; at + size <= batch.size(); at += size, ++r) {
      rec.assign(batch, at, size);
      // Deleted records are filed too, with a flag, so the Deleted setting is applied while
      // navigating rather than while building.
      if (inOrder(o, rec)) entries.push_back({keyOf(o, rec), r, rec[0] == '*'});
    }
  }
  o.Tree = TOrderTree(o.Unique);
  o.Tree.Build(std::move(entries));
  o.Built = true;
}

void TWorkArea::ensureOrders() {
  TTableShare& s = FDbf->Share();
  bool changed = false;
  // Stale orders are all emptied and unbuilt. With nothing built, no record needs rekeying, so
  // Rekey is dropped and KeyedCount is set to the file's count.
  if (s.OrdersStale) {
    for (auto& file : s.Indexes)
      for (TOrder& o : file->Orders) {
        o.Built = false;
        o.Tree.Clear();
      }
    s.OrdersStale = false;
    s.Rekey.clear();
    s.KeyedCount = FDbf->RecordCount();
    changed = true;
  }
  // Records others rewrote (Rekey) or appended past KeyedCount are filed into the built orders.
  if (!s.Rekey.empty() || s.KeyedCount != FDbf->RecordCount()) {
    takeInForeignChanges();
    changed = true;
  }
  // Only the active order is built on demand; the others wait until they are selected.
  if (TOrder* o = order(); o && !o->Built) {
    buildOrder(*o);
    changed = true;
  }
  // Bumping Generation makes every area sharing the table recompute its cached rank.
  if (changed) ++s.Generation;
}

// The records others rewrote or appended since the orders last took in their changes: each
// one's entry replaced, at a cost of the records changed, not of the table.
void TWorkArea::takeInForeignChanges() {
  TTableShare& s = FDbf->Share();
  std::vector<uint32_t> records;
  // The swap leaves Rekey empty for later writers while this call works on its own copy.
  records.swap(s.Rekey);
  uint32_t from = s.KeyedCount + 1, count = FDbf->RecordCount();
  s.KeyedCount = count;
  bool any = false;
  for (auto& file : s.Indexes)
    for (TOrder& o : file->Orders) any = any || o.Built;
  // With no order built there is nothing to update, but the counts above are still recorded.
  if (!any) return;
  auto take = [&](uint32_t recNo, const std::string& record) {
    for (auto& file : s.Indexes)
      for (TOrder& o : file->Orders) {
        if (!o.Built) continue;
        o.Tree.EraseRecord(recNo);
        if (inOrder(o, record)) o.Tree.Insert({keyOf(o, record), recNo, record[0] == '*'});
      }
  };
  std::string rec;
  for (uint32_t r : records)
    if (r >= 1 && r < from && r <= count) {
      FDbf->ReadRecordInto(r, rec);
      take(r, rec);
    }
  const auto size = std::size_t(FDbf->RecordSize());
  for (uint32_t r = from; r <= count;) {
    std::string batch = FDbf->ReadRecords(r, kBuildBatch);
    if (batch.size() < size) break;
    for (std::size_t at = 0; at + size <= batch.size(); at += size, ++r) {
      rec.assign(batch, at, size);
      take(r, rec);
    }
  }
}

void TWorkArea::reindex(uint32_t recNo, const std::string& after, bool appended) {
  TTableShare& s = FDbf->Share();
  if (s.OrdersStale) return;  // they are built again before their next use
  for (auto& file : s.Indexes)
    for (TOrder& o : file->Orders) {
      if (!o.Built) continue;
      // The entry the order holds goes, whatever the file held before this write.
      o.Tree.EraseRecord(recNo);
      if (inOrder(o, after)) o.Tree.Insert({keyOf(o, after), recNo, after[0] == '*'});
    }
  // KeyedCount follows only an append that comes right after it. A gap left by others' appends
  // stays for takeInForeignChanges to fill.
  if (appended && recNo == s.KeyedCount + 1) s.KeyedCount = recNo;
}

std::shared_ptr<TIndexFile> TWorkArea::loadIndex(const std::string& name, const std::string& own) {
  // Each line after the signature is one tag, as tab-separated fields: tag name, key expression,
  // FOR expression, unique flag and descending flag. A flag is true only as "1". A line needs at
  // least a name and a key; absent trailing fields read as empty.
  std::string text;
  if (!ReadOwnIndex(own, text)) throw EDbfError("Not an index file of this engine: " + own);
  auto file = std::make_shared<TIndexFile>();
  file->Name = name;
  file->OwnPath = own;
  std::stringstream in(text);
  std::string line;
  std::getline(in, line);  // the signature
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (file->Orders.size() >= kMaxIndexTags)
      throw EDbfError("Index file " + own + " holds more than " + std::to_string(kMaxIndexTags) + " tags");
    std::vector<std::string> parts;
    std::stringstream ss(line);
    for (std::string part; std::getline(ss, part, '\t');) parts.push_back(part);
    if (parts.size() < 2) throw EDbfError("Damaged index file: " + own);
    parts.resize(5);
    TOrder o;
    o.Tag = Upper(TrimBlanks(parts[0]));
    o.File = name;
    try {
      o.Key = Compile(parts[1]);
      o.For = Compile(parts[2]);
    } catch (const EExprError& e) {
      throw EDbfError("Index tag " + o.Tag + " of " + own + ": " + e.what());
    }
    // The key's expression and byte lengths are checked, and FOR must be logical, before the tag
    // is kept.
    if (o.Key.Empty()) throw EDbfError("Index tag " + o.Tag + " has no key");
    checkKeyLength(o, own);
    if (!o.For.Empty() && o.For.Type() != TType::Logical) throw EDbfError("Index tag " + o.Tag + " has a FOR condition that is not logical");
    o.Unique = parts[3] == "1";
    o.Descending = parts[4] == "1";
    file->Orders.push_back(std::move(o));
  }
  return file;
}

int TWorkArea::OpenIndex(const std::string& file) {
  // enter brings the orders up to date before the order list grows.
  enter();
  ensureOrders();
  TTableShare& s = FDbf->Share();
  std::string given = FindFileAnyCase(file);
  std::string own = given;
  std::string text;
  // A named file that is not this engine's own is reported once per table. The engine's own file
  // of the same base name with kIndexExtension is used instead. When only the other program's file
  // exists, the result is 0.
  if (!Exists(given) || !ReadOwnIndex(given, text)) {
    // Another program's index of that name is left alone; this engine keeps its tags beside it.
    if (Exists(given) && std::find(s.ReportedForeign.begin(), s.ReportedForeign.end(), given) == s.ReportedForeign.end()) {
      s.ReportedForeign.push_back(given);
      Notice = "Index file " + given + " is not one of this engine's; it is left alone";
    }
    own = FindFileAnyCase(WithExtension(file, kIndexExtension));
    if (!Exists(own)) {
      if (Exists(given)) return 0;
      throw EDbfError("Index file does not exist: " + file);
    }
  }
  // Returns the number of the file's first order in this area, 1-based across files in opening
  // order; n counts the orders of the files before i. Example: with files of 3 and 2 orders open,
  // reopening the second returns 4.
  for (std::size_t i = 0, n = 0; i < FIndexFiles.size(); n += FIndexFiles[i]->Orders.size(), ++i)
    if (FIndexFiles[i]->OwnPath == own) return FIndexFiles[i]->Orders.empty() ? 0 : int(n + 1);
  std::shared_ptr<TIndexFile> index;
  // A file that another area of the same table already loaded is shared rather than read again.
  for (auto& f : s.Indexes)
    if (f->OwnPath == own) index = f;
  if (!index) {
    index = loadIndex(Exists(given) ? given : file, own);
    s.Indexes.push_back(index);
  }
  // A file with no tags gives 0.
  int first = index->Orders.empty() ? 0 : OrderCount() + 1;
  FIndexFiles.push_back(index);
  for (TOrder& o : index->Orders) FOrders.push_back(&o);
  return first;
}

void TWorkArea::CloseIndexes() {
  // Drops only this area's view of the indexes; the shared trees stay with the table.
  FIndexFiles.clear();
  FOrders.clear();
  FOrder = 0;
  FScopeLow.clear();
  FScopeHigh.clear();
  FRankKnown = false;
}

void TWorkArea::SetOrder(int order) {
  // Any number outside 1..OrderCount selects record order. The scope is cleared along with the old
  // order.
  FOrder = (order >= 1 && order <= OrderCount()) ? order : 0;
  FScopeLow.clear();
  FScopeHigh.clear();
  FRankKnown = false;
}

const TOrder* TWorkArea::Order(int order) const {
  return (order >= 1 && order <= OrderCount()) ? FOrders[std::size_t(order - 1)] : nullptr;
}

int TWorkArea::TagArea(const std::string& tag) const {
  // Tags are compared without case against the trimmed name. The result is the 1-based order
  // number, or 0.
  for (int i = 0; i < OrderCount(); ++i)
    if (strcasecmp(FOrders[std::size_t(i)]->Tag.c_str(), TrimBlanks(tag).c_str()) == 0) return i + 1;
  return 0;
}

bool TWorkArea::SetScope(const std::string& low, const std::string& high) {
  // Record order can clear a scope but not set one; false reports the refusal.
  if (FOrder == 0 && (!low.empty() || !high.empty())) return false;
  FScopeLow = low;
  FScopeHigh = high;
  return true;
}

// ---- the record buffer and the file

void TWorkArea::enter(bool fresh) {
  // With fresh false the header sync is skipped. A sync that finds changes voids the cached rank.
  if (FDirty || FPending) flush();
  if (fresh && FDbf->Sync()) FRankKnown = false;
  if (FOrder) ensureOrders();
}

void TWorkArea::freshen(uint32_t recNo) {
  // The header is synced only when the record is not in the cache.
  if (!FDbf->Cached(recNo) && FDbf->Sync()) FRankKnown = false;
}

void TWorkArea::flush() {
  if (!FDirty && !FPending) return;
  bool pending = FPending;
  // The flags are cleared before the write. On failure the buffer goes back to the file's state: a
  // failed append moves to EOF, a failed rewrite reloads the stored record, and the error is
  // passed on.
  FDirty = FPending = false;
  try {
    if (pending) {
      FRecNo = FDbf->AppendRecord(FRecord);
      reindex(FRecNo, FRecord, true);
    } else {
      FDbf->WriteRecord(FRecNo, FRecord);
      reindex(FRecNo, FRecord, false);
    }
  } catch (...) {
    if (pending) gotoEnd();
    else FRecord = FDbf->ReadRecord(FRecNo);
    throw;
  }
  FRankKnown = false;
}

void TWorkArea::Abandon() {
  // Discards edits: a pending append leaves the area at EOF, and a changed record is read again.
  bool pending = FPending;
  FDirty = FPending = false;
  if (pending) gotoEnd();
  else if (!FEof) FRecord = FDbf->ReadRecord(FRecNo);
}

void TWorkArea::Commit() {
  flush();
  // FDbf->Flush is passed whether the commit level is 0.
  FDbf->Flush(FCommitLevel == 0);
}

void TWorkArea::Close() { Commit(); }

uint32_t TWorkArea::RecordCount() {
  FDbf->Sync();
  // A pending append is counted even though it is not yet in the file.
  return FDbf->RecordCount() + (FPending ? 1 : 0);
}

bool TWorkArea::LockRecord(uint32_t recNo) {
  FDbf->Sync();
  // Returns false when the lock is not had within Settings().LockTimeout.
  if (!FDbf->LockRecord(recNo, Settings().LockTimeout)) return false;
  // Whatever another wrote before the lock was had is what the lock holder starts from.
  if (FDbf->Sync()) FRankKnown = false;
  // The record is reloaded only when the buffer holds no unsaved edit, which the reload would
  // otherwise lose.
  if (recNo == FRecNo && !FDirty && !FPending) FRecord = FDbf->ReadRecord(FRecNo);
  return true;
}

void TWorkArea::Unlock(uint32_t recNo) {
  // Edits are written before the lock is released. Record 0 releases every lock.
  flush();
  if (recNo > 0) FDbf->UnlockRecord(recNo);
  else FDbf->UnlockAll();
}

void TWorkArea::PutRecord(const std::string& record) {
  if (FDbf->ReadOnly()) throw EDbfError("Table is open read-only: " + FDbf->Path());
  if (FEof && !FPending) throw EDbfError("No current record to write");
  // The record is cut or padded with spaces to the record size. A pending append stays pending
  // rather than turning into a rewrite.
  FRecord = record.substr(0, std::size_t(FDbf->RecordSize()));
  FRecord.resize(std::size_t(FDbf->RecordSize()), ' ');
  if (!FPending) FDirty = true;
}

void TWorkArea::PutField(int field, const std::string& text) {
  if (FDbf->ReadOnly()) throw EDbfError("Table is open read-only: " + FDbf->Path());
  if (FEof && !FPending) throw EDbfError("No current record to write");
  const TDbfField& f = FDbf->Fields()[std::size_t(field)];
  // Example: width 5 turns ABCDEFG into ABCDE, and AB into AB followed by three spaces.
  std::string value = text.substr(0, std::size_t(f.Width));
  value.resize(std::size_t(f.Width), ' ');
  FRecord.replace(std::size_t(f.Offset), std::size_t(f.Width), value);
  if (!FPending) FDirty = true;
}

void TWorkArea::AppendBlank() {
  // The number is settled under the file's lock when the record is written.
  enter(false);
  if (FDbf->ReadOnly()) throw EDbfError("Table is open read-only: " + FDbf->Path());
  FRecord = TDbfFile::BlankRecord(FDbf->RecordSize());
  FPending = true;
  // FRecNo is provisional; flush takes the number that AppendRecord returns.
  FRecNo = FDbf->RecordCount() + 1;
  FEof = FBof = false;
  FRankKnown = false;
}

void TWorkArea::Delete() {
  enter();
  if (FEof) throw EDbfError("No current record to delete");
  // Deleting a record another holds for editing would pull it from under that edit.
  bool tookLock = !FDbf->Exclusive() && !FDbf->RecordLocked(FRecNo);
  if (tookLock && !FDbf->LockRecord(FRecNo, Settings().LockTimeout))
    throw EDbfError("Record " + std::to_string(FRecNo) + " is locked by another user or task");
  try {
    std::string rec = FDbf->ReadRecord(FRecNo);
    rec[0] = '*';
    FDbf->WriteRecord(FRecNo, rec);
    reindex(FRecNo, rec, false);
    FRecord = rec;
  } catch (...) {
    // Only a lock this call took is released, on failure as on success.
    if (tookLock) FDbf->UnlockRecord(FRecNo);
    throw;
  }
  if (tookLock) FDbf->UnlockRecord(FRecNo);
  FRankKnown = false;
}

void TWorkArea::SetFilter(const std::string& text) {
  // An empty text clears the filter; any other filter text must be logical.
  TExpression e = Compile(text);
  if (!e.Empty() && e.Type() != TType::Logical) throw EExprError("A filter must be a logical expression: " + text);
  FFilter = e;
}

// ---- navigation

int TWorkArea::seqDir() const { return order() && order()->Descending ? -1 : 1; }

bool TWorkArea::passesFilter(const std::string& record) const {
  if (FFilter.Empty()) return true;
  try {
    return FFilter.Evaluate(TView(*this, record), Settings().Exact).Log;
  } catch (const std::exception&) {
    return false;
  }
}

bool TWorkArea::visibleNatural(uint32_t recNo) const {
  // With neither the Deleted setting nor a filter, every record is visible and none is read.
  // FScratch is the read buffer.
  if (!Settings().Deleted && FFilter.Empty()) return true;
  FDbf->ReadRecordInto(recNo, FScratch);
  if (Settings().Deleted && FScratch[0] == '*') return false;
  return passesFilter(FScratch);
}

void TWorkArea::scopeRange(std::size_t& lo, std::size_t& hi) const {
  const TOrderTree& t = order()->Tree;
  // lo is the first entry not below the low scope and hi the first entry above the high one, both
  // by prefix comparison on the ascending tree. Example: keys A, B, B, C with scope B to B give lo
  // 1 and hi 3.
  lo = FScopeLow.empty() ? 0 : t.PartitionPoint([&](const TOrderTree::TEntry& e) { return CompareWithText(e.Key, FScopeLow) < 0; });
  hi = FScopeHigh.empty() ? t.Size()
                          : t.PartitionPoint([&](const TOrderTree::TEntry& e) { return CompareWithText(e.Key, FScopeHigh) <= 0; });
  // hi never falls below lo, so an inverted scope is empty.
  hi = std::max(lo, hi);
}

// The first visible entry at or beyond rank, going dir; npos when there is none.
std::size_t TWorkArea::firstVisible(std::size_t rankAt, int dir) {
  // CountBefore(r, live) counts the counted entries before rank r; when live is set, deleted
  // entries are not counted. SelectCounted(k) finds the k-th counted entry. So a forward search
  // finds the first counted entry at or after r, and a backward search the last at or before r,
  // within [lo, hi).
  const TOrderTree& t = order()->Tree;
  bool live = Settings().Deleted;
  std::size_t lo = 0, hi = 0;
  scopeRange(lo, hi);
  // A start of npos becomes -1. A backward search then finds nothing left, and a forward search
  // raises it to lo.
  auto r = int64_t(rankAt == TOrderTree::npos ? -1 : int64_t(rankAt));
  for (;;) {
    std::size_t s = 0;
    if (dir > 0) {
      r = std::max<int64_t>(r, int64_t(lo));
      if (r >= int64_t(hi)) return TOrderTree::npos;
      s = t.SelectCounted(t.CountBefore(std::size_t(r), live), live);
      if (s == TOrderTree::npos || s >= hi) return TOrderTree::npos;
    } else {
      r = std::min<int64_t>(r, int64_t(hi) - 1);
      if (r < int64_t(lo)) return TOrderTree::npos;
      std::size_t k = t.CountBefore(std::size_t(r) + 1, live);
      if (k == 0) return TOrderTree::npos;
      s = t.SelectCounted(k - 1, live);
      if (s < lo) return TOrderTree::npos;
    }
    // The filter is tested on the stored record. A failure moves one rank on in the same
    // direction.
    if (FFilter.Empty() || passesFilter(FDbf->ReadRecord(t.At(s).RecNo))) return s;
    r = int64_t(s) + dir;
  }
}

bool TWorkArea::locate() {
  if (FEof) return false;
  uint64_t gen = FDbf->Share().Generation;
  // The cached rank stands as long as no order has changed since it was found.
  if (FRankKnown && FRankGeneration == gen) return true;
  const TOrder& o = *order();
  std::string rec = FDbf->ReadRecord(FRecNo);
  // The rank is found by key and record number. A record the order does not hold, such as one
  // whose FOR is false, gets the rank where it would be, with FInOrder false.
  FRank = o.Tree.RankOf(keyOf(o, rec), FRecNo);
  FInOrder = FRank < o.Tree.Size() && o.Tree.At(FRank).RecNo == FRecNo;
  FRankKnown = true;
  FRankGeneration = gen;
  return true;
}

void TWorkArea::gotoRank(std::size_t rank) {
  // The rank is known here, so the cache is valid at once.
  FRank = rank;
  FInOrder = true;
  FRankKnown = true;
  FRankGeneration = FDbf->Share().Generation;
  FRecNo = order()->Tree.At(rank).RecNo;
  FDbf->ReadRecordInto(FRecNo, FRecord);
  FEof = false;
}

void TWorkArea::gotoRecord(uint32_t recNo) {
  FRankKnown = false;
  FRecNo = recNo;
  FDbf->ReadRecordInto(recNo, FRecord);
  FEof = false;
}

void TWorkArea::gotoEnd() {
  FRankKnown = false;
  // EOF is the phantom record one past the last, with a blank buffer.
  FRecNo = FDbf->RecordCount() + 1;
  FRecord = TDbfFile::BlankRecord(FDbf->RecordSize());
  FEof = true;
}

void TWorkArea::GoTop() {
  enter();
  FBof = false;
  if (order()) {
    int dir = seqDir();
    // A descending order starts from the tree's last entry. When nothing is visible, the area is
    // at EOF with BOF set too.
    std::size_t s = firstVisible(dir > 0 ? 0 : order()->Tree.Size() - 1, dir);
    if (s != TOrderTree::npos) return gotoRank(s);
  } else {
    for (uint32_t r = 1; r <= FDbf->RecordCount(); ++r)
      if (visibleNatural(r)) return gotoRecord(r);
  }
  gotoEnd();
  FBof = true;
}

void TWorkArea::GoBottom() {
  enter();
  FBof = false;
  if (order()) {
    // The bottom is found by walking against the sequence, from the other end of the tree.
    int dir = -seqDir();
    std::size_t s = firstVisible(dir > 0 ? 0 : order()->Tree.Size() - 1, dir);
    if (s != TOrderTree::npos) return gotoRank(s);
  } else {
    for (uint32_t r = FDbf->RecordCount(); r >= 1; --r)
      if (visibleNatural(r)) return gotoRecord(r);
  }
  gotoEnd();
  FBof = true;
}

void TWorkArea::Go(int32_t recNo) {
  enter();
  FBof = false;
  // Out-of-range numbers go to EOF. A valid number is taken even when the record is filtered out
  // or deleted.
  if (recNo < 1 || uint32_t(recNo) > FDbf->RecordCount()) return gotoEnd();
  gotoRecord(uint32_t(recNo));
}

void TWorkArea::Skip(int32_t count) {
  // A step through the records as they lie looks at the header when it reads past its cache;
  // a step in an order goes by the order, which must know of every change first.
  enter(count == 0 || order() != nullptr);
  if (count == 0) {
    // Skip(0) reads the current record again from the file.
    if (!FEof) FRecord = FDbf->ReadRecord(FRecNo);
    return;
  }
  FBof = false;
  int64_t moves = std::llabs(int64_t(count));
  if (!order()) {
    int step = count > 0 ? 1 : -1;
    // From EOF, a backward skip starts at the last record plus 1, and a forward skip stays at EOF.
    int64_t cur = FEof ? int64_t(FDbf->RecordCount()) + 1 : int64_t(FRecNo);
    if (FEof && count > 0) return gotoEnd();
    for (int64_t i = 0; i < moves; ++i) {
      int64_t r = cur + step;
      for (;; r += step) {
        if (r >= 1) freshen(uint32_t(r));
        if (r < 1 || r > int64_t(FDbf->RecordCount()) || visibleNatural(uint32_t(r))) break;
      }
      if (r > int64_t(FDbf->RecordCount())) return gotoEnd();
      // Stepping before the first record lands on the top with BOF set.
      if (r < 1) {
        GoTop();
        FBof = true;
        return;
      }
      cur = r;
    }
    return gotoRecord(uint32_t(cur));
  }
  int step = count > 0 ? seqDir() : -seqDir();
  int64_t cur = 0;
  bool in = true;
  if (FEof) {
    if (count > 0) return gotoEnd();
    // From EOF the start lies past the end of the sequence: Size in an ascending tree, -1 in a
    // descending one.
    cur = seqDir() > 0 ? int64_t(order()->Tree.Size()) : -1;
  } else {
    locate();
    cur = int64_t(FRank);
    in = FInOrder;
  }
  for (int64_t i = 0; i < moves; ++i) {
    // A record outside the order has its rank at the place it would be. So the first step forward
    // takes that rank itself, and a step backward the rank before it.
    int64_t start = in ? cur + step : (step > 0 ? cur : cur - 1);
    std::size_t s = start < 0 ? TOrderTree::npos : firstVisible(std::size_t(start), step);
    if (s == TOrderTree::npos) {
      if (count > 0) return gotoEnd();
      GoTop();
      FBof = true;
      return;
    }
    cur = int64_t(s);
    in = true;
  }
  gotoRank(std::size_t(cur));
}

uint32_t TWorkArea::Step(int32_t count, char* record) {
  // One step in record order onto a record the cache holds is what Skip would do without its
  // look at the header, which a cached record does not need either.
  if ((count == 1 || count == -1) && !FEof && !FDirty && !FPending && !FOrder && FFilter.Empty() && !Settings().Deleted) {
    // The fast path needs a one-step move in record order, with no edit, filter or Deleted
    // setting, and the neighbouring record in the cache. The copy goes to both the buffer and the
    // caller.
    uint32_t r = FRecNo + uint32_t(count);
    const char* p = FDbf->CachedRecord(r);
    const auto size = std::size_t(FDbf->RecordSize());
    if (p && FRecord.size() == size) {
      FRecNo = r;
      FBof = false;
      FRankKnown = false;
      CopyRecord(FRecord.data(), p, size);
      CopyRecord(record, p, size);
      return r;
    }
  }
  return skipAndCopy(count, record);
}

uint32_t TWorkArea::skipAndCopy(int32_t count, char* record) {
  uint32_t before = FRecNo;
  Skip(count);
  // 0 means the skip ran off the end in its direction or did not move.
  if ((count >= 0 ? FEof : FBof) || FRecNo == before) return 0;
  std::memcpy(record, FRecord.data(), FRecord.size());
  return FRecNo;
}

bool TWorkArea::Seek(const std::string& text) {
  enter();
  FFound = false;
  FBof = false;
  const TOrder* o = order();
  if (!o) throw EDbfError("Seek needs an active order");
  std::string key = text;
  if (o->Key.Type() == TType::Logical) {
    // Logical keys are filed as T and F; the seek may spell them as the language does.
    std::string k = Upper(TrimBlanks(text));
    if (k == ".T." || k == ".Y." || k == "T" || k == "Y") key = "T";
    else if (k == ".F." || k == ".N." || k == "F" || k == "N") key = "F";
  }
  bool exact = Settings().Exact;
  // With Exact on, text keys compare whole; otherwise a key compares over the seek text's length.
  // A match also needs the key to be at least as long as the seek text.
  auto cmp = [&](const TKey& k) { return exact && !k.Numeric ? CompareText(k.Str, key) : CompareWithText(k, key); };
  auto match = [&](const TKey& k) { return cmp(k) == 0 && (k.Numeric || exact || k.Str.size() >= key.size()); };
  const TOrderTree& t = o->Tree;
  int dir = seqDir();
  std::size_t start;
  // An ascending order starts at the first key not below the text, a descending order at the last
  // key not above it.
  if (dir > 0) {
    start = t.PartitionPoint([&](const TOrderTree::TEntry& e) { return cmp(e.Key) < 0; });
  } else {
    std::size_t upto = t.PartitionPoint([&](const TOrderTree::TEntry& e) { return cmp(e.Key) <= 0; });
    start = upto == 0 ? TOrderTree::npos : upto - 1;
  }
  std::size_t s = start == TOrderTree::npos ? TOrderTree::npos : firstVisible(start, dir);
  while (s != TOrderTree::npos) {
    const TKey& k = t.At(s).Key;
    if (match(k)) {
      FFound = true;
      gotoRank(s);
      return true;
    }
    // Entries that compare equal but do not match are passed over; the first unequal entry ends
    // the search.
    if (cmp(k) != 0) break;
    if (int64_t(s) + dir < 0) {
      s = TOrderTree::npos;
      break;
    }
    s = firstVisible(s + std::size_t(int64_t(dir)), dir);
  }
  // With SoftSeek the area rests on the next entry in sequence and reports not found; otherwise it
  // goes to EOF.
  if (s != TOrderTree::npos && Settings().SoftSeek) {
    gotoRank(s);
    return false;
  }
  gotoEnd();
  return false;
}

std::size_t TWorkArea::visibleBefore(std::size_t rank) {
  // Visible entries in sequence before the entry at rank (or before where it would be).
  const TOrderTree& t = order()->Tree;
  bool live = Settings().Deleted;
  std::size_t lo = 0, hi = 0;
  scopeRange(lo, hi);
  // Without a filter the answer comes from the counts alone. Example, ascending: with the scope
  // starting at rank 2, rank 5 gives the counted entries among ranks 2 to 4.
  if (FFilter.Empty()) {
    if (seqDir() > 0) {
      std::size_t r = std::clamp(rank, lo, hi);
      return t.CountBefore(r, live) - t.CountBefore(lo, live);
    }
    // A descending sequence counts down from hi, and the current entry is left out of the count
    // when it is in the order.
    std::size_t r = std::clamp(rank + (FInOrder ? 1 : 0), lo, hi);
    return t.CountBefore(hi, live) - t.CountBefore(r, live);
  }
  // With a filter, the visible entries are walked from the start of the sequence.
  std::size_t n = 0;
  int dir = seqDir();
  for (std::size_t s = firstVisible(dir > 0 ? 0 : t.Size() - 1, dir); s != TOrderTree::npos;
       s = (dir < 0 && s == 0) ? TOrderTree::npos : firstVisible(s + std::size_t(int64_t(dir)), dir)) {
    if (dir > 0 ? s >= rank : (FInOrder ? s <= rank : s < rank)) break;
    ++n;
  }
  return n;
}

uint32_t TWorkArea::Count() {
  // Counts the visible records within the scope. In an order without a filter, the number comes
  // from the tree's counts.
  enter();
  if (!order()) {
    uint32_t n = 0;
    for (uint32_t r = 1; r <= FDbf->RecordCount(); ++r) n += visibleNatural(r) ? 1 : 0;
    return n;
  }
  const TOrderTree& t = order()->Tree;
  if (FFilter.Empty()) {
    std::size_t lo = 0, hi = 0;
    scopeRange(lo, hi);
    bool live = Settings().Deleted;
    return uint32_t(t.CountBefore(hi, live) - t.CountBefore(lo, live));
  }
  uint32_t n = 0;
  for (std::size_t s = firstVisible(0, 1); s != TOrderTree::npos; s = firstVisible(s + 1, 1)) ++n;
  return n;
}

uint32_t TWorkArea::FilterCount() {
  // Ignores the order and its scope: counts the records that pass the Deleted setting and the
  // filter.
  enter();
  uint32_t n = 0;
  for (uint32_t r = 1; r <= FDbf->RecordCount(); ++r) n += visibleNatural(r) ? 1 : 0;
  return n;
}

double TWorkArea::OrderPosition() {
  // The position is the current record's place among the visible records divided by their count,
  // in (0, 1]. EOF, or no visible record, gives 0. Example: with 4 visible records and the current
  // one second, the position is 0.5.
  uint32_t total = Count();
  if (FEof || !total) return 0.0;
  if (!order()) {
    uint32_t rank = 0;
    for (uint32_t r = 1; r <= FRecNo && r <= FDbf->RecordCount(); ++r) rank += visibleNatural(r) ? 1 : 0;
    return double(rank) / double(total);
  }
  locate();
  std::size_t before = visibleBefore(FRank);
  // The current record itself counts when it is one of the visible ones.
  bool self = FInOrder && order()->Tree.Counted(FRank, Settings().Deleted) && passesFilter(FRecord);
  std::size_t lo = 0, hi = 0;
  scopeRange(lo, hi);
  // A record outside the scope does not count itself.
  if (FRank < lo || FRank >= hi) self = false;
  return double(std::min<std::size_t>(before + (self ? 1 : 0), total)) / double(total);
}

void TWorkArea::SetOrderPosition(double fraction) {
  uint32_t total = Count();
  if (!total || !(fraction > 0)) return GoTop();
  // The fraction times the count, rounded and kept within 1..total, is the wanted place: 0.34 of
  // 10 records is the third visible record.
  auto want = std::clamp<uint32_t>(static_cast<uint32_t>(std::lround(fraction * total)), 1u, total);
  if (order() && FFilter.Empty()) {
    const TOrderTree& t = order()->Tree;
    bool live = Settings().Deleted;
    std::size_t lo = 0, hi = 0;
    scopeRange(lo, hi);
    std::size_t s = seqDir() > 0 ? t.SelectCounted(t.CountBefore(lo, live) + want - 1, live)
                                 : t.SelectCounted(t.CountBefore(hi, live) - want, live);
    if (s != TOrderTree::npos) return gotoRank(s);
  }
  // With a filter, or in record order, the place is reached by skipping from the top.
  GoTop();
  if (want > 1) Skip(int32_t(want - 1));
}

}  // namespace xbe
