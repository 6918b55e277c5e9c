/*
 * Drives the standard controls on the fixture's form the way a user would. Each test builds
 * controls with Make, feeds them injected mouse presses and keys, and lets Pump run the queued
 * messages. It then checks the controls' state, the events they raised and the pixels they
 * painted. Key, Type, Click and Drag act on the focused or given control, and Redraw repaints
 * before a pixel is read. TFakeClock lets the press-repeat timing advance without real waiting.
 */
#include "StdCtrlsTestSupport.h"

#include "platform/rtl/Ticks.h"

namespace {

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class StdCtrlsTest : public StdControlsTest {};

TEST_F(StdCtrlsTest, LabelSizesToItsCaptionAndItsAcceleratorFocusesItsControl) {
  auto* label = Make<TLabel>(10, 10, 200, 40);
  auto* edit = Make<TEdit>(10, 40, 120, 21);
  // A different edit holds the focus first, so the first edit can only end up focused through the
  // label's accelerator.
  Make<TEdit>(10, 70, 120, 21)->SetFocus();
  label->SetCaption("&Name");
  // AutoSize is left as it comes here, and the label's 200 by 40 box is replaced by one fitted to
  // the caption.
  int w = label->Width();
  EXPECT_GT(w, 10);
  EXPECT_LT(w, 60);
  EXPECT_GE(label->Height(), 10);
  label->SetCaption("A much longer name");
  EXPECT_GT(label->Width(), w);
  label->SetCaption("");
  EXPECT_GE(label->Height(), 10);  // an empty caption keeps a line's height

  label->SetCaption("&Name");
  label->SetFocusControl(edit);
  // Alt is held around the N so the keystroke reaches the label as its accelerator letter.
  InjectKeyDown(VK_MENU);
  Key('N');
  InjectKeyUp(VK_MENU);
  Pump();
  EXPECT_TRUE(edit->Focused());

  // Freeing the focus control clears the reference.
  delete edit;
  EXPECT_EQ(label->FocusControl(), nullptr);
}

TEST_F(StdCtrlsTest, OpaqueLabelFillsItsColourAndTransparentOneDoesNot) {
  Form->SetColor(clBlue);
  auto* label = Make<TLabel>(10, 10, 60, 20);
  // With AutoSize off, the label keeps its 60 by 20 box despite the empty caption, so the point
  // (50, 10) lies inside it.
  label->SetAutoSize(false);
  label->SetCaption("");
  // ParentColor must be off for the label's own yellow to apply instead of the form's blue.
  label->SetParentColor(false);
  label->SetColor(clYellow);
  Redraw();
  EXPECT_EQ(Pixel(label, 50, 10), ColorToRGB(clYellow));
  label->SetTransparent(true);
  Redraw();
  // Once transparent, the label paints nothing of its own, and the form's blue shows through at
  // the same point.
  EXPECT_EQ(Pixel(label, 50, 10), ColorToRGB(clBlue));
}

TEST_F(StdCtrlsTest, AShrinkingMovingOrHiddenLabelLeavesNoPixelsBehind) {
  Form->SetColor(clBlue);
  auto* label = Make<TLabel>(10, 10, 60, 20);
  label->SetParentColor(false);
  label->SetColor(clYellow);
  label->SetCaption("WWWWWWWWWWWW");
  Redraw();
  // Twelve wide letters push the label's right end well past where a one-letter caption ends.
  int wide = label->Width();
  ASSERT_EQ(Pixel(label, wide - 2, 2), ColorToRGB(clYellow));
  label->SetCaption("W");
  // Only Pump runs after the change, not Redraw, so the vacated area is repainted only if the
  // label's own resize invalidated it.
  Pump();
  // A new width under half the old one guarantees that wide - 2 lies outside the shrunk label, on
  // what used to be its tail.
  ASSERT_LT(label->Width(), wide / 2);
  EXPECT_EQ(Pixel(label, wide - 2, 2), ColorToRGB(clBlue)) << "the old caption's tail is gone";
  label->SetLeft(200);
  Pump();
  // Pixel takes coordinates from the label's current place; after the move from left 10 to 200, x
  // = -190 + 2 points back at its old area.
  EXPECT_EQ(Pixel(label, -190 + 2, 2), ColorToRGB(clBlue)) << "moved away";
  label->SetVisible(false);
  Pump();
  EXPECT_EQ(Pixel(label, 2, 2), ColorToRGB(clBlue)) << "hidden";
}

TEST_F(StdCtrlsTest, ButtonClicksByMouseKeysAndDefaultOrCancel) {
  auto* edit = Make<TEdit>(10, 10, 120, 21);
  auto* ok = Make<TButton>(10, 50, 75, 25);
  auto* cancel = Make<TButton>(100, 50, 75, 25);
  ok->SetCaption("OK");
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  cancel->SetCaption("&Cancel");
  cancel->SetCancel(true);
  std::vector<std::string> clicks;
  ok->OnClick = [&](TObject*) { clicks.push_back("ok"); };
  cancel->OnClick = [&](TObject*) { clicks.push_back("cancel"); };

  edit->SetFocus();
  // Enter in the edit goes to the default button and Escape to the cancel button, giving the first
  // "ok" and "cancel". The mouse click, Space, Enter on the focused button and Alt+C then add one
  // "cancel" each.
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  Click(cancel, 10, 10);
  EXPECT_TRUE(cancel->Focused());
  Key(VK_SPACE);
  Key(VK_RETURN);  // the focused button, not the default one
  InjectKeyDown(VK_MENU);
  Key('C');
  InjectKeyUp(VK_MENU);
  EXPECT_EQ(clicks, (std::vector<std::string>{"ok", "cancel", "cancel", "cancel", "cancel", "cancel"}));
  // Only ok was given a modal result, so the form keeps the mrOk its click set.
  EXPECT_EQ(Form->ModalResult(), mrOk);

  // A press released outside the button is no click.
  clicks.clear();
  // The press starts at (10, 10) inside the 75 by 25 button and is released at (200, 200), far
  // outside it.
  Drag(ok, 10, 10, 200, 200);
  EXPECT_TRUE(clicks.empty());
  ok->SetEnabled(false);
  Click(ok, 10, 10);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(StdCtrlsTest, CheckBoxAndRadioButtonsToggle) {
  auto* box = Make<TCheckBox>(10, 10, 120, 17);
  box->SetCaption("Collate");
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  // Four clicks follow. The mouse checks the box and Space unchecks it. With AllowGrayed on, Space
  // goes from unchecked to grayed, then from grayed to checked.
  Click(box, 6, 8);
  EXPECT_TRUE(box->Checked());
  Key(VK_SPACE);
  EXPECT_FALSE(box->Checked());
  box->SetAllowGrayed(true);
  Key(VK_SPACE);
  EXPECT_EQ(box->State(), cbGrayed);
  Key(VK_SPACE);
  EXPECT_EQ(box->State(), cbChecked);
  EXPECT_EQ(clicks, 4);
  box->SetChecked(true);  // no change, no click
  EXPECT_EQ(clicks, 4);

  auto* group = Make<TGroupBox>(10, 40, 200, 100);
  auto* a = Make<TRadioButton>(10, 20, 100, 17, group);
  auto* b = Make<TRadioButton>(10, 40, 100, 17, group);
  auto* other = Make<TRadioButton>(10, 150, 100, 17);
  // other is checked first to show that checking a, which has another parent, leaves it alone.
  other->SetChecked(true);
  a->SetChecked(true);
  Click(b, 5, 8);
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(other->Checked());  // another parent is another group
  // Up from the focused b moves both the focus and the check to the previous button of the group.
  Key(VK_UP);
  EXPECT_TRUE(a->Checked());
  EXPECT_TRUE(a->Focused());
}

TEST_F(StdCtrlsTest, GroupBoxPutsItsChildrenBelowTheCaptionAndDrawsAnEtchedFrame) {
  auto* group = Make<TGroupBox>(10, 10, 200, 100);
  group->SetCaption("Airline Plates");
  auto* memo = Make<TMemo>(0, 0, 10, 10, group);
  memo->SetAlign(alClient);
  // The client-aligned memo starts below the caption line rather than at the box's top, and is
  // inset from the sides.
  EXPECT_GT(memo->Top(), 8);
  EXPECT_LT(memo->Top(), 20);
  EXPECT_LT(memo->Width(), 200);
  Redraw();
  EXPECT_EQ(Pixel(group, 2, 99), ColorToRGB(clBtnHighlight));  // etched: light line under the dark one
  EXPECT_EQ(Pixel(group, 0, 98), ColorToRGB(clBtnShadow));
}

TEST_F(StdCtrlsTest, ListBoxSelectsSinglyAndInRanges) {
  auto* list = Make<TListBox>(10, 10, 120, 80);
  for (const char* s : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"}) list->Items().Add(s);
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  int h = list->ItemHeight();
  // y = h + 3 falls inside the second row, so the click selects index 1.
  Click(list, 10, h + 3);
  EXPECT_EQ(list->ItemIndex(), 1);
  Key(VK_DOWN);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_TRUE(list->Selected(2));
  EXPECT_FALSE(list->Selected(1));
  Key(VK_END);
  EXPECT_EQ(list->ItemIndex(), 8);
  // End scrolls so the last item sits on the bottom row; with 9 items, the top row is 9 minus the
  // rows that fit.
  EXPECT_EQ(list->TopIndex(), 9 - list->VisibleItems());
  // The search starts after the current item, "nine" at index 8, and wraps to the top, where "two"
  // is the first item starting with t.
  Type("t");
  EXPECT_EQ(list->ItemIndex(), 1);  // the next item starting with T, from the top again
  // The click, Down, End and the typed letter each moved the selection once, giving four OnClick
  // events. SelCount is -1 while MultiSelect is off.
  EXPECT_EQ(clicks, 4);
  EXPECT_EQ(list->SelCount(), -1);

  list->SetMultiSelect(true);
  list->SetTopIndex(0);
  // A click selects row 0 and Shift-click extends the selection to rows 0 to 2. Ctrl-click adds
  // row 4, and Ctrl-click on row 1 takes it out again, leaving 0, 2 and 4.
  Click(list, 10, 3);
  InjectKeyDown(VK_SHIFT);
  Click(list, 10, 2 * h + 3);
  InjectKeyUp(VK_SHIFT);
  InjectKeyDown(VK_CONTROL);
  Click(list, 10, 4 * h + 3);
  Click(list, 10, 1 * h + 3);
  InjectKeyUp(VK_CONTROL);
  Pump();
  std::vector<int> selected;
  for (int i = 0; i < list->Count(); ++i)
    if (list->Selected(i)) selected.push_back(i);
  EXPECT_EQ(selected, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(list->SelCount(), 3);

  // The selection stays on its items while others come and go.
  list->Items().Insert(0, "zero");
  // After the insert, "two" sits at index 2 and is the current item. Deleting it leaves no current
  // item, while the selected "one", "three" and "five" move with their rows.
  list->Items().Delete(2);
  std::vector<std::string> names;
  for (int i = 0; i < list->Count(); ++i)
    if (list->Selected(i)) names.push_back(list->Items()[i]);
  EXPECT_EQ(names, (std::vector<std::string>{"one", "three", "five"}));
  EXPECT_EQ(list->ItemIndex(), -1);  // the current item, "two", went
  list->Items().Clear();
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(list->SelCount(), 0);
  // Selected checks its index against the now empty list and throws.
  EXPECT_THROW(list->Selected(0), EListError);
}

TEST_F(StdCtrlsTest, ComboBoxDropsDownAndChoosesByMouseAndKeys) {
  auto* combo = Make<TComboBox>(10, 10, 145, 21);
  combo->SetStyle(csDropDownList);
  for (int i = 0; i < 12; ++i) combo->Items().Add("Printer " + std::to_string(i));
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->SetItemIndex(0);
  EXPECT_EQ(combo->Text(), "Printer 0");

  // x = 140 of the 145-pixel width lands near the right end, where the press opens the list.
  Click(combo, 140, 10);
  ASSERT_TRUE(combo->DroppedDown());
  HWND list = combo->ListWindow();
  ASSERT_NE(list, 0u);
  EXPECT_TRUE(combo->Focused());  // the list never takes the focus
  TRect lr = GetWindowRect(list);
  // The list hangs directly under the box: its top equals the box's bottom edge in screen
  // coordinates.
  EXPECT_EQ(lr.Top, combo->ClientToScreen(TPoint{0, combo->Height()}).Y);
  // The list is DropDownCount rows plus one border pixel above and below, so subtracting 2 and
  // dividing gives a row's height. Row 3 is then hit at its middle, 1 + 3h + h/2 below the top.
  int h = (lr.Height() - 2) / combo->DropDownCount();
  InjectClick(TMouseButton::Left, lr.Left + 10, lr.Top + 1 + 3 * h + h / 2);
  Pump();
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 3);
  EXPECT_EQ(combo->Text(), "Printer 3");

  Key(VK_DOWN);
  EXPECT_EQ(combo->ItemIndex(), 4);
  Key(VK_DOWN, false, false);
  // Alt+Down opens the list; Down inside it moves to 6, and Enter closes the list on that item.
  InjectKeyDown(VK_MENU);
  Key(VK_DOWN);
  InjectKeyUp(VK_MENU);
  Pump();
  EXPECT_TRUE(combo->DroppedDown());
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 6);
  Key(VK_F4);
  Key(VK_UP);
  Key(VK_ESCAPE);
  EXPECT_EQ(combo->ItemIndex(), 6);  // Escape keeps what was chosen before
  // Four changes match the chosen item's four moves: 0 to 3, 3 to 4, 4 to 5 and 5 to 6.
  EXPECT_EQ(changes, 4);

  // A press outside the open list closes it without a choice.
  Key(VK_F4);
  Click(Form.get(), 300, 250);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 6);
}

// F4 is the combo box's own key; with Alt it is the window's, and closes the form.
TEST_F(StdCtrlsTest, AltF4FromAComboBoxClosesTheFormWhereF4AloneDropsTheList) {
  int asked = 0;
  // The first round keeps the form, so that the second finds it as it was.
  Form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
  // Both styles run on the same form, each round with a new combo box. In each round, F4 opens and
  // closes the list, while Alt+F4 goes to the form instead.
  for (TComboBoxStyle style : {csDropDownList, csDropDown}) {
    SCOPED_TRACE(style);
    auto* combo = Make<TComboBox>(10, 10, 145, 21);
    combo->SetStyle(style);
    combo->Items().Add("Printer 0");
    combo->SetFocus();
    Pump();
    Key(VK_F4);
    EXPECT_TRUE(combo->DroppedDown());
    Key(VK_F4);
    EXPECT_FALSE(combo->DroppedDown());
    InjectKeyDown(VK_MENU);
    Key(VK_F4);
    InjectKeyUp(VK_MENU);
    Pump();
    EXPECT_FALSE(combo->DroppedDown());
  }
  // Each Alt+F4 asked once: the first was refused and the second granted, which hid the form.
  EXPECT_EQ(2, asked);
  EXPECT_FALSE(Form->Visible());
}

TEST_F(StdCtrlsTest, LongDropDownListScrollsWithItsBarAndTheWheel) {
  auto* combo = Make<TComboBox>(10, 10, 145, 21);
  combo->SetStyle(csDropDownList);
  for (int i = 0; i < 30; ++i) combo->Items().Add("Item " + std::to_string(i));
  combo->SetDropDownCount(5);
  combo->SetFocus();
  combo->SetDroppedDown(true);
  Pump();
  TRect lr = GetWindowRect(combo->ListWindow());
  // With a border pixel above and below, five rows make the height exactly 5h + 2.
  int h = (lr.Height() - 2) / 5;
  EXPECT_EQ(h * 5 + 2, lr.Height());
  // Two presses on the bar's lower arrow, then the first row shown is chosen.
  TPoint arrow{lr.Right - 6, lr.Bottom - 6};
  InjectClick(TMouseButton::Left, arrow.X, arrow.Y);
  InjectClick(TMouseButton::Left, arrow.X, arrow.Y);
  Pump();
  ASSERT_TRUE(combo->DroppedDown());
  // The click hits the middle of the first visible row, which after two arrow presses is item 2.
  InjectClick(TMouseButton::Left, lr.Left + 10, lr.Top + 1 + h / 2);
  Pump();
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 2);

