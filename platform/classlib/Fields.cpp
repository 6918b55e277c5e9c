/*
 * Field objects read and write one column of a data set's current record through the data set's
 * GetFieldData and SetFieldData. The base TField holds the name and the link to the data set. It
 * checks states before writes, and its typed accessors raise until a subclass overrides them. Each
 * typed subclass converts between one stored binary form (32-bit or 16-bit integer, double, 16-bit
 * flag, 32-bit day number) and text, numbers and variants. Blob and memo fields go through the
 * data set's blob streams instead. CreateFieldOfType maps a field type to its class.
 */
#include "platform/classlib/Fields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/classlib/DataSet.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Regional.h"

namespace {

// States in which a field may be written besides editing: the data set fills its own buffers.
bool InternalWriteState(TDataSetState s) { return s == dsCalcFields || s == dsFilter || s == dsNewValue || s == dsSetKey; }

// Text to a number with the user's decimal separator or ".".
bool ParseFloat(const AnsiString& text, double& out) {
  // With ',' as the separator, " 3,25 " becomes "3.25" and reads as 3.25; a '.' is left alone, so
  // it is accepted as well.
  AnsiString s = Trim(text);
  for (char& c : s)
    if (c == FormatSettings().DecimalSeparator) c = '.';
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The whole text must be used up: "12abc" stops at 'a' and fails.
  return end && *end == 0;
}

}  // namespace

std::vector<AnsiString> SplitFieldNames(const AnsiString& names) {
  std::vector<AnsiString> out;
  std::size_t start = 0;
  // The loop runs while start is at most the length, so the piece after the last ';' is read too.
  // For "A;" it yields "A" and then an empty piece, which is dropped. Blank pieces are skipped, so
  // "A; ;B" gives A and B, and an empty text gives none.
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == AnsiString::npos) end = names.size();
    AnsiString name = Trim(std::string_view(names).substr(start, end - start));
    if (!name.empty()) out.push_back(name);
    start = end + 1;
  }
  return out;
}

// A field refers to no other component: a data set's thousands of fields need not hear its notices.
TField::TField(TComponent* AOwner) : TComponent(AOwner) { IgnoreNotices(); }

TField::~TField() {
  // The data set's field list holds plain pointers, so a field that goes must leave it.
  if (FDataSet) FDataSet->removeField(this);
}

void TField::SetDataSet(TDataSet* value) {
  if (value == FDataSet) return;
  // Fields may join or leave only closed data sets, on both sides of the move.
  if ((FDataSet && FDataSet->Active()) || (value && value->Active()))
    throw EDatabaseError("Cannot perform this operation on an open dataset");
  // The duplicate check runs before the field leaves its old data set, so a refusal leaves it
  // where it was.
  if (value && !FFieldName.empty() && value->FindField(FFieldName))
    throw EDatabaseError("Duplicate field name '%s'", {FFieldName});
  if (FDataSet) FDataSet->removeField(this);
  if (value) value->addField(this);
}

void TField::SetFieldName(const AnsiString& value) {
  if (value == FFieldName) return;
  // An empty name is never checked, and the field itself does not count as a clash.
  if (FDataSet && !value.empty())
    if (TField* other = FDataSet->FindField(value); other && other != this)
      throw EDatabaseError("Duplicate field name '%s'", {value});
  FFieldName = value;
  if (FDataSet) {
    // The data set's name map goes stale, and the links hear that the field list changed.
    FDataSet->fieldRenamed();
    FDataSet->DataEvent(deFieldListChange);
  }
}

bool TField::GetData(void* buffer) const {
  // Without an open data set there is no record, so every typed getter falls back to its empty
  // value.
  if (!FDataSet || !FDataSet->Active()) return false;
  return FDataSet->GetFieldData(const_cast<TField*>(this), buffer);
}

void TField::CheckWrite() const {
  if (!FDataSet) throw EDatabaseError("Field '%s' has no dataset", {FFieldName});
  FDataSet->CheckActive();
  TDataSetState s = FDataSet->State();
  // Editing states allow writes; so do the internal states in which the data set fills its own
  // buffers. Read-only fields are refused everywhere but in those internal states.
  if (!IsEditState(s) && !InternalWriteState(s)) FDataSet->NotEditingError();
  if (FReadOnly && !InternalWriteState(s)) throw EDatabaseError("Field '%s' cannot be modified", {FFieldName});
}

void TField::SetData(const void* buffer) {
  CheckWrite();
  FDataSet->SetFieldData(this, buffer);
  // Only edits mark the record modified; writes made while calculating or filtering do not.
  if (IsEditState(FDataSet->State())) FDataSet->SetModified(true);
}

