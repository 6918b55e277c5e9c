/*
 * Turns a TParams list into the byte stream a server procedure reads, and takes the procedure's
 * answer apart into parameters and an error. ParamValueBytes and SetParamValueBytes map each field
 * type to raw bytes and back. ServerParamStream puts a fixed hex header before each value, and
 * ReadProcAnswer checks each record against the bytes left. TXbServerDLL ties these to a
 * TXbConnection: SetProcName fetches the procedure's parameter list, and ExecProc sends the names
 * and parameters, then rebuilds ProcParams and the last error from the answer.
 */
#include "tables/XbServerDLL.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/engines/XbSqlEntries.h"
#include "tables/DatabaseServerProtocol.h"
#include "tables/XbConnection.h"

// The type field carries the raw TFieldType ordinal, so these values must match the SQL engine's
// ordinals.
static_assert(ftString == xbSqlTypeString && ftInteger == xbSqlTypeInteger && ftBoolean == xbSqlTypeBoolean &&
                  ftFloat == xbSqlTypeFloat && ftDate == xbSqlTypeDate && ftDateTime == xbSqlTypeDateTime &&
                  ftMemo == xbSqlTypeMemo && ftBlob == xbSqlTypeBlob,
              "the parameter stream carries the field-type ordinals");

namespace {

constexpr int32_t ParamNameWidth = 20;
constexpr int32_t ProcFieldWidth = 255;
constexpr int32_t MsPerDay = 86400000;

template <class T>
AnsiString Raw(T v) {
  // Copies the value's bytes in host byte order.
  return AnsiString(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
T FromRaw(const AnsiString& bytes) {
  T v{};
  // Copies at most sizeof(T) bytes; a shorter input leaves the remaining bytes zero.
  std::memcpy(&v, bytes.data(), std::min(bytes.size(), sizeof v));
  return v;
}

AnsiString StreamText(TMemoryStream* s) {
  return AnsiString(reinterpret_cast<const char*>(s->Memory()), static_cast<std::size_t>(s->Size()));
}

[[noreturn]] void Malformed() { throw EXbServerDLL("Malformed procedure answer"); }

}  // namespace

AnsiString ParamValueBytes(const TParam& param) {
  // An empty result reads back through SetParamValueBytes as Clear, so a null value comes back
  // null.
  if (param.IsNull()) return {};
  const Variant& v = param.Value();
  switch (param.DataType()) {
    case ftString:
    case ftMemo:
    case ftBlob: return v.AsString();
    case ftSmallint:
    case ftWord: return Raw(static_cast<int16_t>(v.AsInteger()));
    case ftInteger: return Raw(static_cast<int32_t>(v.AsInteger()));
    // Written as -1 or 0; on reading, any nonzero value counts as true.
    case ftBoolean: return Raw(static_cast<int16_t>(v.AsBoolean() ? -1 : 0));
    case ftFloat:
    case ftCurrency: return Raw(v.AsDouble());
    case ftDate: return Raw(DateToDayNumber(v.AsDateTime()));
    case ftTime: {
      double t = v.AsDateTime();
      // Keeps only the time of day in milliseconds: 2.75 gives 0.75 * 86400000 = 64800000.
      return Raw(static_cast<int32_t>(std::llround((t - std::floor(t)) * MsPerDay)));
    }
    case ftDateTime: return Raw(v.AsDateTime());
    // Other types send no bytes and therefore read back as null.
    default: return {};
  }
}

void SetParamValueBytes(TParam& param, const AnsiString& bytes) {
  if (bytes.empty()) {
    param.Clear();
    return;
  }
  switch (param.DataType()) {
    case ftSmallint: param.SetValue(Variant(int64_t(FromRaw<int16_t>(bytes)))); break;
    case ftWord: param.SetValue(Variant(int64_t(FromRaw<uint16_t>(bytes)))); break;
    case ftInteger: param.SetValue(Variant(int64_t(FromRaw<int32_t>(bytes)))); break;
    case ftBoolean: param.SetValue(Variant(FromRaw<int16_t>(bytes) != 0)); break;
    case ftFloat:
    case ftCurrency: param.SetValue(Variant(FromRaw<double>(bytes))); break;
    case ftDate: param.SetValue(Variant::FromDate(DayNumberToDate(FromRaw<int32_t>(bytes)))); break;
    // The reverse of the ftTime encoding, with a date part of zero.
    case ftTime: param.SetValue(Variant::FromDate(FromRaw<int32_t>(bytes) / double(MsPerDay))); break;
    case ftDateTime: param.SetValue(Variant::FromDate(FromRaw<double>(bytes))); break;
    // String, memo, blob and any unlisted type take the bytes as they stand.
    default: param.SetValue(Variant(bytes)); break;
  }
}

void ServerParamStream(const TParams& params, TStream& stream) {
  stream.SetSize(0);
  for (int i = 0; i < params.Count(); ++i) {
    const TParam& p = *params.Items(i);
    AnsiString value;
    try {
      value = ParamValueBytes(p);
    } catch (const std::bad_alloc&) {
      throw EXbServerDLL("Allocating memory of " + IntToStr(static_cast<int64_t>(p.AsString().size())) + " size");
    }
    TXbWireWriter head;
    head.Hex(static_cast<int64_t>(value.size()), 8, "Value size of " + p.Name());
    // The mask keeps each ordinal within its two hex digits.
    head.Hex(p.DataType() & 0x7F, 2, "Data type").Hex(p.ParamType() & 0x7F, 2, "Parameter type");
    head.Text(p.Name(), ParamNameWidth, "Parameter name " + p.Name());
    stream.Write(head.Bytes().data(), static_cast<int64_t>(head.Bytes().size()));
    stream.Write(value.data(), static_cast<int64_t>(value.size()));
  }
  // Rewinds the stream so the caller can read it from the start.
  stream.Seek(0, soFromBeginning);
}

TProcAnswer ReadProcAnswer(const AnsiString& answer, TParams& params, int32_t maxParams) {
  params.Clear();
  TXbWireReader r(answer);
  TProcAnswer result;
  try {
    // Layout: 4 hex digits of error number and 255 characters of message, then records laid out as
    // ServerParamStream writes them.
    result.ErrorNo = static_cast<int16_t>(r.Hex(4));
    result.ErrorMsg = Trim(r.Text(255));
    while (r.Left() > 0) {
      uint32_t size = static_cast<uint32_t>(r.Hex(8));
      // A zero size is read as a record of only the 8 size digits, with no type or name after it.
      if (size == 0) continue;
      int32_t type = r.Hex(2), paramType = r.Hex(2);
      AnsiString name = Trim(r.Text(ParamNameWidth));
      // Out-of-range ordinals or a size past the end of the answer reject the whole answer.
      if (size > r.Left() || type > ftBlob || paramType > ptResult) Malformed();
      if (params.Count() >= maxParams)
        throw EXbServerDLL("The procedure answer has more than " + IntToStr(maxParams) + " parameters");
      TParam* p = params.CreateParam(static_cast<TFieldType>(type), name, static_cast<TParamType>(paramType));
      SetParamValueBytes(*p, AnsiString(r.Raw(size)));
    }
  } catch (const EXbMalformed&) {
    Malformed();
  }
  return result;
}

// ---- the component

TXbServerDLL::TXbServerDLL(TComponent* AOwner) : TComponent(AOwner), FProcParams(std::make_unique<TParams>(this)) {}

// Detaches the free notification so the connection keeps no pointer to this component.
TXbServerDLL::~TXbServerDLL() { SetXbConnection(nullptr); }

void TXbServerDLL::SetXbConnection(TXbConnection* value) {
  if (value == FXbConnection) return;
  if (FXbConnection) FXbConnection->RemoveFreeNotification(this);
  FXbConnection = value;
  if (FXbConnection) FXbConnection->FreeNotification(this);
}

void TXbServerDLL::Loaded() {
  TComponent::Loaded();
  // The alias is pushed only after loading, once both the connection and the name are set.
  if (FXbConnection) FXbConnection->SetDatabaseAlias(FDatabaseName);
}

void TXbServerDLL::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FXbConnection) FXbConnection = nullptr;
}

