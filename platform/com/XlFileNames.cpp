/*
 * Translates between the server's numeric style values and the words SpreadsheetML uses for them,
 * and writes colours, numbers and date-times in the file's text forms and parses them back. The
 * name tables are value/name pairs searched linearly by XlNameOf and XlValueOf, so the first
 * matching entry wins in each direction. Date-times go through a civil-calendar day count shifted
 * onto the OLE day numbering. Values below 2 are written against day 0 of the 1900 system, with
 * hours that may run past 24.
 */
#include "platform/com/XlFileNames.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

constexpr TXlFileName HorizontalNames[] = {{1, "General"},  {-4131, "Left"},    {-4108, "Center"},
                                           {-4152, "Right"}, {-4117, "Fill"},    {-4130, "Justify"},
                                           {7, "CenterAcrossSelection"}};
constexpr TXlFileName VerticalNames[] = {
    {-4160, "Top"}, {-4108, "Center"}, {-4107, "Bottom"}, {-4130, "Justify"}, {-4117, "Distributed"}};
constexpr TXlFileName LineNames[] = {{1, "Continuous"}, {-4115, "Dash"}, {4, "DashDot"}, {5, "DashDotDot"},
                                     {-4118, "Dot"},    {-4119, "Double"}, {13, "SlantDashDot"}};
// Border weights are spelled as the digits "0" to "3" in the file.
constexpr TXlFileName WeightNames[] = {{1, "0"}, {2, "1"}, {-4138, "2"}, {4, "3"}};
// The automatic pattern is a solid one in the automatic colour: the file knows it only as solid.
constexpr TXlFileName PatternNames[] = {
    {xlNone, "None"},          {1, "Solid"},         {xlPatternAutomatic, "Solid"},
    {-4126, "Gray75"},         {-4125, "Gray50"},    {-4124, "Gray25"},
    {17, "Gray125"},           {18, "Gray0625"},     {-4128, "HorzStripe"},
    {-4166, "VertStripe"},     {-4121, "ReverseDiagStripe"}, {-4162, "DiagStripe"},
    {9, "DiagCross"},          {10, "ThickDiagCross"}, {11, "ThinHorzStripe"},
    {12, "ThinVertStripe"},    {13, "ThinReverseDiagStripe"}, {14, "ThinDiagStripe"},
    {15, "ThinHorzCross"},     {16, "ThinDiagCross"}};

constexpr long long DaysToOleEpoch = 693899;  // from 1 March of year 0 to 30 December 1899

// Counts years from March, so the leap day comes last and (153*m+2)/5 gives the days before each
// month; eras of 400 years (146097 days) keep negative years right. Example: 1900-01-01 gives y
// 1899, yoe 299, doy 306 and 693901 days, so 2 after the shift.
long long daysFromCivil(long long y, long long m, long long d) {
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400, yoe = y - era * 400;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - DaysToOleEpoch;
}

// Only space, tab, CR and LF count as blanks.
std::string_view trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

const std::span<const TXlFileName> XlHorizontalNames(HorizontalNames);
const std::span<const TXlFileName> XlVerticalNames(VerticalNames);
const std::span<const TXlFileName> XlLineNames(LineNames);
const std::span<const TXlFileName> XlWeightNames(WeightNames);
const std::span<const TXlFileName> XlPatternNames(PatternNames);
const char* const XlEdgeNames[4] = {"Left", "Top", "Bottom", "Right"};

// Linear search; where two entries share a value, the first one's name is returned.
const char* XlNameOf(std::span<const TXlFileName> table, int value) {
  for (auto& e : table)
    if (e.Value == value) return e.Name;
  return nullptr;
}

// Where two entries share a name, as "Solid" does in PatternNames, the earlier entry's value is
// returned, so "Solid" reads back as 1.
bool XlValueOf(std::span<const TXlFileName> table, std::string_view name, int& value) {
  for (auto& e : table)
    if (name == e.Name) {
      value = e.Value;
      return true;
    }
  return false;
}

// The low byte of bgr is red, so 0x0000FF becomes "#FF0000"; the buffer holds '#', six digits and
// the terminator.
std::string XlColourText(int bgr) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  return buf;
}

// Only '#' followed by exactly six hex digits, in either letter case, is accepted. The red and
// blue bytes swap back, so "#FF0000" gives 0xFF. bgr is left untouched on failure.
bool XlParseColour(std::string_view s, int& bgr) {
  if (s.size() != 7 || s[0] != '#') return false;
  unsigned v = 0;
  auto [end, ec] = std::from_chars(s.data() + 1, s.data() + 7, v, 16);
  if (ec != std::errc() || end != s.data() + 7) return false;
  bgr = int(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
  return true;
}

// to_chars without a format writes the shortest text that reads back as the same double; if it
// fails, the result is empty.
std::string XlNumberText(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, ec == std::errc() ? end : buf);
}