void TField::AccessError(const char* typeName) const {
  throw EDatabaseError("Cannot access field '%s' as type %s", {FFieldName, AnsiString(typeName)});
}

// Each typed accessor of the base raises. A subclass overrides only those it supports, so
// TBooleanField::AsFloat raises "Cannot access field 'X' as type Float".
AnsiString TField::AsString() const { AccessError("String"); }
void TField::SetAsString(const AnsiString&) { AccessError("String"); }
int64_t TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int64_t) { AccessError("Integer"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }

// The default goes through text, so it works for any subclass with an AsString.
Variant TField::AsVariant() const { return IsNull() ? Variant::Null() : Variant(AsString()); }

void TField::SetAsVariant(const Variant& value) {
  // A null value clears the field whatever its type.
  if (VarIsNull(value)) return Clear();
  switch (FDataType) {
    case ftSmallint:
    case ftInteger:
    // Words also go through SetAsInteger, so the range check of the subclass applies; types not
    // listed are given as text.
    case ftWord: return SetAsInteger(value.AsInteger());
    case ftFloat:
    case ftCurrency: return SetAsFloat(value.AsDouble());
    case ftBoolean: return SetAsBoolean(value.AsBoolean());
    case ftDate:
    case ftDateTime: return SetAsDateTime(value.AsDateTime());
    default: return SetAsString(value.AsString());
  }
}

AnsiString TField::DisplayText() {
  AnsiString text;
  // A text handler takes the place of GetText entirely.
  if (OnGetText) OnGetText(this, text, true);
  else text = GetText(true);
  return text;
}

// ---- typed fields ----

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftString);
  SetSize(20);
}

AnsiString TStringField::AsString() const {
  // One zero more than the data size, so the text is terminated even when it fills the whole
  // field.
  std::vector<char> buf(std::size_t(DataSize()) + 1, 0);
  if (!GetData(buf.data())) return AnsiString();
  return AnsiString(buf.data());
}

void TStringField::SetAsString(const AnsiString& value) {
  // Never more than the field holds: the rest of the text is cut.
  std::vector<char> buf(std::size_t(DataSize()), 0);
  // The buffer is zero-filled first, so shorter texts are padded with zeros: with Size 20, a text
  // of 25 characters keeps its first 20.
  std::memcpy(buf.data(), value.data(), std::min<std::size_t>(value.size(), std::size_t(Size())));
  SetData(buf.data());
}

int64_t TStringField::AsInteger() const {
  int64_t v = 0;
  // "  42 " reads as 42; the error shows the stored text untrimmed.
  if (!TryStrToInt(Trim(AsString()), v)) throw EConvertError("'%s' is not a valid integer value", {AsString()});
  return v;
}

double TStringField::AsFloat() const {
  double v = 0;
  if (!ParseFloat(AsString(), v)) throw EConvertError("'%s' is not a valid floating point value", {AsString()});
  return v;
}

bool TStringField::AsBoolean() const {
  AnsiString s = UpperCase(Trim(AsString()));
  // Only the first letter counts: "yes" and "True" are true, while "1" and an empty text are
  // false.
  return !s.empty() && (s[0] == 'T' || s[0] == 'Y');
}

Variant TStringField::AsVariant() const { return IsNull() ? Variant::Null() : Variant(AsString()); }

TIntegerField::TIntegerField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftInteger); }

// Reads the 32-bit form and widens it; narrower subclasses override this for their own width.
bool TIntegerField::readValue(int64_t& value) const {
  int32_t v = 0;
  if (!GetData(&v)) return false;
  value = v;
  return true;
}

void TIntegerField::writeValue(int64_t value) {
  int32_t v = static_cast<int32_t>(value);
  SetData(&v);
}

int64_t TIntegerField::AsInteger() const {
  int64_t v = 0;
  return readValue(v) ? v : 0;
}

void TIntegerField::SetAsInteger(int64_t value) {
  // The range is checked before the value is narrowed. For a smallint field, 40000 raises with the
  // range -32768 to 32767.
  if (value < FMinValue || value > FMaxValue)
    throw EDatabaseError("%s is not a valid value for field '%s'. The allowed range is %s to %s",
                         {IntToStr(value), FieldName(), IntToStr(FMinValue), IntToStr(FMaxValue)});
  writeValue(value);
}

// llround rounds half away from zero, so 2.5 becomes 3 and -2.5 becomes -3 before the range check.
void TIntegerField::SetAsFloat(double value) { SetAsInteger(static_cast<int64_t>(std::llround(value))); }

