/*
 * Applies one editing command at a time to an edit state made of text, caret, selection, insert
 * mode and flags, following the picture mask. Command pads the text to the mask and turns it into
 * edit form. It then dispatches to single for single-position kinds and to general otherwise.
 * Afterwards it settles the selection and repairs the number parts when the caret crosses the
 * decimal point. Effects outside the state go through host callbacks, each checked for presence
 * before use. The result is the count kept in FCount: moves add one, and edits of the text set it
 * to 10.
 */
#include "controls/ctlPicEdit.h"

#include <algorithm>
#include <vector>

#include "controls/ctlCommand.h"

TCtlPictureEditor::TCtlPictureEditor(const TCtlPictureMask& Mask, const TCtlMaskIntl& Intl, TCtlPicEditKind Kind,
                                     TCtlPicEditOptions Options, TCtlPicEditHost Host)
    : FMask(Mask), FIntl(Intl), FKind(Kind), FOptions(Options), FHost(std::move(Host)) {}

bool TCtlPictureEditor::numeric() const {
  return FKind == TCtlPicEditKind::Integer || FKind == TCtlPicEditKind::Floating;
}

void TCtlPictureEditor::beep() {
  if (FHost.Beep) FHost.Beep();
}

int TCtlPictureEditor::pixelPos(int x) const {
  // Without a host callback, x is taken as a character index; either way the position is kept
  // within 0 to MaxLength.
  const int pos = FHost.CharAtPixel ? FHost.CharAtPixel(x) : x;
  return std::clamp(pos, 0, FMask.MaxLength());
}

void TCtlPictureEditor::DeleteAt(TCtlPicEditState& State, int Pos) const {
  // Only the run containing Pos moves: the characters after it shift left by one and the run's
  // last cell turns blank, so literals never move.
  if (Pos < 0 || Pos > FMask.LastEditPos() || FMask.IsLiteral(Pos)) return;
  const int end = FMask.RunEnd(Pos);
  for (int i = Pos; i < end; ++i) State.Text[std::size_t(i)] = State.Text[std::size_t(i + 1)];
  State.Text[std::size_t(end)] = ' ';
}

bool TCtlPictureEditor::Insert(TCtlPicEditState& State, char Ch) const {
  if (FMask.FillsFromRight(State.Caret)) return insertWhole(State, Ch);
  const int pos = State.Caret;
  const int end = FMask.RunEnd(pos);
  // A run whose last cell is filled refuses the character unless InsertPushes is set, in which
  // case that last character is lost.
  if (!FOptions.InsertPushes && State.Text[std::size_t(end)] != ' ') return false;
  for (int i = end; i > pos; --i) State.Text[std::size_t(i)] = State.Text[std::size_t(i - 1)];
  State.Text[std::size_t(pos)] = Ch;
  State.Caret = FMask.NextEditPos(pos);
  return true;
}

// Collects the non-literal cells before WholeEnd and their characters, skipping blanks, with Index
// counting the characters before the caret.
TCtlPictureEditor::TWholePart TCtlPictureEditor::wholePart(const TCtlPicEditState& State) const {
  TWholePart w;
  const bool onUnits = State.Caret == FMask.UnitsPos();
  for (int i = 0; i < FMask.WholeEnd(); ++i) {
    if (FMask.IsLiteral(i)) continue;
    w.Slots.push_back(i);
    const char c = State.Text[std::size_t(i)];
    if (c == ' ') continue;
    w.Chars += c;
    // On the units the caret stands after its character, where the next one comes in.
    if (i < State.Caret || onUnits) ++w.Index;
  }
  return w;
}

void TCtlPictureEditor::putWholePart(TCtlPicEditState& State, const TWholePart& Part, std::size_t CaretIndex) const {
  // The characters go right-aligned into the slots with blanks before them: four slots holding
  // "12" become "  12".
  const std::size_t n = Part.Slots.size(), used = Part.Chars.size();
  for (std::size_t k = 0; k < n; ++k)
    State.Text[std::size_t(Part.Slots[k])] = k < n - used ? ' ' : Part.Chars[k - (n - used)];
  // The caret lands on the slot of CaretIndex, or on the last slot once CaretIndex reaches the
  // end, and never before the first edit position.
  const std::size_t at = CaretIndex < used ? n - used + CaretIndex : n - 1;
  State.Caret = std::max(Part.Slots[at], FMask.FirstEditPos());
}

