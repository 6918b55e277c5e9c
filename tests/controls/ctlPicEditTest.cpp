// The picture field's edit commands on the model: caret moves, deletes, typing, clipboard, restore.
#include <gtest/gtest.h>

#include "controls/ctlCommand.h"
#include "controls/ctlPicEdit.h"

namespace {

// Intl, Mask and Editor are declared in that order, so the mask and settings exist before the
// editor is built over them with the host callbacks.
struct Editing {
  Editing(const char* mask, const char* text, TCtlPicEditKind kind = TCtlPicEditKind::String,
          TCtlPicEditOptions options = {})
      : Mask(mask, int(strlen(mask))), Editor(Mask, Intl, kind, options, host()) {
    State.Text = text;
    // State starts in edit form; Restore is expected to leave it.
    State.EditForm = true;
  }
  // Each callback records into the fixture, so tests can see what the editor asked of its host.
  TCtlPicEditHost host() {
    TCtlPicEditHost h;
    h.Beep = [this] { ++Beeps; };
    h.FocusNext = [this](bool forward) { Focus += forward ? ">" : "<"; };
    // A wrapped step is recorded as its delta and an unwrapped one as 100 times it, so the values
    // show which flag was passed.
    h.IncreaseValue = [this](bool wrap, double delta) { Steps.push_back(wrap ? delta : delta * 100); };
    h.Restore = [this] { State.Text = "restored"; };
    h.Copy = [this](const AnsiString& t) { Clipboard = t; };
    // A fixed today makes date completion give the same result on every run.
    h.TodayText = [] { return AnsiString("12/25/26"); };
    // Characters are 8 pixels wide, so pixel 32 is character 4.
    h.CharAtPixel = [](int x) { return x / 8; };
    return h;
  }
  TCtlPicEditResult Do(uint16_t code, TCtlPicEditArg arg = {}) { return Editor.Command(State, code, arg); }
  // Each character follows ccNotCommand: a bare ccChar is ignored, as the unarmed 'z' in the
  // typing test shows, while the arming from ccCtrlChar survives it.
  void Type(const char* chars) {
    for (const char* c = chars; *c; ++c) {
      Do(ccNotCommand);
      TCtlPicEditArg a;
      a.Ch = *c;
      Do(ccChar, a);
    }
  }
  // Puts the caret, both selection ends and the moving end at one place, leaving no selection.
  void At(int caret) { State.Caret = State.SelStart = State.SelEnd = State.MovingEnd = caret; }