AnsiString TIntegerField::AsString() const {
  int64_t v = 0;
  return readValue(v) ? IntToStr(v) : AnsiString();
}

void TIntegerField::SetAsString(const AnsiString& value) {
  AnsiString s = Trim(value);
  // A blank text means null, not zero.
  if (s.empty()) return Clear();
  int64_t v = 0;
  if (!TryStrToInt(s, v)) throw EConvertError("'%s' is not a valid integer value", {value});
  SetAsInteger(v);
}

Variant TIntegerField::AsVariant() const {
  int64_t v = 0;
  return readValue(v) ? Variant(v) : Variant::Null();
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftSmallint);
  FMinValue = INT16_MIN;
  FMaxValue = INT16_MAX;
}

bool TSmallintField::readValue(int64_t& value) const {
  int16_t v = 0;
  if (!GetData(&v)) return false;
  value = v;
  return true;
}

// SetAsInteger has already checked the range, so the 16-bit cast keeps the value.
void TSmallintField::writeValue(int64_t value) {
  int16_t v = static_cast<int16_t>(value);
  SetData(&v);
}

// Words are written by the smallint writeValue and read back as unsigned. 65535 passes the range
// check, is stored as the 16 bits of -1, and reads back as 65535.
TWordField::TWordField(TComponent* AOwner) : TSmallintField(AOwner) {
  SetDataType(ftWord);
  FMinValue = 0;
  FMaxValue = UINT16_MAX;
}

bool TWordField::readValue(int64_t& value) const {
  uint16_t v = 0;
  if (!GetData(&v)) return false;
  value = v;
  return true;
}

TFloatField::TFloatField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftFloat); }

double TFloatField::AsFloat() const {
  double v = 0;
  return GetData(&v) ? v : 0;
}

void TFloatField::SetAsFloat(double value) { SetData(&value); }

int64_t TFloatField::AsInteger() const {
  double v = AsFloat();
  // Rounded half away from zero, as llround does; below 2^52 the fraction is exact.
  if (!(std::fabs(v) < 4503599627370496.0)) return static_cast<int64_t>(std::llround(v));
  auto i = static_cast<int64_t>(v);
  double fraction = v - static_cast<double>(i);
  // Truncation, then rounding by the fraction: 2.5 gives i 2 and fraction 0.5, so 3; -2.5 gives -2
  // and -0.5, so -3; 2.49 gives 2.
  return fraction >= 0.5 ? i + 1 : fraction <= -0.5 ? i - 1 : i;
}

AnsiString TFloatField::AsString() const {
  double v = 0;
  return GetData(&v) ? FloatToStr(v) : AnsiString();
}

void TFloatField::SetAsString(const AnsiString& value) {
  if (Trim(value).empty()) return Clear();
  double v = 0;
  if (!ParseFloat(value, v)) throw EConvertError("'%s' is not a valid floating point value", {value});
  SetAsFloat(v);
}

AnsiString TFloatField::GetText(bool displayText) const {
  double v = 0;
  if (!GetData(&v)) return AnsiString();
  if (!displayText || FDisplayFormat.empty()) return FloatToStr(v);
  // "0", "0.0", "0.00": as many places as there are characters after the point.
  std::size_t dot = FDisplayFormat.find('.');
  // Each character after the first '.' counts as one place: with "0.00", 3.14159 shows as "3.14";
  // with "0" it shows as "3".
  int places = dot == AnsiString::npos ? 0 : int(FDisplayFormat.size() - dot - 1);
  return FloatToStrF(v, TFloatFormat::ffFixed, 18, places);
}

Variant TFloatField::AsVariant() const {
  double v = 0;
  return GetData(&v) ? Variant(v) : Variant::Null();
}

// The same double form and conversions as TFloatField; only the type differs.
TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) { SetDataType(ftCurrency); }

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBoolean); }

bool TBooleanField::AsBoolean() const {
  int16_t v = 0;
  // Stored as 16 bits; any nonzero value is true, and null reads as false.
  return GetData(&v) && v != 0;
}

void TBooleanField::SetAsBoolean(bool value) {
  int16_t v = value ? 1 : 0;
  SetData(&v);
}

AnsiString TBooleanField::AsString() const {
  int16_t v = 0;
  if (!GetData(&v)) return AnsiString();
  return v ? "True" : "False";
}

void TBooleanField::SetAsString(const AnsiString& value) {
  AnsiString s = UpperCase(Trim(value));
  if (s.empty()) return Clear();
  // Matching is case-blind after trimming, so " yes " is true; anything not listed raises.
  if (s == "T" || s == "TRUE" || s == "Y" || s == "YES" || s == "1") return SetAsBoolean(true);
  if (s == "F" || s == "FALSE" || s == "N" || s == "NO" || s == "0") return SetAsBoolean(false);
  throw EConvertError("'%s' is not a valid boolean value for field '%s'", {value, FieldName()});
}

