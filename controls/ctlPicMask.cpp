/*
 * Builds a fixed-length picture mask in which each position is an edit position, a literal or a
 * semi-literal ('$' or ','), and works with text laid against it. The constructor works out once
 * each position's kind, the last non-literal position and the decimal point, and every later
 * method reads them. Merge lays a value into the mask, choosing the numeric or the plain layout.
 * ToEditForm and FromEditForm switch between the shown form and the form typed into. DecimalFixup
 * settles text around the point, and Display applies padding or a password character.
 */
#include "controls/ctlPicMask.h"

#include <algorithm>
#include <string_view>

#include "controls/ctlIntlSup.h"
#include "controls/ctlStrRes.h"

namespace {

// The mask characters that mark edit positions; any other character is a literal, except '$' and
// ',' which the constructor makes semi-literal.
constexpr std::string_view EditChars = "!#123456789ABDEHKLMNOSXYabdhilmnstxy";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlankOrHyphen(char c) { return c == ' ' || c == '-'; }
// Characters in the substitution range are literals whose shown character comes from the user
// data.
bool isSubst(char c) {
  const auto u = static_cast<uint8_t>(c);
  return u >= ctlFirstSubstChar && u <= ctlLastSubstChar;
}

}  // namespace

// Zero never counts as an edit character.
bool IsMaskEditChar(char M) { return M != 0 && EditChars.find(M) != std::string_view::npos; }

// Prev is the character before the typed one: 'x' and user case mode 3 capitalize only after a
// blank or hyphen. User masks '1' to '8' take mode 1 as upper and 2 as lower; any other mode, like
// an unlisted mask, returns Ch unchanged.
char ConvertMaskCase(char M, char Ch, char Prev, const TCtlUserData& User) {
  switch (M) {
    case '!': case 'A': case 'B': case 'E': case 'K': case 'N': case 'Y': return AnsiUpperChar(Ch);
    case 'L': case 'l': return AnsiLowerChar(Ch);
    case 'x': return isBlankOrHyphen(Prev) ? AnsiUpperChar(Ch) : Ch;
    default: break;
  }
  if (M >= '1' && M <= '8') {
    switch (User.ForceCase(M)) {
      case 1: return AnsiUpperChar(Ch);
      case 2: return AnsiLowerChar(Ch);
      case 3: return isBlankOrHyphen(Prev) ? AnsiUpperChar(Ch) : Ch;
      default: break;
    }
  }
  return Ch;
}

// Case is converted before the test, so the returned character may differ from Ch: on a 'K'
// position 'f' becomes 'F' and passes the hex test. A zero character is refused. Masks not listed,
// such as 'X', accept any other character.
std::optional<char> AcceptMaskChar(char M, char Ch, char Prev, const TCtlMaskIntl& Intl, const TCtlUserData& User) {
  const char c = ConvertMaskCase(M, Ch, Prev, User);
  if (c == 0) return std::nullopt;
  const auto in = [c](std::string_view set) { return set.find(c) != std::string_view::npos; };
  bool ok = true;
  switch (M) {
    case 'A': case 'N': case 'a': case 'l': case 'n': ok = CtlLetterSet().test(uint8_t(c)); break;
    case '#': ok = isDigit(c) || in(" -."); break;
    case 'E': ok = isDigit(c) || in("+E -."); break;
    case 'i': ok = isDigit(c) || in("- "); break;
    case '9': case 'D': case 'H': case 'M': case 'S': case 'd': case 'h': case 'm': case 's': case 'y':
      ok = isDigit(c) || c == ' ';
      break;
    case 'K': ok = isDigit(c) || (c >= 'A' && c <= 'F') || c == ' '; break;
    case 'O': ok = (c >= '0' && c <= '7') || c == ' '; break;
    case 'b': ok = c == '0' || c == '1' || c == ' '; break;
    case 'B': ok = c == Intl.TrueChar || c == Intl.FalseChar; break;
    case 'Y': ok = c == Intl.YesChar || c == Intl.NoChar; break;
    default:
      if (M >= '1' && M <= '8') ok = User.UserCharSet(M).test(uint8_t(c));
      break;
  }
  if (!ok) return std::nullopt;
  return c;
}