  TCtlMaskIntl Intl;
  TCtlPictureMask Mask;
  TCtlPictureEditor Editor;
  TCtlPicEditState State;
  int Beeps = 0;
  AnsiString Focus;
  std::vector<double> Steps;
  AnsiString Clipboard;
};

struct MoveCase {
  uint16_t Code;
  int From;
  int To;
};

// Under '999-999' with '123-4  ', moves skip the hyphen at 3; End stops at 5, just past the last
// entered digit; Left stops at 0 and Right at 7; word moves stop at the start of each run.
TEST(CtlPicEdit, CaretMovesSkipLiteralsAndStopAtTheEdges) {
  const MoveCase cases[] = {
      {ccRight, 2, 4}, {ccLeft, 4, 2},  {ccHome, 5, 0},  {ccEnd, 0, 5},      {ccRight, 6, 7},
      {ccLeft, 0, 0},  {ccWordRight, 0, 4}, {ccWordLeft, 5, 4}, {ccWordLeft, 4, 0},
  };
  for (const auto& c : cases) {
    Editing e("999-999", "123-4  ");
    e.At(c.From);
    e.Do(c.Code);
    EXPECT_EQ(c.To, e.State.Caret) << "code " << c.Code << " from " << c.From;
  }
}

struct DeleteCase {
  uint16_t Code;
  int Caret;
  const char* After;
  int CaretAfter;
};

// Each delete closes up only its own run: Delete at 0 leaves '23 ', Backspace at 4 reaches back
// over the hyphen to the 3, and DelBol at 6 removes '45' with the caret at the run's start.
// Backspace at 0 changes nothing, so Changed is false.
TEST(CtlPicEdit, DeletesCloseUpTheirRunOnly) {
  const DeleteCase cases[] = {
      {ccDel, 0, "23 -456", 0},   {ccBack, 2, "13 -456", 1}, {ccBack, 4, "12 -456", 2},
      {ccDelBol, 6, "123-6  ", 4}, {ccDelEol, 4, "123-   ", 4}, {ccDelLine, 5, "   -   ", 0},
      {ccDelWord, 4, "123-   ", 4}, {ccBack, 0, "123-456", 0},
  };
  for (const auto& c : cases) {
    Editing e("999-999", "123-456");
    e.At(c.Caret);
    const auto r = e.Do(c.Code);
    EXPECT_EQ(c.After, e.State.Text) << "code " << c.Code;
    EXPECT_EQ(c.CaretAfter, e.State.Caret) << "code " << c.Code;
    EXPECT_EQ(AnsiString(c.After) != "123-456", r.Changed()) << "code " << c.Code;
  }
  // Deleting a selection removes 'bc', pads the end with blanks and puts the caret at the
  // selection's start.
  Editing sel("XXXXXX", "abcdef");
  sel.State.SelStart = 1, sel.State.SelEnd = 3;
  sel.Do(ccDel);
  EXPECT_EQ("adef  ", sel.State.Text);
  EXPECT_EQ(1, sel.State.Caret);
  EXPECT_FALSE(sel.State.HasSelection());
}

TEST(CtlPicEdit, TypingInsertsOrOverwritesAndRefusesWhatTheMaskRefuses) {
  // In overwrite mode the typed digit replaces the blank, and the caret skips the literal.
  Editing over("999-999", "12 -   ");
  over.State.InsertMode = false;
  over.At(2);
  over.Type("3");
  EXPECT_EQ("123-   ", over.State.Text);
  EXPECT_EQ(4, over.State.Caret);  // over the hyphen
  // 'a' is not allowed under 9, so the editor beeps and leaves the text as it is.
  over.Type("a");
  EXPECT_EQ(1, over.Beeps);
  EXPECT_EQ("123-   ", over.State.Text);

  // With InsertPushes off, inserting into a full run is refused; by default it pushes the run's
  // last character out.
  Editing full("999-999", "123-   ", TCtlPicEditKind::String, {.InsertPushes = false});
  full.At(0);
  full.Type("9");
  EXPECT_EQ("123-   ", full.State.Text);
  EXPECT_EQ(1, full.Beeps);
  Editing push("999-999", "123-   ");
  push.At(0);
  push.Type("9");
  EXPECT_EQ("912-   ", push.State.Text);  // the run's last character drops off

  // '!' places take any character and turn it to upper case.
  Editing upper("!!!!", "    ");
  upper.Type("ab");
  EXPECT_EQ("AB  ", upper.State.Text);
  // An unarmed character does nothing.
  TCtlPicEditArg a;
  a.Ch = 'z';
  upper.Do(ccChar, a);
  EXPECT_EQ("AB  ", upper.State.Text);
  // A control character only after the literal-next command.
  upper.At(2);
  upper.Type("\x01");
  EXPECT_EQ("AB  ", upper.State.Text);
  upper.Do(ccCtrlChar);
  upper.Type("\x01");
  EXPECT_EQ("AB\x01 ", upper.State.Text);
}

// A whole part under separators keeps its digits against the units: the caret is a place among
// them, so typing, Backspace and Delete act where it shows, and a full part refuses more.
TEST(CtlPicEdit, AWholePartFillingFromTheRightEditsAtTheCaret) {
  // Under '###,##9.99' the text '   1234.00' holds the whole part in places 0 to 6, with the units
  // at 6. The caret keeps its place among the digits, so Delete at 5 takes the 3 and steps to 6,
  // while Backspace at 1 and Delete at 6 find nothing to remove and do not beep.
  struct Case {
    int Caret;
    uint16_t Code;  // ccChar types '9'
    const char* Text;
    int CaretAfter;
  };
  const Case cases[] = {
      {5, ccChar, "  12934.00", 5},  // before the 3, which stays where it is
      {1, ccChar, "  91234.00", 3},  // home: before the first digit
      {6, ccChar, "  12349.00", 6},  // on the units: after the last digit
      {5, ccBack, "    134.00", 5},
      {5, ccDel, "    124.00", 6},
      {6, ccBack, "    123.00", 6},
      {6, ccDel, "   1234.00", 6},  // nothing after the units
      {1, ccBack, "   1234.00", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Code << " at " << c.Caret);
    Editing e("###,##9.99", "   1234.00", TCtlPicEditKind::Floating);
    e.At(c.Caret);
    if (c.Code == ccChar) e.Type("9");
    else e.Do(c.Code);
    EXPECT_EQ(c.Text, e.State.Text);
    EXPECT_EQ(c.CaretAfter, e.State.Caret);
    EXPECT_EQ(0, e.Beeps);
  }
  // Six digits fill this whole part, so a seventh is refused with a beep.
  Editing full("###,##9.99", " 123456.00", TCtlPicEditKind::Floating);
  full.At(1);
  full.Type("7");
  EXPECT_EQ(" 123456.00", full.State.Text);
  EXPECT_EQ(1, full.Beeps);
  // One place goes to the floating currency: "$$$9" shows three digits at most.
  Editing money("$$$9", "    ", TCtlPicEditKind::Integer);
  money.At(3);
  money.Type("12345");
  EXPECT_EQ(" 123", money.State.Text);
  // '4' and '5' are each refused with a beep; FromEditForm then puts the currency sign in the
  // spare place.
  EXPECT_EQ(2, money.Beeps);
  EXPECT_EQ("$123", money.Mask.FromEditForm(money.State.Text, money.Intl, {}));
}

TEST(CtlPicEdit, TypingPastTheEndAdvancesTheFocusOrBeeps) {
  // AutoAdvanceChar moves the focus forward once the last place is filled; without it, typing past
  // the end only beeps.
  Editing adv("99", "  ", TCtlPicEditKind::Integer, {.AutoAdvanceChar = true});
  adv.Type("12");
  EXPECT_EQ(">", adv.Focus);
  Editing stay("99", "12", TCtlPicEditKind::Integer);
  stay.At(2);
  stay.Type("3");
  EXPECT_EQ("", stay.Focus);
  EXPECT_EQ(1, stay.Beeps);
  // With AutoAdvanceLeftRight, Left at 0 moves the focus back and Right at the end moves it
  // forward.
  Editing lr("99", "12", TCtlPicEditKind::Integer, {.AutoAdvanceLeftRight = true});
  lr.At(0);
  lr.Do(ccLeft);
  lr.At(2);
  lr.Do(ccRight);
  EXPECT_EQ("<>", lr.Focus);
}

TEST(CtlPicEdit, DecimalSeparatorJumpsThePointAndFixesTheNumber) {
  Editing e("999.99", "   .  ", TCtlPicEditKind::Floating);
  // The typed point jumps the caret into the fraction, leaving the whole part right-aligned as '
  // 12'.
  e.Type("12.5");
  EXPECT_EQ(" 12.5 ", e.State.Text);
  EXPECT_EQ(5, e.State.Caret);
  e.Do(ccHome);  // crossing back fixes the fraction
  EXPECT_EQ(" 12.50", e.State.Text);
  Editing comma("999.99", "   .  ", TCtlPicEditKind::Floating);
  // With a comma as decimal character the full stop is refused, yet the edit text keeps '.' at the
  // point.
  comma.Intl.DecimalChar = ',';
  comma.Type("7.");
  EXPECT_EQ(1, comma.Beeps);  // a full stop is no separator here
  comma.Type(",");
  EXPECT_EQ("  7.  ", comma.State.Text);
}

TEST(CtlPicEdit, SelectionCommandsExtendFromTheFixedEnd) {
  Editing e("XXXXXXXX", "ab cd   ");
  // The fixed end stays at 1: two steps right give 1..3, a word step reaches 8, and Home carries
  // the moving end past the fixed one, giving 0..1.
  e.At(1);
  e.Do(ccExtendRight);
  e.Do(ccExtendRight);
  EXPECT_EQ(1, e.State.SelStart);
  EXPECT_EQ(3, e.State.SelEnd);
  e.Do(ccExtWordRight);  // over the word, then over the blanks after it
  EXPECT_EQ(8, e.State.SelEnd);
  e.Do(ccExtendHome);
  EXPECT_EQ(0, e.State.SelStart);
  EXPECT_EQ(1, e.State.SelEnd);
  TCtlPicEditArg dbl;
  // Pixel 32 is character 4, inside 'cd', so the double click selects 3..5.
  dbl.X = 4 * 8;
  e.Do(ccDblClick, dbl);
  EXPECT_EQ(3, e.State.SelStart);
  EXPECT_EQ(5, e.State.SelEnd);
  e.Do(ccRight);  // any other command collapses the selection
  EXPECT_FALSE(e.State.HasSelection());
}

TEST(CtlPicEdit, MouseClicksStayWithinTheText) {
  Editing e("999-999", "12 -   ");
  TCtlPicEditArg a;
  // Pixel 48 is character 6, but the caret stops at 2, the end of the entered text; a shift-click
  // at character 1 then selects from there to 2.
  a.X = 6 * 8;
  e.Do(ccMouseDown, a);
  EXPECT_EQ(2, e.State.Caret);  // not beyond the end of the text
  a.X = 8;
  a.Shift = true;
  e.Do(ccMouseDown, a);
  EXPECT_EQ(1, e.State.SelStart);
  EXPECT_EQ(2, e.State.SelEnd);
}

TEST(CtlPicEdit, ClipboardAndRestore) {
  Editing e("999-999", "123-456");
  // Copy takes the selection together with its literal and keeps it; cut then removes '23' and '4'
  // from their runs.
  e.State.SelStart = 1, e.State.SelEnd = 5;
  e.Do(ccCopy);
  EXPECT_EQ("23-4", e.Clipboard);
  EXPECT_TRUE(e.State.HasSelection());
  e.Do(ccCut);
  EXPECT_EQ("1  -56 ", e.State.Text);  // each run closes up on its own
  TCtlPicEditArg p;
  p.Text = "98-7";
  e.At(0);
  e.Do(ccDelLine);
  // The pasted '7' lands in the first run's third place, after 98.
  e.Do(ccPaste, p);
  EXPECT_EQ("987-   ", e.State.Text);  // the pasted hyphen meets the literal
  e.Do(ccRestore);
  EXPECT_EQ("restored", e.State.Text);
  // Restore hands the text to the host and leaves edit form.
  EXPECT_FALSE(e.State.EditForm);
}

TEST(CtlPicEdit, StepCommandsWrapAndSinglePositionFields) {
  // With ArrowIncDec, Up, Down, Inc and Dec each ask the host for a wrapped step of one.
  Editing num("iiii", "12  ", TCtlPicEditKind::Integer, {.ArrowIncDec = true});
  num.Do(ccUp);
  num.Do(ccDown);
  num.Do(ccInc);
  num.Do(ccDec);
  EXPECT_EQ((std::vector<double>{1, -1, 1, -1}), num.Steps);
  Editing plain("iiii", "12  ", TCtlPicEditKind::Integer);
  plain.At(1);
  plain.Do(ccUp);  // without arrow stepping Up is Left
  EXPECT_EQ(0, plain.State.Caret);
  EXPECT_TRUE(plain.Steps.empty());

  // A single-position field shows 'y' as 'Y' and advances, beeps at 'q', and takes a paste's first
  // allowed character, n; Inc still steps through the host.
  Editing yes("Y", "N", TCtlPicEditKind::SinglePosition, {.AutoAdvanceChar = true});
  yes.Type("y");
  EXPECT_EQ("Y", yes.State.Text);
  EXPECT_EQ(">", yes.Focus);
  yes.Type("q");
  EXPECT_EQ(1, yes.Beeps);
  TCtlPicEditArg p;
  p.Text = "xn";
  yes.Do(ccPaste, p);
  EXPECT_EQ("N", yes.State.Text);
  yes.Do(ccInc);
  EXPECT_EQ(std::vector<double>{1}, yes.Steps);
}

TEST(CtlPicEdit, CompleteDateFillsTheRunAtTheCaret) {
  // CompleteDate fills the run at the caret, the day here, from today's text and moves on to the
  // next run; with everything selected it fills all three.
  Editing e("99/99/99", "  /  /  ", TCtlPicEditKind::Date);
  e.At(3);
  e.Do(ccCompleteDate);
  EXPECT_EQ("  /25/  ", e.State.Text);
  EXPECT_EQ(6, e.State.Caret);
  e.State.SelStart = 0, e.State.SelEnd = 8;
  e.Do(ccCompleteDate);
  EXPECT_EQ("12/25/26", e.State.Text);
  // Typing the separator in a partly filled run jumps to the next run.
  Editing sep("99/99/99", "1 /  /  ", TCtlPicEditKind::Date);
  sep.At(1);
  sep.Type("/");
  EXPECT_EQ(3, sep.State.Caret);
}

}  // namespace