bool TCtlPictureEditor::insertWhole(TCtlPicEditState& State, char Ch) const {
  TWholePart w = wholePart(State);
  // The zero a blank number shows is a placeholder, not a digit typed.
  if (w.Chars == "0") {
    w.Chars.clear();
    w.Index = 0;
  }
  // A blank, or a whole part already holding WholeRoom characters, refuses the key.
  if (Ch == ' ' || int(w.Chars.size()) >= FMask.WholeRoom(FIntl)) return false;
  w.Chars.insert(w.Index, 1, Ch);
  putWholePart(State, w, w.Index + 1);
  return true;
}

bool TCtlPictureEditor::deleteWhole(TCtlPicEditState& State, bool Before) const {
  TWholePart w = wholePart(State);
  // Backspace needs a character before the caret's index and delete needs one at it; the caret
  // index then stays where the removed character was.
  if (Before ? w.Index == 0 : w.Index >= w.Chars.size()) return false;
  const std::size_t at = Before ? w.Index - 1 : w.Index;
  w.Chars.erase(at, 1);
  putWholePart(State, w, at);
  return true;
}

void TCtlPictureEditor::removeSelection(TCtlPicEditState& s) const {
  // Deleting from the end backward keeps the positions still to be deleted in place, since each
  // deletion shifts only what follows it.
  for (int i = std::min(s.SelEnd, FMask.LastEditPos() + 1); i-- > s.SelStart;) DeleteAt(s, i);
  s.Caret = FMask.ClipCaret(s.SelStart);
  s.SelStart = s.SelEnd = s.MovingEnd = s.Caret;
}

void TCtlPictureEditor::deleteSelection(TCtlPicEditState& s) {
  removeSelection(s);
  // 10 marks a text change in the result count.
  FCount = 10;
}

void TCtlPictureEditor::extendTo(TCtlPicEditState& s, int pos) const {
  int fixed = s.Caret;
  // The fixed end is the selection end opposite MovingEnd, or the caret when nothing is selected;
  // the caret follows the moving end.
  if (s.HasSelection()) fixed = s.MovingEnd == s.SelStart ? s.SelEnd : s.SelStart;
  s.MovingEnd = std::clamp(pos, 0, FMask.MaxLength());
  s.SelStart = std::min(fixed, s.MovingEnd);
  s.SelEnd = std::max(fixed, s.MovingEnd);
  s.Caret = s.MovingEnd;
}

bool TCtlPictureEditor::autoAdvance(int pos, bool isChar) {
  // Returns whether the move leaves the field, even when the host has no FocusNext. The left edge
  // uses only the left-right option; the right edge uses the character option when typing.
  if (pos < FMask.FirstEditPos()) {
    if (!FOptions.AutoAdvanceLeftRight) return false;
    if (FHost.FocusNext) FHost.FocusNext(false);
    return true;
  }
  if (pos <= FMask.LastEditPos()) return false;
  if (isChar ? !FOptions.AutoAdvanceChar : !FOptions.AutoAdvanceLeftRight) return false;
  if (FHost.FocusNext) FHost.FocusNext(true);
  return true;
}

std::optional<char> TCtlPictureEditor::accepts(const TCtlPicEditState& s, char ch) const {
  // Control characters get through only after literal-next.
  if (uint8_t(ch) < 32 && !s.LiteralNext) return std::nullopt;
  const int pos = s.Caret;
  // The character before the caret within its run is passed along for masks that depend on it;
  // single-position fields always pass a blank.
  const char prev = pos > FMask.RunStart(pos) ? s.Text[std::size_t(pos - 1)] : ' ';
  if (FKind == TCtlPicEditKind::SinglePosition) return AcceptMaskChar(FMask.AcceptChar(pos), ch, ' ', FIntl);
  return AcceptMaskChar(FMask.AcceptChar(pos), ch, prev, FIntl);
}