// An empty mask acts as "X". The mask is cut or padded to the clamped length with its own last
// character, so "99-" with MaxLength 5 becomes "99---".
TCtlPictureMask::TCtlPictureMask(const AnsiString& Mask, int MaxLength) {
  const std::string_view given = Mask.empty() ? std::string_view("X") : std::string_view(Mask);
  const auto length = std::size_t(std::clamp(MaxLength, 1, ctlMaxMaskLength));
  FMask.assign(length, given.back());
  std::copy_n(given.begin(), std::min(length, given.size()), FMask.begin());

  // With no literals every position stays an edit position, and the per-position pass is skipped.
  FNoLiterals = std::all_of(FMask.begin(), FMask.end(), IsMaskEditChar);
  FKinds.assign(FMask.size(), pkEdit);
  if (!FNoLiterals) {
    for (std::size_t i = 0; i < FMask.size(); ++i) {
      const char m = FMask[i];
      FKinds[i] = IsMaskEditChar(m) ? pkEdit : (m == '$' || m == ',') ? pkSemiLiteral : pkLiteral;
    }
  }
  // FLastEdit is the last position that is not a plain literal, so a trailing semi-literal counts.
  FSemiLiterals = int(std::count(FKinds.begin(), FKinds.end(), pkSemiLiteral));
  for (int i = int(FKinds.size()) - 1; i >= 0; --i)
    if (FKinds[std::size_t(i)] != pkLiteral) {
      FLastEdit = i;
      break;
    }
  // A '.' after the last edit position is not taken as the decimal point.
  const auto dot = FMask.find('.');
  if (dot != AnsiString::npos && int(dot) <= FLastEdit) FDecimalPos = int(dot);
}

// Positions outside the mask read as literal, so scans may step past either end.
TCtlPosKind TCtlPictureMask::Kind(int Pos) const {
  return Pos >= 0 && Pos < MaxLength() ? FKinds[std::size_t(Pos)] : pkLiteral;
}

bool TCtlPictureMask::IsNumericMask() const {
  return FSemiLiterals > 0 || IsRadixMask() || HasChar('.') || HasChar('c') || HasChar('C');
}

bool TCtlPictureMask::IsRadixMask() const { return HasChar('K') || HasChar('O') || HasChar('b'); }

// Length of the first run of '$' only: "$$$99" gives 3.
int TCtlPictureMask::DollarRun() const {
  const auto start = FMask.find('$');
  if (start == AnsiString::npos) return 0;
  const auto end = FMask.find_first_not_of('$', start);
  return int((end == AnsiString::npos ? FMask.size() : end) - start);
}

// Semi-literal positions accept characters as the mask's last character does. Out of range gives
// zero, which is not an edit character.
char TCtlPictureMask::AcceptChar(int Pos) const {
  if (IsSemiLiteral(Pos)) return FMask.back();
  return Pos >= 0 && Pos < MaxLength() ? FMask[std::size_t(Pos)] : char(0);
}

// The first non-literal index moves right by the semi-literal count, since those cells show
// currency and separators until typed into. In "$$,$99" the four semi-literals move index 0 to 4,
// the first '9'. The result is held at or below FLastEdit.
int TCtlPictureMask::FirstEditPos() const {
  for (int i = 0; i < MaxLength(); ++i)
    if (!IsLiteral(i)) return std::min(i + FSemiLiterals, std::max(FLastEdit, 0));
  return 0;
}

// Gives one past the last non-blank edit character. With mask "99-99" and text "12-  " it gives 2.
// A text with nothing typed gives FirstEditPos.
int TCtlPictureMask::EndOfText(const AnsiString& Text) const {
  for (int i = std::min(FLastEdit, int(Text.size()) - 1); i >= 0; --i)
    if (!IsLiteral(i) && Text[std::size_t(i)] != ' ') return i + 1;
  return FirstEditPos();
}

// Steps over literals after the typed end: "12-  " moves from 2 past the '-' to 3.
int TCtlPictureMask::EndPos(const AnsiString& Text) const {
  int p = EndOfText(Text);
  while (p < FLastEdit && IsLiteral(p)) ++p;
  return p;
}

// A caret before the first edit position goes there, and one past the last goes just after it. A
// caret on a literal moves left onto an edit position, so on "99-99" position 2 becomes 1.
int TCtlPictureMask::ClipCaret(int Pos) const {
  const int first = FirstEditPos();
  if (Pos < first) return first;
  if (Pos > FLastEdit) return FLastEdit + 1;
  while (Pos > first && IsLiteral(Pos)) --Pos;
  return IsLiteral(Pos) ? first : Pos;
}