Variant TBooleanField::AsVariant() const {
  int16_t v = 0;
  return GetData(&v) ? Variant(v != 0) : Variant::Null();
}

int32_t DateToDayNumber(TDateTime value) {
  // floor drops the time of day, so 1.75 and 1.0 give the same day, and -0.5 gives the day of -1.
  // DateDelta shifts the result into the stored numbering.
  double day = std::floor(value) + DateDelta;
  // A NaN fails both comparisons and raises here as well.
  if (!(day >= INT32_MIN && day <= INT32_MAX)) throw EDatabaseError("A date outside the calendar cannot be stored");
  return static_cast<int32_t>(day);
}

TDateField::TDateField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDate); }

TDateTime TDateField::AsDateTime() const {
  int32_t day = 0;
  // Null reads as 0.0.
  return GetData(&day) ? DayNumberToDate(day) : 0.0;
}

void TDateField::SetAsDateTime(TDateTime value) {
  int32_t day = DateToDayNumber(value);
  SetData(&day);
}

AnsiString TDateField::AsString() const {
  int32_t day = 0;
  // Day 0 is what an impossible stored date reads as: there is a value, but no date to show.
  if (!GetData(&day) || day <= 0) return AnsiString();
  return DateToStr(DayNumberToDate(day));
}

void TDateField::SetAsString(const AnsiString& value) {
  if (Trim(value).empty()) return Clear();
  SetAsDateTime(StrToDate(value));
}

Variant TDateField::AsVariant() const {
  int32_t day = 0;
  return GetData(&day) ? Variant::FromDate(DayNumberToDate(day)) : Variant::Null();
}

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }

// Reads the whole blob stream from its start; a closed data set gives an empty text.
AnsiString TBlobField::AsString() const {
  TDataSet* set = DataSet();
  if (!set || !set->Active()) return AnsiString();
  std::unique_ptr<TStream> s = set->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  AnsiString text(static_cast<std::size_t>(s->Size()), '\0');
  s->Seek(0, soFromBeginning);
  s->Read(text.data(), s->Size());
  // Memo texts end at their terminating zero.
  if (std::size_t nul = text.find('\0'); DataType() == ftMemo && nul != AnsiString::npos) text.resize(nul);
  return text;
}

void TBlobField::SetAsString(const AnsiString& value) {
  // Write permission is checked before any stream is made.
  CheckWrite();
  std::unique_ptr<TStream> s = DataSet()->CreateBlobStream(this, bmWrite);
  s->Write(value.data(), static_cast<int64_t>(value.size()));
  s.reset();  // the stream hands its bytes to the record when it goes
  // Modified is set only after the stream is gone, once the record holds the bytes.
  if (IsEditState(DataSet()->State())) DataSet()->SetModified(true);
}

Variant TBlobField::AsVariant() const { return IsNull() ? Variant::Null() : Variant(AsString()); }

void TBlobField::LoadFromStream(TStream& stream) {
  // Copies the whole source stream from its start, whatever its current position.
  AnsiString data(static_cast<std::size_t>(stream.Size()), '\0');
  stream.Seek(0, soFromBeginning);
  stream.Read(data.data(), stream.Size());
  SetAsString(data);
}

void TBlobField::SaveToStream(TStream& stream) const {
  AnsiString data = AsString();
  // Writes at the stream's current position, without rewinding it first.
  stream.Write(data.data(), static_cast<int64_t>(data.size()));
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }

std::unique_ptr<TField> CreateFieldOfType(TFieldType type, TComponent* owner) {
  switch (type) {
    case ftString: return std::make_unique<TStringField>(owner);
    case ftSmallint: return std::make_unique<TSmallintField>(owner);
    case ftInteger: return std::make_unique<TIntegerField>(owner);
    case ftWord: return std::make_unique<TWordField>(owner);
    case ftBoolean: return std::make_unique<TBooleanField>(owner);
    case ftFloat: return std::make_unique<TFloatField>(owner);
    case ftCurrency: return std::make_unique<TCurrencyField>(owner);
    case ftDate: return std::make_unique<TDateField>(owner);
    case ftMemo: return std::make_unique<TMemoField>(owner);
    case ftBlob: return std::make_unique<TBlobField>(owner);
    // Any other type gives no field, so callers must test for nullptr.
    default: return nullptr;
  }
}