TCtlPicEditResult TCtlPictureEditor::Command(TCtlPicEditState& State, uint16_t Code, const TCtlPicEditArg& Arg) {
  TCtlPicEditState& s = State;
  // The text is padded with blanks or cut to the mask's length before anything indexes it.
  s.Text.resize(std::size_t(FMask.MaxLength()), ' ');
  // A selection present at the start already counts, since collapsing it is a change.
  FCount = s.HasSelection() ? 1 : 0;
  FKeepSelection = false;
  FSelecting = false;
  // One flag arms the field for the next character: the arming command, literal-next and unknown
  // codes set it, every other command clears it.
  const bool armed = s.Armed;
  s.Armed = false;
  if (Code == ccNotCommand) {
    s.Armed = true;
    return {};
  }
  const int oldCaret = s.Caret;
  if (Code == ccCtrlChar) {
    s.LiteralNext = true;
    s.Armed = true;
  } else if (!s.EditForm) {
    // The first command converts the text to edit form; later ones find EditForm set until
    // ccRestore clears it.
    const AnsiString edit = FMask.ToEditForm(s.Text, FIntl);
    if (edit != s.Text) ++FCount;
    s.Text = edit;
    s.EditForm = true;
  }
  // Literal-next lasts until a character is typed.
  if (Code != ccCtrlChar && Code != ccChar) s.LiteralNext = false;

  if (FKind == TCtlPicEditKind::SinglePosition) single(s, Code, Arg, armed);
  else general(s, Code, Arg, armed);

  // Unless a selecting or selection-keeping command ran, the selection collapses onto the caret.
  if (FSelecting) {
    ++FCount;
  } else if (!FKeepSelection) {
    s.SelStart = s.SelEnd = s.MovingEnd = s.Caret;
  }
  const int p = FMask.DecimalPos();
  // Crossing the point tidies the part just left: moving into the fraction fixes the integer part,
  // and moving back fixes the fraction.
  if (p >= 0 && FKind != TCtlPicEditKind::SinglePosition) {
    AnsiString fixed = s.Text;
    if (oldCaret <= p && s.Caret > p) fixed = FMask.FixIntegerPart(s.Text);
    else if (oldCaret > p && s.Caret <= p) fixed = FMask.FixFraction(s.Text);
    if (fixed != s.Text) {
      s.Text = fixed;
      FCount = std::max(FCount, 10);
    }
  }
  return {FCount};
}