// FLastEdit + 1 means there is no later edit position.
int TCtlPictureMask::NextEditPos(int Pos) const {
  for (int i = Pos + 1; i <= FLastEdit; ++i)
    if (!IsLiteral(i)) return i;
  return FLastEdit + 1;
}

// -1 means there is no earlier edit position. A Pos past the mask is treated as its end.
int TCtlPictureMask::PrevEditPos(int Pos) const {
  for (int i = std::min(Pos, MaxLength()) - 1; i >= 0; --i)
    if (!IsLiteral(i)) return i;
  return -1;
}

// A run is a stretch of adjacent non-literal positions. RunEnd does not go past FLastEdit.
int TCtlPictureMask::RunStart(int Pos) const {
  while (Pos > 0 && !IsLiteral(Pos - 1)) --Pos;
  return Pos;
}

int TCtlPictureMask::RunEnd(int Pos) const {
  while (Pos < FLastEdit && !IsLiteral(Pos + 1)) ++Pos;
  return Pos;
}

// Only edit positions within the mask are checked, so literals and extra text never make it
// non-empty.
bool TCtlPictureMask::IsEmpty(const AnsiString& Text) const {
  for (int i = 0; i < int(Text.size()) && i < MaxLength(); ++i)
    if (!IsLiteral(i) && Text[std::size_t(i)] != ' ') return false;
  return true;
}

// Text past the mask's length is kept whole.
AnsiString TCtlPictureMask::StripLiterals(const AnsiString& Text) const {
  AnsiString out;
  for (int i = 0; i < int(Text.size()); ++i)
    if (!IsLiteral(i) || i >= MaxLength()) out += Text[std::size_t(i)];
  return out;
}

// The floating currency is the right end of the left currency text, at most as long as the '$'
// run. A three-character text on a two-'$' run keeps its last two characters.
AnsiString TCtlPictureMask::currencyFloat(const TCtlMaskIntl& intl) const {
  const std::size_t take = std::min(intl.CurrencyLeft.size(), std::size_t(DollarRun()));
  return intl.CurrencyLeft.substr(intl.CurrencyLeft.size() - take);
}

// Counts the digit cells before WholeEnd. Literals, ',' semi-literals and '$' cells held for the
// floating currency are left out.
int TCtlPictureMask::WholeRoom(const TCtlMaskIntl& Intl) const {
  const int reserved = int(currencyFloat(Intl).size());
  int room = 0;
  for (int i = 0; i < WholeEnd(); ++i)
    room += !IsLiteral(i) && !(IsSemiLiteral(i) && FMask[std::size_t(i)] == ',') && !inReservation(i, reserved);
  return room;
}

// Only text of exactly the mask's length is stripped, and anything else comes back as given. The
// decimal literal is kept while other literals go. The first occurrence of the floating currency
// and, for masks with ',', every thousands character are removed, and the local decimal character
// becomes '.'.
AnsiString TCtlPictureMask::StripForValue(const AnsiString& Text, const TCtlMaskIntl& Intl) const {
  if (int(Text.size()) != MaxLength()) return Text;
  AnsiString out;
  for (int i = 0; i < MaxLength(); ++i)
    if (!IsLiteral(i) || i == FDecimalPos) out += Text[std::size_t(i)];
  const AnsiString currency = currencyFloat(Intl);
  if (!currency.empty()) {
    const auto at = out.find(currency);
    if (at != AnsiString::npos) out.erase(at, currency.size());
  }
  if (HasChar(',') && Intl.ThousandsChar != 0) std::erase(out, Intl.ThousandsChar);
  if (Intl.DecimalChar != '.') std::replace(out.begin(), out.end(), Intl.DecimalChar, '.');
  return out;
}

// '.' shows as the local decimal character.
char TCtlPictureMask::LiteralShown(int Pos, const TCtlMaskIntl& Intl, const TCtlUserData& User) const {
  const char m = FMask[std::size_t(Pos)];
  if (m == '.') return Intl.DecimalChar;
  if (isSubst(m)) return User.SubstChar(m);
  return m;
}

// Gives true for any position below the first '$' plus the reserved count, and always false
// without a '$'.
bool TCtlPictureMask::inReservation(int pos, int reserved) const {
  const auto start = FMask.find('$');
  return start != AnsiString::npos && pos < int(start) + reserved;
}

