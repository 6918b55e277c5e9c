// A form like the main window on a real X display, with openbox and without a window manager:
// xdotool clicks its caption buttons, an open message box shows xprop its hints, and a second copy
// reaches xclip.
#include <cstdio>
#include <memory>
#include <sstream>

#include "platform/classlib/Forms.h"
#include "platform/classlib/Memo.h"
#include "platform/classlib/MessageBox.h"
#include "platform/classlib/StdCtrls.h"
#include "platform/classlib/Timer.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/NonClient.h"
#include "platform/win/Windows.h"
#include "platform/x11/FormX11Fixture.h"

namespace {

// Each test runs twice, with openbox when the parameter is true and with no window manager when it
// is false, on a form with two memos in group boxes, a password edit, and a button whose click
// opens a modal information box.
class DemoFormX11Test : public TFormX11Test<::testing::TestWithParam<bool>> {
protected:
  DemoFormX11Test() : TFormX11Test({"xdotool", "xclip", "xprop", "xwininfo"}) {}
  void SetUp() override {
    TFormX11Test::SetUp();
    if (!Ready()) return;
    if (GetParam()) {
      if (!FServer->StartWindowManager()) GTEST_SKIP() << "openbox is not installed";
      // Openbox's frame must be in place before the form is shown, so that later looks at the
      // frame find it; this wait has a limit of 10000.
      ASSERT_TRUE(PumpUntil([] { return DisplayBackend().ManagerDecorates(); }, Pumper(), 10000));
    }
    FForm = std::make_unique<TForm>(nullptr);
    FForm->SetCaption("Quorvex demo");
    FForm->SetBounds(60, 40, 480, 320);
    for (int i = 0; i < 2; ++i) {
      auto* group = new TGroupBox(FForm.get());
      group->SetParent(FForm.get());
      // The boxes stand side by side at x 8 and 168, each 150 wide, and each memo fills its box.
      group->SetBounds(8 + 160 * i, 8, 150, 200);
      group->SetCaption(i ? "Agents" : "Airline Plates");
      FMemos[i] = new TMemo(FForm.get());
      FMemos[i]->SetParent(group);
      FMemos[i]->SetAlign(alClient);
    }
    auto* password = new TEdit(FForm.get());
    password->SetParent(FForm.get());
    password->SetBounds(330, 16, 120, 21);
    password->SetPasswordChar('*');
    FSplit = new TButton(FForm.get());
    FSplit->SetParent(FForm.get());
    FSplit->SetBounds(330, 50, 75, 25);
    FSplit->OnClick = [](TObject*) { ShowMessageBox("The split is done.", "", TMsgDlgType::mtInformation, mbOKOnly); };
    FForm->Show();
    // No test clicks before the form is mapped.
    ASSERT_TRUE(PumpUntil([&] { return Viewable(FForm->Handle()); }, Pumper()));
  }
  void Click(const TRect& r) { TFormX11Test::Click(At(r)); }

