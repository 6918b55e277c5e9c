/*
 * Implements the sheet model: a style pool that stores each distinct TXlStyle once and hands out
 * indices, and cell lookup that lets a new cell take its row's style, or else its column's. It
 * also maps cell error codes to and from the text cells show, gives the text a cell value shows,
 * and checks sheet names and makes case-folded keys for them. Saving and loading only pass the
 * call on to TXlFileWriter and TXlFileReader.
 */
#include "platform/com/XlFile.h"

#include <cmath>
#include <cstdio>
#include <cwctype>
#include <locale.h>

#include "platform/com/XlFileReader.h"
#include "platform/com/XlFileWriter.h"

namespace {

struct TErrorName {
  int Number;
  const char* Text;
};
// Each entry's number ORed with ErrorBase is the HRESULT a cell holds; XlErrorCode and XlErrorText
// both search this one table, so an entry added here works in both directions.
constexpr TErrorName ErrorNames[] = {{2000, "#NULL!"}, {2007, "#DIV/0!"}, {2015, "#VALUE!"}, {2023, "#REF!"},
                                     {2029, "#NAME?"}, {2036, "#NUM!"},   {2042, "#N/A"}};
constexpr HRESULT ErrorBase = static_cast<HRESULT>(0x800A0000);

}  // namespace

// Hashes every field that operator== compares, so equal styles share a bucket; candidates are then
// compared in full, because distinct styles may share a hash. A new style is appended, so indices
// already handed out stay valid, and the constructor interns the default first, which makes it
// index 0.
uint32_t TXlStylePool::Intern(const TXlStyle& s) {
  size_t h = std::hash<std::wstring>()(s.FontName);
  // Folds one value into h; bools and ints pass through double so that one lambda serves them all.
  auto mix = [&h](double v) { h = h * 1000003u ^ std::hash<double>()(v); };
  for (double v : {s.FontSize, double(s.Bold), double(s.Italic), double(s.Underline), double(s.Strikethrough),
                   double(s.FontColor), double(s.InteriorColor), double(s.Pattern), double(s.PatternColor),
                   double(s.IndentLevel), double(s.Orientation), double(s.ShrinkToFit), double(s.HorizontalAlignment),
                   double(s.VerticalAlignment), double(s.WrapText)})
    mix(v);
  // NumberFormat is a string, so it is folded in on its own with the same multiplier.
  h = h * 1000003u ^ std::hash<std::wstring>()(s.NumberFormat);
  for (auto& b : s.Borders) {
    mix(b.LineStyle);
    mix(b.Weight);
  }
  // Only styles with this hash are candidates; a hash collision costs one comparison, never a
  // wrong index.
  auto [from, to] = FByHash.equal_range(h);
  for (auto it = from; it != to; ++it)
    if (FStyles[it->second] == s) return it->second;
  FStyles.push_back(s);
  uint32_t index = uint32_t(FStyles.size() - 1);
  FByHash.emplace(h, index);
  return index;
}

// A made cell's own style wins; otherwise the row's is checked before the column's, so a cell in a
// styled row and a styled column takes the row's. 0, the pool's default, when none applies.
uint32_t TXlSheetData::StyleAt(int row, int column) const {
  if (auto it = Cells.find({row, column}); it != Cells.end()) return it->second.Style;
  if (auto it = RowStyles.find(row); it != RowStyles.end()) return it->second;
  if (auto it = ColumnStyles.find(column); it != ColumnStyles.end()) return it->second;
  return 0;
}

// lower_bound finds the cell or the place where it would go, and that position is reused as the
// emplace hint, so a new cell costs one search.
TXlCell& TXlSheetData::CellAt(int row, int column) {
  auto it = Cells.lower_bound({row, column});
  if (it != Cells.end() && it->first == std::pair(row, column)) return it->second;
  // Looked up before the insert: once the cell exists, StyleAt would return that cell's own style
  // of 0.
  uint32_t style = StyleAt(row, column);
  it = Cells.emplace_hint(it, std::pair(row, column), TXlCell());
  it->second.Style = style;
  return it->second;
}

HRESULT XlErrorCode(const std::string& text) {
  for (auto& e : ErrorNames)
    if (text == e.Text) return ErrorBase | e.Number;
  return S_OK;
}

const char* XlErrorText(HRESULT code) {
  for (auto& e : ErrorNames)
    if (code == (ErrorBase | e.Number)) return e.Text;
  return "#N/A";
}

WideString XlCellText(const OleVariant& value) {
  const OleVariant& v = value.Deref();
  // Booleans, errors and dates are tested before IsNumber, so each keeps its own text rather than
  // showing as a number.
  if (v.VType() == VT_BOOL) return v.AsBool() ? L"TRUE" : L"FALSE";
  if (v.VType() == VT_ERROR) return AnsiToWide(XlErrorText(v.ErrorCode()));
  if (v.VType() == VT_DATE) return v.AsWide();
  if (v.IsEmpty() || v.IsNull()) return {};
  if (v.IsNumber()) {
    double d = v.AsDouble();
    // Whole numbers below 1e11 in size go through NumberToWide; the rest get at most ten
    // significant digits, so 1/3 shows as 0.3333333333 and 1e12 as 1e+12.
    if (d == std::trunc(d) && std::fabs(d) < 1e11) return NumberToWide(d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", d);
    return AnsiToWide(buf);
  }
  return v.AsWide();
}

bool XlValidSheetName(const WideString& n, size_t maxLength) {
  // Refuses an empty name, a name longer than maxLength, and a name holding any of the seven
  // listed characters.
  return !n.empty() && n.size() <= maxLength && n.find_first_of(L":\\/?*[]") == WideString::npos;
}

WideString XlSheetNameKey(const WideString& name) {
  // Letter case by the Unicode tables, whatever the program's own locale; the C locale knows only ASCII.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  // Each character is upper-cased on its own, so the key has the name's length; when the UTF-8
  // locale cannot be made, towupper in the current locale is used instead.
  WideString key(name);
  for (wchar_t& c : key) c = wchar_t(unicode ? towupper_l(wint_t(c), unicode) : towupper(wint_t(c)));
  return key;
}

void SaveSpreadsheetML(const AnsiString& fileName, const std::vector<const TXlSheetData*>& sheets) {
  TXlFileWriter::Write(fileName, sheets);
}

std::vector<TXlSheetData> LoadSpreadsheetML(const AnsiString& fileName) { return TXlFileReader::Read(fileName); }