// Literals stay, and every other position takes the overflow character.
AnsiString TCtlPictureMask::overflow(AnsiString out) const {
  for (int i = 0; i < MaxLength(); ++i)
    if (!IsLiteral(i)) out[std::size_t(i)] = ctlOverflowChar;
  return out;
}

// Only the first run of 'c' and of 'C' is filled. 'c' takes the left currency text flush right,
// blank on the left and cut from its left when too long. 'C' takes the right text flush left,
// blank on the right.
AnsiString TCtlPictureMask::Merge(const AnsiString& Value, const TCtlMaskIntl& Intl, TMergeOptions Options,
                                  const TCtlUserData& User) const {
  AnsiString out = FMask;
  // Currency fields: 'c' right-aligned with the left text, 'C' left-aligned with the right one.
  if (const auto c = FMask.find('c'); c != AnsiString::npos) {
    const auto end = std::min(FMask.find_first_not_of('c', c), FMask.size());
    const AnsiString& cur = Intl.CurrencyLeft;
    for (std::size_t i = end, k = cur.size(); i > c; --i) out[i - 1] = k > 0 ? cur[--k] : ' ';
  }
  if (const auto c = FMask.find('C'); c != AnsiString::npos) {
    const auto end = std::min(FMask.find_first_not_of('C', c), FMask.size());
    const AnsiString& cur = Intl.CurrencyRight;
    for (std::size_t i = c, k = 0; i < end; ++i, ++k) out[i] = k < cur.size() ? cur[k] : ' ';
  }
  return IsNumericMask() ? mergeNumeric(std::move(out), Value, Intl, User)
                         : mergePlain(std::move(out), Value, Intl, Options, User);
}

// The sign is taken off and placed later. Fraction digits fill the positions after the point left
// to right, padded with '0', and extra digits are dropped. The whole part fills right to left from
// the point.
AnsiString TCtlPictureMask::mergeNumeric(AnsiString out, const AnsiString& value, const TCtlMaskIntl& intl,
                                         const TCtlUserData& user) const {
  AnsiString v = Trim(value);
  const bool negative = !v.empty() && v[0] == '-';
  if (negative) v.erase(0, 1);
  const auto point = v.find('.');
  const AnsiString whole = v.substr(0, point);
  const AnsiString fraction = point == AnsiString::npos ? AnsiString() : v.substr(point + 1);

  const int n = MaxLength();
  const auto showLiteral = [&](int i) {
    const char m = FMask[std::size_t(i)];
    if (m != 'c' && m != 'C') out[std::size_t(i)] = LiteralShown(i, intl, user);
  };
  if (FDecimalPos >= 0) {
    std::size_t k = 0;
    for (int i = FDecimalPos + 1; i < n; ++i) {
      if (IsLiteral(i)) showLiteral(i);
      else out[std::size_t(i)] = k < fraction.size() ? fraction[k++] : '0';
    }
  }

  const AnsiString currency = currencyFloat(intl);
  int digits = int(whole.size());
  // When the digits run out, empty cells take the floating currency from its last character back,
  // then the '-', then blank, or '0' in a radix mask. Mask "###9.99" with "-12.5" shows " -12.50".
  int curLeft = int(currency.size());
  bool signDone = !negative;
  const bool radix = IsRadixMask();
  const auto noDigit = [&](int i) {
    if (curLeft > 0) out[std::size_t(i)] = currency[std::size_t(--curLeft)];
    else if (!signDone) out[std::size_t(i)] = '-', signDone = true;
    else out[std::size_t(i)] = radix ? '0' : ' ';
  };
  const int start = FDecimalPos >= 0 ? FDecimalPos : n;
  for (int i = start; i-- > 0;) {
    const char m = FMask[std::size_t(i)];
    if (IsLiteral(i)) {
      showLiteral(i);
    } else if (m == ',' && IsSemiLiteral(i)) {
      if (digits > 0) out[std::size_t(i)] = intl.ThousandsChar != 0 ? intl.ThousandsChar : ' ';
      else noDigit(i);
    } else if (digits > 0 && !inReservation(i, int(currency.size()))) {
      out[std::size_t(i)] = whole[std::size_t(--digits)];
    } else {
      noDigit(i);
    }
  }
  if (FDecimalPos >= 0) {
    out[std::size_t(FDecimalPos)] = intl.DecimalChar;
    const int units = FDecimalPos - 1;
    // A blank units cell gets '0', so 0.5 shows "0.50" rather than " .50".
    if (units >= 0 && !IsLiteral(units) && out[std::size_t(units)] == ' ') out[std::size_t(units)] = '0';
  }
  // A number must never show as another: what does not fit shows as overflow.
  if (digits > 0 || !signDone) return overflow(std::move(out));
  return out;
}