void TXbServerDLL::checkConnection() const {
  if (!FXbConnection) throw EXbServerDLL("No XbConnection specified");
  if (!FXbConnection->Active()) throw EXbServerDLL("Not connected");
}

void TXbServerDLL::rebuildParams(const AnsiString& answer) {
  TProcAnswer a = ReadProcAnswer(answer, *FProcParams);
  FLastErrorNo = a.ErrorNo;
  FLastErrorMsg = a.ErrorMsg;
}

void TXbServerDLL::SetProcName(const AnsiString& value) {
  if (value == FProcName) return;
  // The list is cleared before any check, so a missing or failing connection leaves it empty.
  FProcParams->Clear();
  FProcName = value;
  if (!FXbConnection) return;
  if (!FXbConnection->Active()) throw EXbServerDLL("Not connected");
  if (TMemoryStream* answer = FXbConnection->SetDLLProcName(FDatabaseName, FProcName))
    rebuildParams(StreamText(answer));
}

bool TXbServerDLL::ExecProc() {
  checkConnection();
  if (FProcName.empty()) throw EXbServerDLL("ProcName is empty!");
  TMemoryStream& out = FXbConnection->SendStreamBuffer();
  out.SetSize(0);
  TXbWireWriter names;
  TMemoryStream params;
  // A name wider than its field, or a parameter that fails to encode, is reported before anything
  // is sent: through OnError with number -1, and ExecProc returns false; without OnError it
  // raises.
  try {
    names.Text(FDatabaseName, ProcFieldWidth, "DatabaseName").Text(FProcName, ProcFieldWidth, "ProcName");
    ServerParamStream(*FProcParams, params);
  } catch (EXbFieldWidth& e) {
    if (!OnError) throw EXbServerDLL(e.Message());
    OnError(this, e.Message(), -1);
    return false;
  } catch (EXbServerDLL&) {
    const char* where = "XbServerDLL.InternalSetParams";
    if (!OnError) throw EXbServerDLL(where);
    OnError(this, where, -1);
    return false;
  }
  // Both names go first, then the parameter records.
  out.Write(names.Bytes().data(), static_cast<int64_t>(names.Bytes().size()));
  out.CopyFrom(params, 0);
  TMemoryStream* answer = FXbConnection->ExecProc();
  // With no answer, the parameters and the last error stay as they were.
  if (!answer) return false;
  rebuildParams(StreamText(answer));
  if (FLastErrorNo == 0) return true;
  if (!OnError) throw EXbServerDLL(FLastErrorMsg);
  OnError(this, FLastErrorMsg, FLastErrorNo);
  // The procedure's own error still counts as a completed call once OnError has taken it.
  return true;
}