  // The children of an X window (all of the window's frame for "Parent") on the screen, from xwininfo.
  std::vector<std::pair<std::string, TRect>> Children(const std::string& id) {
    std::vector<std::pair<std::string, TRect>> out;
    std::istringstream in(Tool("xwininfo -children -id " + id));
    for (std::string line; std::getline(in, line);) {
      int w = 0, h = 0, x = 0, y = 0, rx = 0, ry = 0;
      // A line "Parent window id: 0x..." gives the parent's id with an empty rectangle. A child
      // line starts with five spaces and 0x and ends with "WxH+x+y  +rx+ry"; the search for the
      // double space before the last one puts sscanf at the size field, and the absolute rx, ry
      // with w, h make the rectangle.
      size_t at = line.rfind("  ");
      size_t id = line.find("0x");
      if (line.find("Parent window id: ") != std::string::npos) out.push_back({line.substr(id, line.find(' ', id) - id), {}});
      else if (line.find("     0x") == 0 && at != std::string::npos &&
               std::sscanf(line.c_str() + line.rfind("  ", at - 1), " %dx%d+%d+%d +%d+%d", &w, &h, &x, &y, &rx, &ry) == 6)
        out.push_back({line.substr(5, line.find(' ', 5) - 5), TRect(rx, ry, rx + w, ry + h)});
    }
    return out;
  }
  // The manager's minimise, maximise and close buttons: the small squares of its title bar at the
  // window's top right, once the frame has stopped moving there.
  std::vector<TRect> ManagerButtons() {
    // Goes from the form's X window through its parent to bars lower than 40 and at least as wide
    // as the window, then to their square children that lie above the window's top and within 90
    // of its right edge.
    auto read = [&] {
      TRect w = GetWindowRect(FForm->Handle());
      std::vector<TRect> b;
      for (auto& [frame, none] : Children(XId(FForm->Handle())))
        for (auto& [bar, r] : Children(frame))
          if (r.Height() < 40 && r.Width() >= w.Width())
            for (auto& [button, s] : Children(bar))
              if (s.Width() >= 8 && s.Width() == s.Height() && s.Bottom <= w.Top && s.Left > w.Right - 90) b.push_back(s);
      // Sorted left to right, so the buttons come as minimise, maximise and close.
      std::sort(b.begin(), b.end(), [](const TRect& p, const TRect& q) { return p.Left < q.Left; });
      return b;
    };
    std::vector<TRect> b = read();
    // Anything but three buttons, or a second read 50 ms later that differs, gives an empty list,
    // and the callers wait and ask again.
    if (b.size() != 3) return {};
    usleep(50000);
    return read() == b ? b : std::vector<TRect>{};
  }
  TRect OwnButton(int hit) {
    HWND h = FForm->Handle();
    TRect w = GetWindowRect(h);
    TNonClientLayout l = NonClientLayout(static_cast<uint32_t>(GetWindowLongPtr(h, GWL_STYLE)),
                                         static_cast<uint32_t>(GetWindowLongPtr(h, GWL_EXSTYLE)), w.Width(), w.Height());
    // Our own layout, taken from the window's style bits and size and placed at the window's top
    // left; any hit other than HTCLOSE gives the minimise box.
    return OffsetRect(hit == HTCLOSE ? l.Close : l.Min, w.Left, w.Top);
  }