// Floating text longer than the mask loses the trailing zeros of its mantissa, and the exponent is
// kept: "1.2500000e+03" becomes "1.25e+03".
AnsiString TCtlPictureMask::mergePlain(AnsiString out, const AnsiString& value, const TCtlMaskIntl& intl,
                                       TMergeOptions options, const TCtlUserData& user) const {
  AnsiString v = value;
  if (options.FloatingPoint && int(v.size()) > MaxLength() && v.find('.') != AnsiString::npos) {
    const auto e = v.find_first_of("eE");
    const AnsiString exponent = e == AnsiString::npos ? AnsiString() : v.substr(e);
    v.erase(v.size() - exponent.size());
    while (v.size() > 1 && v.back() == '0') v.pop_back();
    v += exponent;
  }
  std::vector<int> slots;
  for (int i = 0; i < MaxLength(); ++i) {
    if (IsLiteral(i)) {
      if (FMask[std::size_t(i)] != 'c' && FMask[std::size_t(i)] != 'C') out[std::size_t(i)] = LiteralShown(i, intl, user);
    } else {
      slots.push_back(i);
      out[std::size_t(i)] = ' ';
    }
  }
  // A numeric value too long even when trimmed overflows. One that fits only when trimmed is
  // trimmed.
  if (options.NumericValue && Trim(v).size() > slots.size()) return overflow(std::move(out));
  if (options.NumericValue && v.size() > slots.size()) v = Trim(v);
  const auto place = [&](int slot, char c) {
    if (options.FloatingPoint && c == '.') c = intl.DecimalChar;
    const int pos = slots[std::size_t(slot)];
    // Prev 'a' is neither blank nor hyphen, so 'x' positions keep the value's case.
    out[std::size_t(pos)] = ConvertMaskCase(FMask[std::size_t(pos)], c, 'a', user);
  };
  const std::size_t count = std::min(v.size(), slots.size());
  // Right-justified values fill from the last edit cell backward. Otherwise they fill from the
  // first. Either way, characters beyond the cells are cut.
  if (options.RightJustify) {
    for (std::size_t k = 0; k < count; ++k) place(int(slots.size() - 1 - k), v[v.size() - 1 - k]);
  } else {
    for (std::size_t k = 0; k < count; ++k) place(int(k), v[k]);
  }
  return out;
}

// Only full-length text with a decimal point changes. Typed whole-part characters are packed
// against the point with blanks to their left, and a blank units cell directly before the point
// gets '0'.
AnsiString TCtlPictureMask::FixIntegerPart(const AnsiString& Text) const {
  if (FDecimalPos < 0 || int(Text.size()) < MaxLength()) return Text;
  AnsiString out = Text;
  std::vector<int> slots;
  AnsiString chars;
  for (int i = 0; i < FDecimalPos; ++i)
    if (!IsLiteral(i)) {
      slots.push_back(i);
      if (out[std::size_t(i)] != ' ') chars += out[std::size_t(i)];
    }
  const std::size_t blanks = slots.size() - chars.size();
  for (std::size_t k = 0; k < slots.size(); ++k)
    out[std::size_t(slots[k])] = k < blanks ? ' ' : chars[k - blanks];
  if (!slots.empty() && slots.back() == FDecimalPos - 1 && out[std::size_t(slots.back())] == ' ')
    out[std::size_t(slots.back())] = '0';
  return out;
}

// Fraction characters are packed left and the rest filled with '0'.
AnsiString TCtlPictureMask::FixFraction(const AnsiString& Text) const {
  if (FDecimalPos < 0 || int(Text.size()) < MaxLength()) return Text;
  AnsiString out = Text;
  std::vector<int> slots;
  AnsiString chars;
  for (int i = FDecimalPos + 1; i < MaxLength(); ++i)
    if (!IsLiteral(i)) {
      slots.push_back(i);
      if (out[std::size_t(i)] != ' ') chars += out[std::size_t(i)];
    }
  for (std::size_t k = 0; k < slots.size(); ++k) out[std::size_t(slots[k])] = k < chars.size() ? chars[k] : '0';
  return out;
}