  // Opened again, the list shows the chosen item; the wheel scrolls three rows a notch.
  combo->SetDroppedDown(true);
  // A negative delta is one notch towards the end. The result 3 means the reopened list still had
  // item 0 on top, with item 2 visible below it, and the notch moved the top down three rows. lr
  // from the first opening is reused for the same place.
  InjectWheel(-WHEEL_DELTA, lr.Left + 10, lr.Top + 10);
  Pump();
  InjectClick(TMouseButton::Left, lr.Left + 10, lr.Top + 1 + h / 2);
  Pump();
  EXPECT_EQ(combo->ItemIndex(), 3);
}

TEST_F(StdCtrlsTest, EditableComboBoxTypesAndMatchesItems) {
  auto* combo = Make<TComboBox>(10, 10, 145, 21);
  combo->Items().Add("Zip Files");
  combo->Items().Add("any file");
  combo->SetFocus();
  // The typed text equals item 1 exactly, which makes it current; removing one letter breaks the
  // match.
  Type("any file");
  EXPECT_EQ(combo->Text(), "any file");
  EXPECT_EQ(combo->ItemIndex(), 1);
  Key(VK_BACK);
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetText("Zip Files");
  EXPECT_EQ(combo->ItemIndex(), 0);
  // The current item stays itself while items come and go before it; deleting it empties the box.
  combo->Items().Insert(0, "All Files");
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->Items().Delete(1);
  EXPECT_EQ(combo->ItemIndex(), -1);
  // In csDropDownList style only an item's text can be set, so an unknown text leaves the box
  // empty with no item current.
  combo->SetStyle(csDropDownList);
  combo->SetText("nothing like it");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
}