void TCtlPictureEditor::general(TCtlPicEditState& s, uint16_t code, const TCtlPicEditArg& arg, bool armed) {
  const int first = FMask.FirstEditPos();
  const int last = FMask.LastEditPos();
  const int end = FMask.EndOfText(s.Text);
  // A caret move is counted only when the position really changes.
  const auto moved = [&](int pos) {
    if (pos != s.Caret) ++FCount;
    s.Caret = pos;
  };
  switch (code) {
    case ccBack:
      if (s.HasSelection()) {
        deleteSelection(s);
      } else if (FMask.FillsFromRight(s.Caret)) {
        // The character before the caret goes, and the whole part closes up from the left.
        if (deleteWhole(s, true)) FCount = 10;
      } else if (s.Caret > first) {
        const int p = std::max(FMask.PrevEditPos(s.Caret), first);
        moved(p);
        // Backing up onto a cell past the text's end only moves the caret.
        if (p < end) {
          DeleteAt(s, p);
          FCount = 10;
        }
      }
      break;
    case ccCompleteDate:
      // Completion needs the host's today or now text and a field of the matching kind.
      if (FKind == TCtlPicEditKind::Date && FHost.TodayText) complete(s, FHost.TodayText());
      break;
    case ccCompleteTime:
      if (FKind == TCtlPicEditKind::Time && FHost.NowText) complete(s, FHost.NowText());
      break;
    case ccCopy:
      if (s.HasSelection() && FHost.Copy) FHost.Copy(s.Text.substr(std::size_t(s.SelStart), std::size_t(s.SelEnd - s.SelStart)));
      FKeepSelection = true;
      break;
    case ccCtrlChar:
      break;
    case ccCut:
      if (s.HasSelection()) deleteSelection(s);
      FKeepSelection = true;
      break;
    case ccDec:
      if (FHost.IncreaseValue) FHost.IncreaseValue(true, -1);
      break;
    case ccDel:
      if (s.HasSelection()) {
        deleteSelection(s);
      } else if (FMask.FillsFromRight(s.Caret)) {
        if (deleteWhole(s, false)) FCount = 10;
      } else if (s.Caret < end) {
        DeleteAt(s, s.Caret);
        FCount = 10;
      }
      break;
    case ccDelBol: {
      if (s.Caret > last) break;
      const int rs = FMask.RunStart(s.Caret);
      // Deleting at the run start once for each cell the caret is past it removes the characters
      // before the caret and slides the rest left.
      for (int k = s.Caret - rs; k > 0; --k) DeleteAt(s, rs);
      if (s.Caret != rs) FCount = 10;
      s.Caret = rs;
      break;
    }
    case ccDelEol: {
      // Nothing happens when the caret is on the run's last cell.
      if (s.Caret > last || s.Caret == FMask.RunEnd(s.Caret)) break;
      for (int i = s.Caret; i <= FMask.RunEnd(s.Caret); ++i) s.Text[std::size_t(i)] = ' ';
      FCount = 10;
      break;
    }
    case ccDelLine:
      s.Caret = first;
      for (int i = 0; i <= last; ++i)
        if (!FMask.IsLiteral(i)) s.Text[std::size_t(i)] = ' ';
      FCount = 10;
      break;
    case ccDelWord:
      if (s.HasSelection()) {
        deleteSelection(s);
      } else if (s.Caret < end) {
        const int re = FMask.RunEnd(s.Caret);
        int n = 0;
        // Counts the word from the caret and the blanks after it, all within the run: in "ab  cd"
        // with the caret on 'a', 4 deletions leave "cd    ".
        for (int i = s.Caret; i <= re && s.Text[std::size_t(i)] != ' '; ++i) ++n;
        for (int i = s.Caret + n; i <= re && s.Text[std::size_t(i)] == ' '; ++i) ++n;
        for (; n > 0; --n) DeleteAt(s, s.Caret);
        FCount = 10;
      }
      break;
    case ccDown:
      // Up and down move focus when AutoAdvanceUpDown is set. They act as left and right when
      // arrows do not change the value or the field is read-only, and otherwise step the value.
      if (FOptions.AutoAdvanceUpDown) {
        if (FHost.FocusNext) FHost.FocusNext(true);
      } else if (!FOptions.ArrowIncDec || FOptions.ReadOnly) {
        general(s, ccRight, arg, armed);
      } else if (FHost.IncreaseValue) {
        FHost.IncreaseValue(true, -1);
      }
      break;
    case ccEnd: moved(FMask.EndPos(s.Text)); break;
    case ccExtendEnd: extendTo(s, FMask.EndPos(s.Text)); FSelecting = true; break;
    case ccExtendHome:
      extendTo(s, 0);
      // The selection reaches position 0, but the caret stays on the first edit position.
      s.Caret = first;
      FSelecting = true;
      break;
    case ccExtendLeft:
      // Each step moves the moving end by one, starting from the caret when nothing is selected.
      if (s.MovingEnd > 0) extendTo(s, (s.HasSelection() ? s.MovingEnd : s.Caret) - 1);
      FSelecting = true;
      break;
    case ccExtendRight:
      if (s.MovingEnd < FMask.MaxLength()) extendTo(s, (s.HasSelection() ? s.MovingEnd : s.Caret) + 1);
      FSelecting = true;
      break;
    case ccExtWordLeft: {
      int p = s.HasSelection() ? s.MovingEnd : s.Caret;
      while (p > 0 && s.Text[std::size_t(p - 1)] == ' ') --p;
      while (p > 0 && s.Text[std::size_t(p - 1)] != ' ') --p;
      extendTo(s, p);
      FSelecting = true;
      break;
    }
    case ccExtWordRight: {
      int p = s.HasSelection() ? s.MovingEnd : s.Caret;
      const int n = FMask.MaxLength();
      while (p < n && s.Text[std::size_t(p)] != ' ') ++p;
      while (p < n && s.Text[std::size_t(p)] == ' ') ++p;
      extendTo(s, p);
      FSelecting = true;
      break;
    }
    case ccHome: moved(first); break;
    case ccInc:
      if (FHost.IncreaseValue) FHost.IncreaseValue(true, 1);
      break;
    case ccIns:
      s.InsertMode = !s.InsertMode;
      ++FCount;
      break;
    case ccLeft:
      if (s.Caret > first) moved(std::max(FMask.PrevEditPos(s.Caret), first));
      else autoAdvance(-1, false);
      break;
    case ccPaste:
      paste(s, arg.Text);
      FKeepSelection = true;
      break;
    case ccRestore:
      if (FHost.Restore) FHost.Restore();
      // Clearing EditForm makes the next command convert the restored text again; FSelecting keeps
      // whatever selection the state holds.
      s.EditForm = false;
      FSelecting = true;
      break;
    case ccRight:
      if (s.Caret > last) autoAdvance(last + 1, false);
      else moved(FMask.NextEditPos(s.Caret));
      break;
    case ccUp:
      if (FOptions.AutoAdvanceUpDown) {
        if (FHost.FocusNext) FHost.FocusNext(false);
      } else if (!FOptions.ArrowIncDec || FOptions.ReadOnly) {
        general(s, ccLeft, arg, armed);
      } else if (FHost.IncreaseValue) {
        FHost.IncreaseValue(true, 1);
      }
      break;
    case ccWordLeft: {
      if (s.Caret <= first) {
        autoAdvance(-1, false);
        break;
      }
      // Moves back over blanks and literals, then to the start of the word, never before the first
      // edit position.
      int p = s.Caret - 1;
      while (p > first && (s.Text[std::size_t(p)] == ' ' || FMask.IsLiteral(p))) --p;
      while (p > first && s.Text[std::size_t(p - 1)] != ' ' && !FMask.IsLiteral(p - 1)) --p;
      moved(p);
      break;
    }
    case ccWordRight: {
      int p = s.Caret;
      while (p <= last && s.Text[std::size_t(p)] != ' ' && !FMask.IsLiteral(p)) ++p;
      while (p <= last && (s.Text[std::size_t(p)] == ' ' || FMask.IsLiteral(p))) ++p;
      // Running past the last edit position offers the next field and leaves the caret on the last
      // edit position.
      if (p > last) {
        autoAdvance(last + 1, false);
        moved(last);
      } else {
        moved(p);
      }
      break;
    }
    case ccChar: typeChar(s, arg.Ch, armed); break;
    case ccMouseDown: mouseDown(s, arg); break;
    case ccMouseMove: {
      extendTo(s, pixelPos(arg.X));
      // Without a selection, a drag past the text keeps the caret at the text's end.
      if (!s.HasSelection()) s.Caret = std::min(s.Caret, FMask.EndPos(s.Text));
      FSelecting = true;
      break;
    }
    case ccDblClick: {
      // Floating fields select the whole text on a double click; other fields select the word of
      // non-blanks under the pointer.
      if (FKind == TCtlPicEditKind::Floating) {
        s.SelStart = 0;
        s.SelEnd = FMask.MaxLength();
      } else {
        const int p = pixelPos(arg.X);
        int a = p, b = p;
        while (a > 0 && s.Text[std::size_t(a - 1)] != ' ') --a;
        while (b < FMask.MaxLength() && s.Text[std::size_t(b)] != ' ') ++b;
        s.SelStart = a;
        s.SelEnd = b;
      }
      s.MovingEnd = s.Caret = s.SelEnd;
      FSelecting = true;
      break;
    }
    case ccInvalidSequence:
    case ccPartial: break;
    // An unknown code arms the field like ccNotCommand.
    default: s.Armed = true; break;
  }
}