// Mask "####.##" with "1 2 .5 " gives "  12.50": the whole part is settled before the fraction.
AnsiString TCtlPictureMask::DecimalFixup(const AnsiString& Text) const { return FixFraction(FixIntegerPart(Text)); }

// Needs semi-literals and full-length text. The whole part's currency, thousands characters and
// blanks are removed, and the remaining digits are right-aligned over every whole-part cell, '$'
// and ',' included. Mask "$$,$$9" showing "$1,234" becomes "  1234".
AnsiString TCtlPictureMask::ToEditForm(const AnsiString& Text, const TCtlMaskIntl& Intl) const {
  if (FSemiLiterals == 0 || int(Text.size()) != MaxLength()) return Text;
  const int end = FDecimalPos >= 0 ? FDecimalPos : MaxLength();
  std::vector<int> slots;
  AnsiString chars;
  for (int i = 0; i < end; ++i)
    if (!IsLiteral(i)) {
      slots.push_back(i);
      chars += Text[std::size_t(i)];
    }
  const AnsiString currency = currencyFloat(Intl);
  if (!currency.empty())
    if (const auto at = chars.find(currency); at != AnsiString::npos) chars.erase(at, currency.size());
  if (Intl.ThousandsChar != 0 && HasChar(',')) std::erase(chars, Intl.ThousandsChar);
  std::erase(chars, ' ');
  AnsiString out = Text;
  const std::size_t blanks = slots.size() - chars.size();
  for (std::size_t k = 0; k < slots.size(); ++k)
    out[std::size_t(slots[k])] = k < blanks ? ' ' : chars[k - blanks];
  return out;
}

// Reverses ToEditForm by stripping to a plain value and merging it again.
AnsiString TCtlPictureMask::FromEditForm(const AnsiString& Text, const TCtlMaskIntl& Intl,
                                         TMergeOptions Options) const {
  return Merge(StripForValue(Text, Intl), Intl, Options);
}

// An overflow character counts only where the position's mask would not accept it as typed. A
// default locale is passed, so its characters play no part.
bool TCtlPictureMask::Overflowed(const AnsiString& Text) const {
  for (int i = 0; i < int(Text.size()) && i < MaxLength(); ++i)
    if (!IsLiteral(i) && Text[std::size_t(i)] == ctlOverflowChar &&
        !AcceptMaskChar(AcceptChar(i), ctlOverflowChar, ' ', TCtlMaskIntl{}))
      return true;
  return false;
}

// Text comes back unchanged when there is no password and the pad is blank.
AnsiString TCtlPictureMask::Display(const AnsiString& Text, bool Password, char PadChar, char PasswordChar,
                                    int TypedEnd) const {
  AnsiString out = Text;
  Password = Password && PasswordChar != 0;
  if (!Password && PadChar == ' ') return out;
  // A blank typed into a password hides as well as a letter does: only the length shows.
  const int typed = Password ? std::max(IsEmpty(Text) ? 0 : EndOfText(Text), TypedEnd) : 0;
  for (int i = std::min(int(out.size()), MaxLength()); i-- > 0;) {
    if (IsLiteral(i)) continue;
    char& c = out[std::size_t(i)];
    // Blanks beyond the hidden length show as the pad character.
    if (i < typed || (Password && c != ' ')) c = PasswordChar;
    else if (c == ' ') c = PadChar;
  }
  return out;
}

// Copies the locale's characters and currency texts into the plain structure that the mask methods
// take.
TCtlMaskIntl MaskIntlOf(const TCtlIntlSup& Intl) {
  TCtlMaskIntl m;
  m.DecimalChar = Intl.DecimalChar();
  m.ThousandsChar = Intl.ThousandsChar();
  m.CurrencyLeft = Intl.CurrencyTextLeft();
  m.CurrencyRight = Intl.CurrencyTextRight();
  m.TrueChar = Intl.TrueChar();
  m.FalseChar = Intl.FalseChar();
  m.YesChar = Intl.YesChar();
  m.NoChar = Intl.NoChar();
  m.DateSeparator = Intl.DateSeparator();
  m.TimeSeparator = Intl.TimeSeparator();
  return m;
}