bool XlParseNumber(std::string_view text, double& value) {
  std::string_view s = trimmed(text);
  // from_chars accepts '-' but not '+', so one leading '+' is dropped here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole trimmed text must be the number, and infinities and NaN, which from_chars can read,
  // are refused.
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

std::string XlDateTimeText(double date) {
  // Times of day and durations count from day 0 of the 1900 system, which the file calls
  // 1899-12-31: the hours run on past 24 rather than naming a day the 1900 system does not have.
  if (date >= 0 && date < 2) {
    // For 1.5, ms is 129600000, which gives hours 36 and "1899-12-31T36:00:00.000".
    long long ms = std::llround(date * 86400000.0);
    char buf[48];
    std::snprintf(buf, sizeof buf, "1899-12-31T%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return buf;
  }
  // Other dates by their calendar day, the time of day to the millisecond.
  double whole = std::floor(date);
  long long ms = std::llround((date - whole) * 86400000.0);
  // Rounding may reach a whole day, as 0.9999999999 does (86399999.99 ms rounds to 86400000), so
  // the day is carried instead of writing hour 24.
  if (ms >= 86400000) {
    whole += 1;
    ms -= 86400000;
  }
  // The calendar day is the variant's date text for the whole day, converted to UTF-8, with the
  // time appended.
  std::string day = WideToUtf8(OleVariant::Date(whole).AsWide());
  char buf[32];
  std::snprintf(buf, sizeof buf, "T%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return day + buf;
}

namespace {

// Reads at most maxDigits decimal digits (at least one) into value.
bool readDigits(std::string_view& s, size_t maxDigits, long long& value) {
  // maxDigits also keeps value from overflowing: at most nine digits are read, as the callers pass
  // them.
  size_t n = 0;
  value = 0;
  while (n < s.size() && n < maxDigits && s[n] >= '0' && s[n] <= '9') value = value * 10 + (s[n++] - '0');
  s.remove_prefix(n);
  return n > 0;
}

bool readChar(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

}  // namespace

// Reads fixed fields in order: a year of up to four digits, a month and day of up to two, hours of
// up to nine so that durations can run past 24, then minutes and seconds of up to two, and an
// optional fraction. Any text left over fails the parse.
bool XlParseDateTime(std::string_view text, double& date) {
  std::string_view s = trimmed(text);
  long long y, mo, d, h, mi, whole;
  if (!readDigits(s, 4, y) || !readChar(s, '-') || !readDigits(s, 2, mo) || !readChar(s, '-') || !readDigits(s, 2, d) ||
      !readChar(s, 'T') || !readDigits(s, 9, h) || !readChar(s, ':') || !readDigits(s, 2, mi) || !readChar(s, ':') ||
      !readDigits(s, 2, whole))
    return false;
  double sec = double(whole);
  if (readChar(s, '.')) {
    long long fraction;
    size_t before = s.size();
    if (!readDigits(s, 9, fraction)) return false;
    // The number of fraction digits sets the scale: ".25" reads 25 over two digits, which is 0.25.
    sec += double(fraction) / std::pow(10.0, double(before - s.size()));
  }
  // Hours are not limited here, because day 0 may carry durations longer than 23 hours.
  if (!s.empty() || mi > 59 || whole > 59) return false;
  double seconds = double(h) * 3600 + double(mi) * 60 + sec;
  // Day 0 of the 1900 system: a time of day, or a duration of any length the calendar holds.
  if (y == 1899 && mo == 12 && d == 31) {
    date = seconds / 86400;
    // A duration reaching XlLastDay days is refused, which keeps the value within the dates the
    // server holds.
    return date < XlLastDay;
  }
  static constexpr int MonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // MonthDays allows 29 February, and the leap test refuses it in other years; years below 100 and
  // hours past 23 are refused on real calendar days.
  if (y < 100 || mo < 1 || mo > 12 || d < 1 || d > MonthDays[mo - 1] || (mo == 2 && d == 29 && !leap) || h > 23)
    return false;
  // For example, 2024-02-29T13:30:00 adds 48600 / 86400 = 0.5625 to that day's count.
  date = double(daysFromCivil(y, mo, d)) + seconds / 86400;
  return true;
}