void TCtlPictureEditor::typeChar(TCtlPicEditState& s, char ch, bool armed) {
  // A character counts only right after an arming command.
  if (!armed || ch == 0) return;
  const bool literal = s.LiteralNext;
  s.LiteralNext = false;
  const int last = FMask.LastEditPos();
  bool decimal = false;
  const bool hadSelection = s.HasSelection();
  // A refused character leaves the selection for the next key.
  const auto refuse = [&] {
    FKeepSelection = hadSelection;
    beep();
  };
  if (numeric()) {
    // In number fields the regional point becomes '.', and a typed '.' that is not that point is
    // refused.
    if (ch == FIntl.DecimalChar) ch = '.', decimal = true;
    else if (ch == '.') return refuse();
  }
  const int p = FMask.DecimalPos();
  // The key counts as the point when the mask has a decimal position and the key is the regional
  // point.
  const bool point = p >= 0 && (decimal || (!numeric() && ch == FIntl.DecimalChar));
  // A typed character replaces the selection: it is tested where the selection starts.
  TCtlPicEditState probe = s;
  // The removal is tried on a copy, so a refused key leaves the text and selection untouched.
  if (hadSelection) removeSelection(probe);
  probe.LiteralNext = literal;
  const std::optional<char> ok = probe.Caret <= last ? accepts(probe, ch) : std::nullopt;
  if (hadSelection) {
    if (!ok && !point) return refuse();
    probe.LiteralNext = false;
    s = probe;
    FCount = 10;
  }
  // The point finishes the integer part and moves the caret to the first cell after the decimal
  // position.
  if (point) {
    s.Text = FMask.FixIntegerPart(s.Text);
    s.Caret = FMask.NextEditPos(p);
    FCount = 10;
    return;
  }
  // Past the last edit position, a key can only move focus on, and only if the options allow.
  if (s.Caret > last) {
    if (!autoAdvance(s.Caret, true)) refuse();
    return;
  }
  if (ok) {
    const char c = ok.value_or(ch);  // value_or: gcc cannot see that ok holds a value here
    // Insert mode, and whole parts that fill from the right, push characters along; otherwise the
    // key overwrites and the caret moves on.
    if (s.InsertMode || FMask.FillsFromRight(s.Caret)) {
      if (!Insert(s, c)) return refuse();
    } else {
      s.Text[std::size_t(s.Caret)] = c;
      s.Caret = FMask.NextEditPos(s.Caret);
    }
    FCount = 10;
    autoAdvance(s.Caret, true);
    return;
  }
  // A separator typed in a date or time field moves on to the next field once the current one
  // holds a character; on an empty field it is ignored without a beep.
  const bool separator = (FKind == TCtlPicEditKind::Date && ch == FIntl.DateSeparator) ||
                         (FKind == TCtlPicEditKind::Time && ch == FIntl.TimeSeparator);
  if (separator) {
    const int rs = FMask.RunStart(s.Caret), re = FMask.RunEnd(s.Caret);
    bool holds = false;
    for (int i = rs; i <= re; ++i) holds = holds || s.Text[std::size_t(i)] != ' ';
    if (holds) {
      s.Caret = FMask.NextEditPos(re);
      ++FCount;
    }
    return;
  }
  refuse();
}