  TMemo* FMemos[2] = {};
  TButton* FSplit = nullptr;
};

TEST_P(DemoFormX11Test, ASecondCopyReachesOtherPrograms) {
  for (TMemo* memo : FMemos) {
    // Each memo's text is copied with Ctrl+C and must be what the clipboard gives to other
    // programs.
    memo->SetText(memo == FMemos[0] ? "220 125" : "0012345");
    memo->SetFocus();
    memo->SelectAll();
    Tool("xdotool key ctrl+c");
    EXPECT_EQ(memo->Text(), ClipboardText());
  }
}

TEST_P(DemoFormX11Test, AnOpenMessageBoxIsTransientAndModal) {
  std::string hints;
  TTimer look(nullptr);
  look.SetInterval(200);
  // Runs inside the box's modal loop.
  look.OnTimer = [&](TObject*) {
    // The timer turns itself off at once, so its handler runs only once while the box is open.
    look.SetEnabled(false);
    HWND box = GetActiveWindow();
    if (box == FForm->Handle() || !PumpUntil([&] { return Viewable(box); }, Pumper())) return;
    hints = Tool("xprop -id " + XId(box));
    // Closing the box ends its modal loop, so the click that opened it returns.
    PostMessage(box, WM_SYSCOMMAND, SC_CLOSE, 0);
  };
  look.SetEnabled(true);
  // A click at the middle of the 75 by 25 button, with its client origin turned into screen
  // points.
  Click(OffsetRect(TRect(0, 0, 75, 25), FSplit->ClientToScreen(TPoint{0, 0}).X, FSplit->ClientToScreen(TPoint{0, 0}).Y));
  ASSERT_TRUE(PumpUntil([&] { return !hints.empty(); }, Pumper()));
  char owner[64];
  // The line xprop prints for the transient hint, naming the form's X window in hex.
  std::snprintf(owner, sizeof owner, "WM_TRANSIENT_FOR(WINDOW): window id # 0x%lx", FBackend->XWindowOf(FForm->Handle()));
  for (std::string hint : {std::string(owner), std::string("_NET_WM_STATE_MODAL"), std::string("_NET_WM_WINDOW_TYPE_DIALOG")})
    EXPECT_NE(std::string::npos, hints.find(hint)) << hint << " in\n" << hints;
}

// The close box of the window, the manager's or our own, while a message box waits for an answer:
// the window stays, and so does the box, until it is answered.
TEST_P(DemoFormX11Test, TheCloseBoxWaitsForAnOpenMessageBox) {
  bool looked = false, clicked = false, formStayed = false, boxStayed = false;
  TTimer look(nullptr);
  look.SetInterval(200);
  // Runs inside the box's modal loop.
  look.OnTimer = [&](TObject*) {
    look.SetEnabled(false);
    HWND box = GetActiveWindow();
    if (box == FForm->Handle() || !PumpUntil([&] { return Viewable(box); }, Pumper())) return;
    std::vector<TRect> buttons;
    // Without a manager this is our own close box; with one, it is the last of the three manager
    // buttons.
    if (!GetParam()) buttons = {OwnButton(HTCLOSE)};
    else if (PumpUntil([&] { return !(buttons = ManagerButtons()).empty(); }, Pumper())) buttons = {buttons[2]};
    clicked = !buttons.empty();
    if (clicked) Click(buttons[0]);
    // The form is expected to stay, so this waits out its limit of 500 and then records both
    // states.
    PumpUntil([&] { return !FForm->Visible(); }, Pumper(), 500);
    formStayed = FForm->Visible();
    boxStayed = IsWindowVisible(box) && Viewable(box);
    looked = true;
    PostMessage(box, WM_SYSCOMMAND, SC_CLOSE, 0);
  };
  look.SetEnabled(true);
  Click(OffsetRect(TRect(0, 0, 75, 25), FSplit->ClientToScreen(TPoint{0, 0}).X, FSplit->ClientToScreen(TPoint{0, 0}).Y));
  ASSERT_TRUE(PumpUntil([&] { return looked; }, Pumper()));
  ASSERT_TRUE(clicked) << "no close box found";
  EXPECT_TRUE(formStayed);
  EXPECT_TRUE(boxStayed);
  // A close held back while the box was open must not act once the box is gone: the form is still
  // shown.
  Pump();
  EXPECT_TRUE(FForm->Visible());
}

TEST_P(DemoFormX11Test, CaptionButtonsMinimiseRestoreAndClose) {
  HWND h = FForm->Handle();
  // The bounds set in SetUp, 60,40 with 480 by 320, as a rectangle.
  const TRect normal(60, 40, 540, 360);
  auto state = [&](TWindowState s) { return PumpUntil([&] { return FForm->WindowState() == s; }, Pumper()); };
  std::vector<TRect> buttons;
  auto manager = [&] { return PumpUntil([&] { return !(buttons = ManagerButtons()).empty(); }, Pumper()); };
  if (GetParam()) {
    ASSERT_TRUE(manager());
    // Minimise first, then restore by activating as an outside program does; the rectangle must
    // come back unchanged.
    Click(buttons[0]);
    ASSERT_TRUE(state(wsMinimized));
    Tool("xdotool windowactivate --sync " + XId(h));  // as a task bar restores it
    ASSERT_TRUE(state(wsNormal));
    EXPECT_EQ(normal, GetWindowRect(h));
    ASSERT_TRUE(manager());
    // The same maximise button toggles: once to maximise, once more to restore.
    Click(buttons[1]);
    ASSERT_TRUE(state(wsMaximized));
    ASSERT_TRUE(manager());
    Click(buttons[1]);
    ASSERT_TRUE(PumpUntil([&] { return GetWindowRect(h) == normal; }, Pumper()));
    EXPECT_EQ(wsNormal, FForm->WindowState());
    ASSERT_TRUE(manager());
    Click(buttons[2]);
  } else {
    // Pressed and released in separate pumps, as a user's click arrives.
    auto press = [&](int hit) {
      Tool("xdotool mousemove --sync " + At(OwnButton(hit)) + " mousedown 1");
      // The press is handled before the release arrives.
      Application().ProcessMessages();
      Tool("xdotool mouseup 1");
    };
    for (TWindowState after : {wsMinimized, wsNormal}) {
      press(HTMINBUTTON);
      ASSERT_TRUE(state(after));
      // Minimised without a manager, the window keeps a small caption, so the same button restores
      // it in the second round.
      EXPECT_TRUE(Viewable(h)) << "its small caption stays on the screen";
    }
    EXPECT_EQ(normal, GetWindowRect(h));
    press(HTCLOSE);
  }
  // Either close box hides the form.
  EXPECT_TRUE(PumpUntil([&] { return !FForm->Visible(); }, Pumper()));
}

// Names the two runs after the parameter.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutAManager, DemoFormX11Test, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "NoManager"; });

}  // namespace