TEST_F(StdCtrlsTest, ScrollBarMovesByLinesPagesAndThumb) {
  auto* bar = Make<TScrollBar>(10, 10, 200, 16);
  bar->SetLargeChange(10);
  std::vector<TScrollCode> codes;
  bar->OnScroll = [&](TObject*, TScrollCode code, int&) { codes.push_back(code); };
  // x = 195 of 200 is on the right arrow, a one-step move. x = 150 is in the track past the thumb,
  // a LargeChange move from 1 to 11.
  Click(bar, 195, 8);
  EXPECT_EQ(bar->Position(), 1);
  Click(bar, 150, 8);
  EXPECT_EQ(bar->Position(), 11);
  bar->SetFocus();
  Key(VK_END);
  // End goes to the maximum, 100 here, and Left steps back one.
  EXPECT_EQ(bar->Position(), 100);
  Key(VK_LEFT);
  EXPECT_EQ(bar->Position(), 99);
  // Dragging the thumb from near the right end to x = 20 takes the position to 0 and reports
  // scTrack on the way.
  Drag(bar, 180, 8, 20, 8);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_NE(std::find(codes.begin(), codes.end(), scTrack), codes.end());
  // SetParams takes the position, minimum and maximum. A minimum of 10 above a maximum of 5 is
  // refused, and a position of 500 past the maximum of 50 is clamped to 50.
  EXPECT_THROW(bar->SetParams(0, 10, 5), EInvalidOperation);
  bar->SetParams(500, 0, 50);
  EXPECT_EQ(bar->Position(), 50);
}

