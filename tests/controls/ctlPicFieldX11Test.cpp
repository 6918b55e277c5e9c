// Picture fields on a real X display, typed by xdotool: the printer dialog's copies field with its
// spin button; a full date retyped over its selection, floating currency filled from the right,
// and passwords that hide blanks and keep literals and their stars in view after Tab; numbers under
// separators typed after a click, Home and Tab. Screenshots are written for a look.
#include <algorithm>
#include <memory>
#include <vector>

#include "controls/ctlController.h"
#include "controls/ctlPicField.h"
#include "controls/ctlSpinner.h"
#include "platform/classlib/Forms.h"
#include "platform/gdi/BmpFile.h"
#include "platform/win/WindowImage.h"
#include "platform/win/Windows.h"
#include "platform/x11/FormX11Fixture.h"

namespace {

class PicFieldX11Test : public TFormX11Test<> {
protected:
  PicFieldX11Test() : TFormX11Test({"xdotool"}) {}
  // Builds a 180x25 field at height y. Its maximum length is the mask's character count, so
  // "mm/dd/yyyy" holds ten characters.
  TCtlPictureField* Field(int y, const AnsiString& mask, TPictureDataType type = pftString) {
    auto* f = new TCtlPictureField(FForm.get());
    f->SetParent(FForm.get());
    f->SetBounds(10, y, 180, 25);
    f->SetDataType(type);
    f->SetPictureMask(mask);
    f->SetMaxLength(int(mask.size()));
    return f;
  }
  // Pixels of a field's face, inside its edge.
  static std::vector<TColorRef> Face(TWinControl* c) {
    // Skips a 3-pixel band on every side, so a 180x25 field gives 174x19 = 3306 pixels in row
    // order. Two faces compare equal only when every inner pixel does.
    const TGdiBitmap image = GetWindowImage(c->Handle());
    std::vector<TColorRef> px;
    for (int y = 3; y < c->Height() - 3; ++y)
      for (int x = 3; x < c->Width() - 3; ++x) px.push_back(image.Pixel(x, y));
    return px;
  }
};

TEST_F(PicFieldX11Test, CopiesFieldTakesDigitsAndStepsWhileTheArrowIsHeld) {
  FForm = std::make_unique<TForm>(nullptr);
  FForm->SetCaption("Quorvex copies");
  FForm->SetBounds(60, 40, 240, 100);
  new TCtlController(FForm.get());
  auto* copies = new TCtlPictureField(FForm.get());
  copies->SetParent(FForm.get());
  copies->SetBounds(20, 20, 40, 25);
  copies->SetDataType(pftShortInt);
  copies->SetPictureMask("ii");
  copies->SetMaxLength(2);
  // The range 1..99 bounds the spinner's steps, which is why the held arrow below can be checked
  // against 99.
  copies->SetRangeLo("1");
  copies->SetRangeHi("99");
  auto* spin = new TCtlSpinner(FForm.get());
  spin->SetParent(FForm.get());
  spin->SetBounds(62, 20, 16, 25);
  // The spinner steps the copies field, whichever control it sits beside.
  spin->SetFocusedControl(copies);
  FForm->Show();
  ASSERT_TRUE(PumpUntil([&] { return Shown("Quorvex copies"); }, Pumper()));

  Click(At(copies, 30, 12));
  ASSERT_TRUE(PumpUntil([&] { return copies->Focused(); }, Pumper()));
  // Home then shift+End selects all the text, so the typed digits replace it instead of being
  // inserted.
  Tool("xdotool key Home shift+End");
  // The 'x' must be refused by the "ii" integer mask; only then does the text read "42".
  Tool("xdotool type --delay 40 4x2");
  ASSERT_TRUE(PumpUntil([&] { return copies->EditText() == "42"; }, Pumper())) << "'" << copies->EditText() << "'";
  EXPECT_EQ(42, copies->AsInteger());

  // Held on the up arrow: a step at once and more as the pauses shrink.
  Tool("xdotool mousemove --sync " + At(spin, 8, 5) + " mousedown 1 sleep 1.2 mouseup 1");
  ASSERT_TRUE(PumpUntil([&] { return !spin->Pressed(); }, Pumper()));
  const int up = copies->AsInteger();
  EXPECT_GE(up, 45);
  EXPECT_LE(up, 99);
  // y=20 is the down arrow, and a 0.3 s hold is expected to give exactly one step.
  Tool("xdotool mousemove --sync " + At(spin, 8, 20) + " mousedown 1 sleep 0.3 mouseup 1");
  ASSERT_TRUE(PumpUntil([&] { return !spin->Pressed(); }, Pumper()));
  EXPECT_EQ(up - 1, copies->AsInteger());
  // Clicking the spinner must leave the keyboard focus in the field it steps.
  EXPECT_TRUE(copies->Focused());

  // Handles pending paints so the screenshot shows the final values.
  Application().ProcessMessages();
  SavePngFile(GetWindowImage(FForm->Handle()), QUORVEX_BINARY_DIR "/picfield-x11.png");
}

TEST_F(PicFieldX11Test, TypedOverSelectionsFromTheRightAndBehindStars) {
  FForm = std::make_unique<TForm>(nullptr);
  FForm->SetCaption("Quorvex fields");
  FForm->SetBounds(60, 40, 220, 260);
  new TCtlController(FForm.get());
  TCtlPictureField* date = Field(10, "mm/dd/yyyy", pftDate);
  // The preset date means the typed date has to replace a full selection, not fill an empty field.
  date->SetAsString("12/25/2026");
  // The 13-position mask fills from the right: 1234.5 becomes "    $1,234.50", with the dollar
  // sign floating up to the first digit.
  TCtlPictureField* money = Field(40, "$$,$$$,$$9.99", pftDouble);
  TCtlPictureField* password = Field(70, AnsiString(15, 'X'));
  password->SetOptions(password->Options().Include(efoPasswordMode));
  TCtlPictureField* pin = Field(100, "99-99");
  pin->SetOptions(pin->Options().Include(efoPasswordMode));
  // The preset "secret" in a 64-position field is what must still show as stars after Tab.
  TCtlPictureField* longPassword = Field(130, AnsiString(64, 'X'));
  longPassword->SetOptions(longPassword->Options().Include(efoPasswordMode));
  longPassword->SetAsString("secret");
  // What the passwords must look like, drawn by fields that hold stars.
  TCtlPictureField* stars = Field(160, AnsiString(15, 'X'));
  // Nine stars, one for each character of "My Pass 1" once its outer blanks are dropped.
  stars->SetAsString("*********");
  TCtlPictureField* pinStars = Field(190, "XX-XX");
  pinStars->SetAsString("****");
  // Keeping the reference fields out of the tab order makes Tab run date, money, password, pin,
  // longPassword.
  for (TCtlPictureField* f : {stars, pinStars}) f->SetTabStop(false);
  FForm->Show();
  ASSERT_TRUE(PumpUntil([&] { return Shown("Quorvex fields"); }, Pumper()));

  Click(At(date, 30, 12));
  ASSERT_TRUE(PumpUntil([&] { return date->Focused(); }, Pumper()));
  Tool("xdotool key Home shift+End");
  Tool("xdotool type --delay 40 01/02/2027");
  ASSERT_TRUE(PumpUntil([&] { return date->EditText() == "01/02/2027"; }, Pumper())) << date->EditText();
  Tool("xdotool key Tab");
  ASSERT_TRUE(PumpUntil([&] { return money->Focused(); }, Pumper()));
  Tool("xdotool type --delay 40 1234.5");
  Tool("xdotool key Tab");
  ASSERT_TRUE(PumpUntil([&] { return password->Focused(); }, Pumper()));
  // Checked only after Tab has left the field, so the formatting done on leaving is included.
  EXPECT_EQ("    $1,234.50", money->EditText());
  // The quotes keep the two leading and two trailing blanks, which must not reach AsString or be
  // drawn as stars.
  Tool("xdotool type --delay 40 '  My Pass 1  '");
  Tool("xdotool key Tab");
  ASSERT_TRUE(PumpUntil([&] { return pin->Focused(); }, Pumper()));
  EXPECT_EQ("My Pass 1", password->AsString());
  Tool("xdotool type --delay 40 1234");
  Tool("xdotool key Tab");
  ASSERT_TRUE(PumpUntil([&] { return longPassword->Focused(); }, Pumper()));
  // Four digits typed into "99-99" land around the literal dash.
  EXPECT_EQ("12-34", pin->EditText());

  // Every typed character is one star, literals stay, and the long field shows its stars after Tab.
  Application().ProcessMessages();
  // Equal faces mean the password draws exactly what the star-filled field draws.
  EXPECT_EQ(Face(password), Face(stars));
  EXPECT_EQ(Face(pin), Face(pinStars));
  // After Tab the long field must be scrolled back to its first character.
  EXPECT_EQ(0, longPassword->FirstVisible());
  const std::vector<TColorRef> face = Face(longPassword);
  // At least one pixel in the highlight text colour must appear in the focused field's face.
  EXPECT_NE(0, std::count(face.begin(), face.end(), ColorToRGB(clHighlightText))) << "no stars in the highlight";
  SavePngFile(GetWindowImage(FForm->Handle()), QUORVEX_BINARY_DIR "/picfield-typed-x11.png");
}

// Every digit typed goes in, wherever the caret came from; a required time left empty stops Tab.
TEST_F(PicFieldX11Test, NumbersUnderSeparatorsTakeEveryDigitTyped) {
  FForm = std::make_unique<TForm>(nullptr);
  FForm->SetCaption("Quorvex numbers");
  FForm->SetBounds(60, 40, 220, 200);
  new TCtlController(FForm.get());
  // The 10-position mask gives "  1,234.50" for 1234.5; the click at x=8 puts the caret near the
  // left edge first.
  TCtlPictureField* plain = Field(10, "###,##9.99", pftDouble);
  TCtlPictureField* dollars = Field(40, "$###.99", pftDouble);
  TCtlPictureField* count = Field(70, "#,###,###", pftLongInt);
  TCtlPictureField* money = Field(100, "$#,##9.99", pftDouble);
  TCtlPictureField* time = Field(130, "", pftTime);  // the default settings' 12-hour mask
  time->SetOptions(time->Options().Include(efoInputRequired));
  uint16_t error = 0;
  time->OnError = [&](TCtlBaseEntryField*, uint16_t code, const AnsiString&) { error = code; };
  FForm->Show();
  ASSERT_TRUE(PumpUntil([&] { return Shown("Quorvex numbers"); }, Pumper()));

  Click(At(plain, 8, 12));
  ASSERT_TRUE(PumpUntil([&] { return plain->Focused(); }, Pumper()));
  Tool("xdotool type --delay 40 1234.5");
  Tool("xdotool key Tab");
  ASSERT_TRUE(PumpUntil([&] { return dollars->Focused(); }, Pumper()));
  // Home moves the caret before the dollar sign, and the digits must still go in as " $12.50".
  Tool("xdotool key Home");
  Tool("xdotool type --delay 40 12.5");
  Tool("xdotool key Tab");
  ASSERT_TRUE(PumpUntil([&] { return count->Focused(); }, Pumper()));
  Tool("xdotool type --delay 40 1234567");
  Tool("xdotool key Tab");
  ASSERT_TRUE(PumpUntil([&] { return money->Focused(); }, Pumper()));
  Tool("xdotool type --delay 40 1234.5");
  Tool("xdotool key Tab");
  ASSERT_TRUE(PumpUntil([&] { return time->Focused(); }, Pumper()));
  // Tab on the empty required time must raise epeRequired through OnError and keep the focus
  // there.
  Tool("xdotool key Tab");
  ASSERT_TRUE(PumpUntil([&] { return error != 0; }, Pumper()));
  EXPECT_EQ(epeRequired, error);
  EXPECT_TRUE(time->Focused());
  EXPECT_EQ("  1,234.50", plain->EditText());
  EXPECT_EQ(" $12.50", dollars->EditText());
  EXPECT_EQ("1,234,567", count->EditText());
  EXPECT_EQ("$1,234.50", money->EditText());
  Application().ProcessMessages();
  SavePngFile(GetWindowImage(FForm->Handle()), QUORVEX_BINARY_DIR "/picfield-numbers-x11.png");
  // The handler refers to the local error, which ends with this body while the form in FForm lives
  // on.
  time->OnError = nullptr;
}

}  // namespace