void TCtlPictureEditor::paste(TCtlPicEditState& s, const AnsiString& text) {
  if (s.HasSelection()) deleteSelection(s);
  // Leading characters that match the literals from the caret on, or blanks on semi-literal cells,
  // are skipped, so a fully formatted text pastes from its first real character.
  std::size_t k = 0;
  for (int pos = s.Caret; k < text.size() && pos < FMask.MaxLength(); ++pos, ++k) {
    const bool skip = FMask.IsLiteral(pos) ? text[k] == FMask.LiteralShown(pos, FIntl)
                                           : FMask.IsSemiLiteral(pos) && text[k] == ' ';
    if (!skip) break;
  }
  const int p = FMask.DecimalPos();
  // Blanks are dropped in numbers.
  const bool dropBlanks = numeric() || FMask.IsNumericMask();
  for (; k < text.size() && s.Caret <= FMask.LastEditPos(); ++k) {
    const char ch = text[k];
    if (ch == ' ' && dropBlanks) continue;
    // The regional point jumps past the decimal position, but only while the caret is still before
    // it; a bare '.' is dropped in a mask with a point.
    if (p >= 0 && ch == FIntl.DecimalChar) {
      if (s.Caret <= p) {
        s.Text = FMask.FixIntegerPart(s.Text);
        s.Caret = FMask.NextEditPos(p);
        FCount = 10;
      }
      continue;
    }
    if (p >= 0 && ch == '.') continue;
    if (const std::optional<char> ok = accepts(s, ch)) {
      // Pasted characters always insert, and a full run ends the paste.
      if (!Insert(s, *ok)) break;
      FCount = 10;
    }
    // A character the caret cannot take, such as a literal it has just passed, is dropped.
  }
}