TEST_F(StdCtrlsTest, ControlsMeasureWithTheFontTheyTakeFromTheirParent) {
  auto* edit = Make<TEdit>(10, 10, 120, 21);
  auto* list = Make<TListBox>(10, 40, 120, 80);
  auto* combo = Make<TComboBox>(10, 130, 120, 21);
  int editHeight = edit->Height(), itemHeight = list->ItemHeight(), comboHeight = combo->Height();
  // The controls take the form's font, so enlarging it makes each of them grow.
  Form->Font().SetSize(16);
  EXPECT_GT(edit->Height(), editHeight);
  EXPECT_GT(list->ItemHeight(), itemHeight);
  EXPECT_GT(combo->Height(), comboHeight);
}

TEST_F(StdCtrlsTest, HeldScrollArrowRepeatsUntilReleased) {
  TFakeClock clock;
  auto* bar = Make<TScrollBar>(10, 10, 200, 16);
  // Screen turns a point on the bar into screen coordinates for the injected mouse events; (195,
  // 8) is on the right arrow.
  TPoint arrow = Screen(bar, 195, 8);
  InjectMouseMove(arrow.X, arrow.Y);
  InjectMouseDown(TMouseButton::Left, arrow.X, arrow.Y);
  Pump();
  EXPECT_EQ(bar->Position(), 1);
  // The first repeat waits FirstDelayMs, and later ones come every RepeatMs, so three more
  // intervals take the position from 2 to 5.
  clock.Advance(TPressRepeat::FirstDelayMs);
  Pump();
  EXPECT_EQ(bar->Position(), 2);
  for (int i = 0; i < 3; ++i) {
    clock.Advance(TPressRepeat::RepeatMs);
    Pump();
  }
  EXPECT_EQ(bar->Position(), 5);
  // Moved off the arrow, the press holds still; released, it stops.
  TPoint away = Screen(bar, 100, 40);
  // y = 40 is below the 16-pixel bar, off the arrow while the button is still down.
  InjectMouseMove(away.X, away.Y);
  clock.Advance(TPressRepeat::RepeatMs);
  Pump();
  EXPECT_EQ(bar->Position(), 5);
  InjectMouseUp(TMouseButton::Left, away.X, away.Y);
  clock.Advance(1000);
  Pump();
  EXPECT_EQ(bar->Position(), 5);
}

}  // namespace
