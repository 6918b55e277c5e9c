/*
 * Parses and formats A1-style addresses within XlMaxRows by XlMaxColumns. XlParseArea tries whole
 * columns, then whole rows, when there is a colon, and otherwise parses one or two cells through
 * parseCell. Every area it produces has R1 <= R2 and C1 <= C2.
 */
#include "platform/com/XlObject.h"

#include <algorithm>

// Never returns: it throws EAutoServerError with DISP_E_EXCEPTION and the given text.
void XlServerError(const AnsiString& text) { throw EAutoServerError(DISP_E_EXCEPTION, text); }

const TDispNames& XlNames() { return ExcelDispNames(); }

namespace {

// One cell of an address: "A1" or "$B$2".
bool parseCell(std::string_view s, int& r, int& c) {
  // Accepts an optional "$", one to three ASCII letters, an optional "$", and digits to the end;
  // "$B$2" gives r = 2 and c = 2.
  size_t i = 0;
  if (i < s.size() && s[i] == '$') ++i;
  long col = 0;
  size_t letters = i;
  while (i < s.size() && IsAnsiAlpha(s[i]) && (s[i] & 0x80) == 0) col = col * 26 + (AnsiUpperChar(s[i++]) - 'A' + 1);
  if (i == letters || i - letters > 3) return false;
  if (i < s.size() && s[i] == '$') ++i;
  size_t digits = i;
  long row = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && row <= XlMaxRows) row = row * 10 + (s[i++] - '0');
  if (i == digits || i != s.size()) return false;
  if (row < 1 || row > XlMaxRows || col < 1 || col > XlMaxColumns) return false;
  r = static_cast<int>(row);
  c = static_cast<int>(col);
  return true;
}

}  // namespace

AnsiString XlColumnName(int c) {
  AnsiString s;
  // Same bijective base 26 as elsewhere; 28 gives "AB", and 0 or less gives an empty string.
  for (; c > 0; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
  return s;
}

AnsiString XlCellAddress(int r, int c, bool rowAbs, bool colAbs) {
  // XlCellAddress(2, 3, true, false) gives "C$2".
  return AnsiString(colAbs ? "$" : "") + XlColumnName(c) + (rowAbs ? "$" : "") + IntToStr(r);
}

namespace {

// "A" or "$C": a whole column.
bool parseColumn(std::string_view s, int& c) {
  if (!s.empty() && s[0] == '$') s.remove_prefix(1);
  if (s.empty() || s.size() > 3) return false;
  long col = 0;
  for (char ch : s) {
    if (!IsAnsiAlpha(ch) || (ch & 0x80) != 0) return false;
    col = col * 26 + (AnsiUpperChar(ch) - 'A' + 1);
  }
  if (col > XlMaxColumns) return false;
  c = static_cast<int>(col);
  return true;
}

// "1" or "$7": a whole row.
bool parseRow(std::string_view s, int& r) {
  if (!s.empty() && s[0] == '$') s.remove_prefix(1);
  // At most seven digits, so row cannot overflow before the range check.
  if (s.empty() || s.size() > 7) return false;
  long row = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
    row = row * 10 + (ch - '0');
  }
  if (row < 1 || row > XlMaxRows) return false;
  r = static_cast<int>(row);
  return true;
}

}  // namespace

bool XlParseArea(const AnsiString& text, TXlArea& a) {
  AnsiString s = Trim(text);
  size_t colon = s.find(':');
  // With no colon, substr(0, npos) is the whole trimmed text.
  std::string_view first = std::string_view(s).substr(0, colon);
  int r1, c1, r2, c2;
  if (colon != AnsiString::npos) {
    std::string_view second = std::string_view(s).substr(colon + 1);
    // Whole columns ("A:C") and whole rows ("2:5").
    if (parseColumn(first, c1) && parseColumn(second, c2)) {
      a = TXlArea{1, std::min(c1, c2), XlMaxRows, std::max(c1, c2)};
      return true;
    }
    if (parseRow(first, r1) && parseRow(second, r2)) {
      a = TXlArea{std::min(r1, r2), 1, std::max(r1, r2), XlMaxColumns};
      return true;
    }
  }
  if (!parseCell(first, r1, c1)) return false;
  r2 = r1;
  c2 = c1;
  // The corners are normalised: "B5:A1" gives {1, 1, 5, 2}.
  if (colon != AnsiString::npos && !parseCell(std::string_view(s).substr(colon + 1), r2, c2)) return false;
  a = TXlArea{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  return true;
}

TXlArea XlUnite(const TXlArea& a, const TXlArea& b) {
  // The bounding box may include cells in neither area.
  return TXlArea{std::min(a.R1, b.R1), std::min(a.C1, b.C1), std::max(a.R2, b.R2), std::max(a.C2, b.C2)};
}