void TCtlPictureEditor::complete(TCtlPicEditState& s, const AnsiString& now) {
  const int n = FMask.MaxLength();
  // A source text shorter than the mask is ignored.
  if (int(now.size()) < n) return;
  // A selection over all edit positions takes the whole text. Otherwise only the run at the caret,
  // or at the selection start, is copied, and the caret goes to the next run.
  if (s.SelStart <= FMask.FirstEditPos() && s.SelEnd >= FMask.LastEditPos() + 1 && s.HasSelection()) {
    s.Text = now.substr(0, std::size_t(n));
    s.Caret = FMask.EndPos(s.Text);
  } else {
    const int pos = std::max(s.HasSelection() ? s.SelStart : s.Caret, FMask.FirstEditPos());
    if (pos > FMask.LastEditPos()) return;
    const int re = FMask.RunEnd(pos);
    for (int i = FMask.RunStart(pos); i <= re; ++i) s.Text[std::size_t(i)] = now[std::size_t(i)];
    s.Caret = FMask.NextEditPos(re);
  }
  FCount = 10;
}

void TCtlPictureEditor::mouseDown(TCtlPicEditState& s, const TCtlPicEditArg& arg) {
  const int pos = pixelPos(arg.X);
  // Shift-click extends the selection; a plain click places the caret at the clicked cell, but no
  // further than the text's end.
  if (arg.Shift) {
    extendTo(s, pos);
    FSelecting = true;
    return;
  }
  s.MovingEnd = pos;
  s.Caret = FMask.ClipCaret(std::min(pos, FMask.EndPos(s.Text)));
  ++FCount;
}

void TCtlPictureEditor::single(TCtlPicEditState& s, uint16_t code, const TCtlPicEditArg& arg, bool armed) {
  const int first = FMask.FirstEditPos();
  const int n = FMask.MaxLength();
  // The caret is pinned to the one edit position; every move command either selects or leaves the
  // field.
  s.Caret = first;
  switch (code) {
    case ccDec:
    case ccInc:
      if (FHost.IncreaseValue) FHost.IncreaseValue(true, code == ccInc ? 1 : -1);
      break;
    case ccDown:
      if (FOptions.AutoAdvanceUpDown) {
        if (FHost.FocusNext) FHost.FocusNext(true);
      } else {
        autoAdvance(n, false);
      }
      break;
    case ccExtendEnd:
    case ccExtWordRight: extendTo(s, n), s.Caret = first, FSelecting = true; break;
    case ccExtendHome:
    case ccExtWordLeft: extendTo(s, 0), s.Caret = first, FSelecting = true; break;
    case ccExtendLeft:
    case ccExtendRight:
      extendTo(s, (s.HasSelection() ? s.MovingEnd : first) + (code == ccExtendLeft ? -1 : 1));
      s.Caret = first;
      FSelecting = true;
      break;
    case ccPaste: {
      AnsiString text = arg.Text;
      // A text of the mask's length whose first character matches the field's first character
      // loses that character; the first acceptable printable character of the rest is taken.
      if (int(text.size()) == n && !text.empty() && !s.Text.empty() && text[0] == s.Text[0]) text.erase(0, 1);
      for (char ch : text)
        if (const auto ok = AcceptMaskChar(FMask.AcceptChar(first), ch, ' ', FIntl); ok && uint8_t(ch) >= 32) {
          s.Text[std::size_t(first)] = *ok;
          FCount = 10;
          break;
        }
      FKeepSelection = true;
      break;
    }
    case ccRestore: general(s, code, arg, armed); break;
    case ccRight:
    case ccWordRight: autoAdvance(n, false); break;
    case ccUp:
      if (FOptions.AutoAdvanceUpDown) {
        if (FHost.FocusNext) FHost.FocusNext(false);
        break;
      }
      // Up without AutoAdvanceUpDown goes to the previous field, like left.
      [[fallthrough]];
    case ccLeft:
    case ccWordLeft: autoAdvance(-1, false); break;
    case ccChar: {
      if (!armed) break;
      std::optional<char> ok = accepts(s, arg.Ch);
      s.LiteralNext = false;
      if (!ok) {
        beep();
        break;
      }
      s.Text[std::size_t(first)] = *ok;
      FCount = 10;
      // A taken character moves focus on when AutoAdvanceChar is set.
      autoAdvance(first + 1, true);
      break;
    }
    case ccMouseMove: extendTo(s, pixelPos(arg.X)), s.Caret = first, FSelecting = true; break;
    case ccDblClick:
      s.SelStart = 0, s.SelEnd = n, s.MovingEnd = n;
      FSelecting = true;
      break;
    case ccCtrlChar:
    case ccInvalidSequence:
    case ccPartial: break;
    default: s.Armed = true; break;
  }
}
