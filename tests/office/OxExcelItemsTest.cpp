/*
 * Drives the Excel item wrappers against a registered Excel server and checks the server's state
 * by reading its properties through IDispatch. Items are added to a TOxExcel before or after
 * SetConnected(true); connecting binds each item to a server object and pushes its stored
 * settings, and disconnecting drops those objects. The fixture starts OLE, registers the server
 * and routes every message box into shown, so tests can assert the dialogs raised. TearDown frees
 * the wrapper and then checks that no server instance is left. The helpers get, cell and edge walk
 * chains of dispatch properties down to the value being checked.
 */
#include <gtest/gtest.h>

#include "core/TempDir.h"
#include "framework/base/uMessageDialog.h"
#include "office/OxExcel.h"
#include "office/OxExcelItems.h"
#include "platform/com/XlServer.h"

namespace {

struct OxItemsTest : ::testing::Test {
  void SetUp() override {
    OleInitialize();
    RegisterExcelServer();
    // Each box goes into shown instead of onto the screen, with " [error]" appended for error
    // boxes, and is answered mrOk.
    SetMessageBoxHook([this](const AnsiString& text, TMsgDlgType kind, TMsgDlgButtons, int32_t) {
      shown.push_back(text + (kind == TMsgDlgType::mtError ? " [error]" : ""));
      return mrOk;
    });
  }
  // xl is freed before the instance count is checked, so the count is taken after the wrapper has
  // let go of its server; OLE is uninitialised last.
  void TearDown() override {
    xl.reset();
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(XlServerInstances(), 0);
    OleUninitialize();
  }
  IDispatch* app() const { return xl->Application(); }
  // Starting from on, each id reads a property and takes it as the next dispatch object. For
  // example {DISPID_Workbooks} from the application gives its Workbooks collection, and an empty
  // path returns on itself.
  TComPtr<IDispatch> get(IDispatch* on, std::initializer_list<DISPID> path) const {
    TComPtr<IDispatch> at(on);
    for (DISPID id : path) at = DispGet(at.Get(), id).AsDispatch();
    return at;
  }
  // Passes the same address as both corners of Range, which yields the range at that address.
  TComPtr<IDispatch> cell(IDispatch* sheet, const char* address) const {
    return DispGet(sheet, DISPID_Range, {address, address}).AsDispatch();
  }
  // Reads Borders(edge) of the range, then the requested property of that one border, such as its
  // line style or weight.
  OleVariant edge(IDispatch* range, int edge, DISPID what) const {
    return DispGet(DispGet(range, DISPID_Borders, {edge}).AsDispatch().Get(), what);
  }

  // Each test gets a fresh TOxExcel with no owner, not yet connected.
  std::unique_ptr<TOxExcel> xl = std::make_unique<TOxExcel>(nullptr);
  std::vector<AnsiString> shown;
};

TEST_F(OxItemsTest, ItemsDesignedOfflineBindOnConnectAndPushTheirValues) {
  TOxExcelWorkbook* book = xl->Workbooks()->Add();
  TOxExcelWorksheet* sheet = book->Worksheets()->Add();
  sheet->SetName(L"Report");
  TOxExcelRange* range = sheet->Ranges()->Add();
  range->SetAddress("B2");
  range->SetSimpleText("Hello");
  TOxExcelRange* plain = sheet->Ranges()->Add();  // no address: binds to A1
  TOxExcelHyperlink* link = sheet->Hyperlinks()->Add();
  link->SetAnchorCell("C3");
  link->SetAddress("http://example.com/");
  link->SetVisible(true);
  TOxExcelChart* chart = sheet->Charts()->Add();
  chart->SetWidth(200);
  chart->SetChartType(xlctBar);
  // Before connecting, the items hold only their stored settings and have no server object.
  EXPECT_EQ(sheet->ServerObject(), nullptr);

  // Connecting makes the server objects for the workbook, sheet, ranges, link and chart and pushes
  // each item's stored values, which the checks below read back.
  xl->SetConnected(true);
  IDispatch* ws = sheet->ServerObject();
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(DispGet(ws, DISPID_Name).AsAnsi(), "Report");
  EXPECT_EQ(DispGet(cell(ws, "B2").Get(), DISPID_Value).AsAnsi(), "Hello");
  EXPECT_EQ(range->Address(), "B2");
  EXPECT_EQ(plain->Address(), "A1");
  TComPtr<IDispatch> links = get(ws, {DISPID_Hyperlinks});
  ASSERT_EQ(DispGet(links.Get(), DISPID_Count).AsInteger(), 1);
  EXPECT_EQ(link->AnchorCell(), "C3");
  EXPECT_EQ(link->Address(), "http://example.com/");
  TComPtr<IDispatch> charts = DispCall(ws, DISPID_ChartObjects, {OleVariant::Missing()}).AsDispatch();
  ASSERT_EQ(DispGet(charts.Get(), DISPID_Count).AsInteger(), 1);
  TComPtr<IDispatch> holder = DispCall(charts.Get(), DISPID_Item, {1}).AsDispatch();
  // The width was set as 200 pixels; the server holds points, so the value goes out through
  // PixelsToPoints, while Width() still answers 200.
  EXPECT_DOUBLE_EQ(DispGet(holder.Get(), DISPID_Width).AsDouble(), PixelsToPoints(200));
  EXPECT_EQ(chart->ChartType(), xlctBar);
  EXPECT_EQ(chart->Width(), 200);

  // A second chart beyond the sheet's objects makes one at the origin, 296 points square.
  TOxExcelChart* second = sheet->Charts()->Add();
  // The charts collection fetched earlier already counts the new chart.
  EXPECT_EQ(DispGet(charts.Get(), DISPID_Count).AsInteger(), 2);
  EXPECT_EQ(second->Left(), 0);
  EXPECT_EQ(second->Height(), PointsToPixels(296));

  // The only sheet of a workbook stays when its item goes; the link goes with its item.
  delete link;
  EXPECT_EQ(DispGet(links.Get(), DISPID_Count).AsInteger(), 0);
  // The workbook's server object is held in a TComPtr before the sheet item is freed, so its
  // Worksheets count can still be read.
  TComPtr<IDispatch> bookObject(book->ServerObject());
  delete sheet;
  EXPECT_EQ(DispGet(get(bookObject.Get(), {DISPID_Worksheets}).Get(), DISPID_Count).AsInteger(), 1);

  xl->SetConnected(false);
  // Disconnecting leaves the items in place but drops their server objects.
  EXPECT_EQ(book->ServerObject(), nullptr);
  EXPECT_TRUE(shown.empty());
}

TEST_F(OxItemsTest, RangeFormattingReachesTheServerWithItsRules) {
  xl->SetConnected(true);
  TOxExcelRange* range = xl->Workbooks()->Add()->Worksheets()->Add()->Ranges()->Add();
  IDispatch* ws = range->Worksheet()->ServerObject();
  range->SetAddress("A1:B2");
  IDispatch* r = range->ServerObject();
  // Font attributes form a bit set: bold and strikethrough are on, and italic stays off.
  range->SetFontAttributes(xlfaBold | xlfaStrikethrough);
  TComPtr<IDispatch> font = get(r, {DISPID_Font});
  EXPECT_TRUE(DispGet(font.Get(), DISPID_Bold).AsBool());
  EXPECT_FALSE(DispGet(font.Get(), DISPID_Italic).AsBool());
  EXPECT_TRUE(DispGet(font.Get(), DISPID_Strikethrough).AsBool());
  // System colours go out as RGB, the interior's as well as the font's.
  range->SetFontColor(clHighlight);
  range->SetColor(clBtnFace);
  range->SetPatternColor(clWindowText);
  EXPECT_EQ(DispGet(font.Get(), DISPID_Color).AsInteger(), int(ColorToRGB(clHighlight)));
  EXPECT_EQ(DispGet(get(r, {DISPID_Interior}).Get(), DISPID_Color).AsInteger(), int(ColorToRGB(clBtnFace)));
  EXPECT_EQ(DispGet(get(r, {DISPID_Interior}).Get(), DISPID_PatternColor).AsInteger(), 0);

  // Each pair gives the value set and the value kept: 20 becomes 15, -3 becomes 1 and 7 stays 7,
  // and the server receives the kept value.
  struct Clamp {
    int given, kept;
  } indents[] = {{20, 15}, {-3, 1}, {7, 7}};
  for (const Clamp& c : indents) {
    range->SetIndentLevel(c.given);
    EXPECT_EQ(range->IndentLevel(), c.kept);
    EXPECT_EQ(DispGet(r, DISPID_IndentLevel).AsInteger(), c.kept);
  }
  range->SetRotateDegrees(120);  // kept, sent only once the orientation is rotated
  EXPECT_EQ(DispGet(r, DISPID_Orientation).AsInteger(), xlHorizontal);
  // Switching to rotated sends the stored rotation: the 120 degrees set earlier are kept as 90.
  range->SetOrientation(xlcoRotated);
  EXPECT_EQ(range->RotateDegrees(), 90);
  EXPECT_EQ(DispGet(r, DISPID_Orientation).AsInteger(), 90);
  range->SetHorizontalAlignment(xlchaRight);
  range->SetVerticalAlignment(xlcvaTop);
  EXPECT_EQ(DispGet(r, DISPID_HorizontalAlignment).AsInteger(), -4152);
  EXPECT_EQ(DispGet(r, DISPID_VerticalAlignment).AsInteger(), -4160);

  // Style and weight come before the edges, so each edge switched on gets them. The second call
  // adds top while left stays; right and bottom were never on and read xlNone.
  range->SetBorderStyle(xlblsDouble);
  range->SetBorderLineWeight(xlbwThick);
  range->SetBorders(xlbLeft);
  range->SetBorders(xlbLeft | xlbTop);
  for (int e : {xlEdgeLeft, xlEdgeTop}) {
    EXPECT_EQ(edge(r, e, DISPID_LineStyle).AsInteger(), xlblsDouble);
    EXPECT_EQ(edge(r, e, DISPID_Weight).AsInteger(), xlbwThick);
  }
  for (int e : {xlEdgeRight, xlEdgeBottom}) EXPECT_EQ(edge(r, e, DISPID_LineStyle).AsInteger(), xlNone);

  // Cells that differ have no one text; it is neither sent nor kept with the form.
  DispPut(cell(ws, "A1").Get(), DISPID_Value, "x");
  EXPECT_EQ(range->SimpleText(), "(N/A)");
  EXPECT_FALSE(range->StoresSimpleText());
  // Setting the placeholder text does not overwrite A1.
  range->SetSimpleText("(N/A)");
  EXPECT_EQ(DispGet(cell(ws, "A1").Get(), DISPID_Value).AsAnsi(), "x");

  // A rejected address shows one error box and changes nothing; moving clears the old place.
  range->SetAddress("not an address");
  ASSERT_EQ(shown.size(), 1u);
  // 22 is the length of "Invalid Range Address.", so the dialog must begin with exactly that
  // sentence.
  EXPECT_EQ(shown[0].substr(0, 22), "Invalid Range Address.");
  EXPECT_EQ(shown[0].substr(shown[0].size() - 7), "[error]");
  EXPECT_EQ(range->Address(), "A1:B2");
  // With clear-on-move set, moving from A1:B2 to D4 empties A1.
  range->SetClearOnMove(true);
  range->SetAddress("D4");
  EXPECT_TRUE(DispGet(cell(ws, "A1").Get(), DISPID_Value).IsEmpty());
  EXPECT_EQ(range->Address(), "D4");
}

TEST_F(OxItemsTest, WorkbookFromAFileReadsItsSheetsAndLinksAndServerClosingFreesItsItem) {
  TempDir dir;
  // The workbook is saved under this name and then opened again through a new item.
  std::string file = dir.path + "links.xml";
  xl->SetConnected(true);
  {
    TOxExcelWorkbook* made = xl->Workbooks()->Add();
    TOxExcelWorksheet* first = made->Worksheets()->Add();
    first->SetName(L"One");
    TOxExcelWorksheet* second = made->Worksheets()->Add();
    second->SetName(L"Two");
    TOxExcelHyperlink* link = second->Hyperlinks()->Add();
    link->SetAnchorCell("B5");
    link->SetAddress("http://example.org/");
    link->SetVisible(true);
    DispPut(cell(second->ServerObject(), "B5").Get(), DISPID_Value, "site");
    // SaveAs writes the file before the item is freed; freeing the item closes the workbook on the
    // server, leaving 0 workbooks.
    DispCall(made->ServerObject(), DISPID_SaveAs, {file});
    delete made;
  }
  EXPECT_EQ(DispGet(get(app(), {DISPID_Workbooks}).Get(), DISPID_Count).AsInteger(), 0);

  TOxExcelWorkbook* book = xl->Workbooks()->Add();
  // Setting a file name opens that workbook and builds the sheet and hyperlink items from the
  // file, which is why the sheets are not stored with the item.
  book->SetFilename(file);
  EXPECT_FALSE(book->StoresWorksheets());
  ASSERT_EQ(book->Worksheets()->Count(), 2);
  // Items are zero-based, so index 1 is the second sheet, "Two".
  EXPECT_EQ(book->Worksheets()->Items(1)->Name(), L"Two");
  TOxExcelWorksheet* two = book->Worksheets()->Items(1);
  ASSERT_EQ(two->Hyperlinks()->Count(), 1);
  EXPECT_TRUE(two->Hyperlinks()->Items(0)->Visible());
  EXPECT_EQ(two->Hyperlinks()->Items(0)->Address(), "http://example.org/");
  EXPECT_EQ(two->Hyperlinks()->Items(0)->AnchorCell(), "B5");

  // The server closes the workbook itself: the item goes and leaves the server alone.
  DispCall(book->ServerObject(), DISPID_Close, {false});
  EXPECT_EQ(xl->Workbooks()->Count(), 0);
  EXPECT_TRUE(shown.empty());
}

TEST_F(OxItemsTest, VerbsNeedTheConnectionAndSelectionFeedsThem) {
  TOxExcelRange* range = xl->Workbooks()->Add()->Worksheets()->Add()->Ranges()->Add();
  // Verb 2 is named "Set From Selection"; executing it without a connection throws EOxOfficeError.
  EXPECT_EQ(range->GetVerb(2), "Set From Selection");
  try {
    range->ExecuteVerb(2);
    FAIL();
  } catch (const EOxOfficeError& e) {
    EXPECT_EQ(e.Message(), "You must be connected in order to call this method.");
  }
  xl->SetConnected(true);
  TOxExcelWorksheet* sheet = range->Worksheet();
  TOxExcelChart* chart = sheet->Charts()->Add();
  range->SetAddress("B3:C4");
  // Selecting B3:C4 makes it the selection that the chart's verb 0 and, later, the range's verb 2
  // read.
  range->ExecuteVerb(1);  // Select Range
  chart->ExecuteVerb(0);  // Set Range from Selection
  EXPECT_EQ(chart->DataRange(), "B3:C4");
  range->SetAddress("E1");
  // Verb 2 takes the address from the selection, so the move to E1 is replaced by B3:C4.
  range->ExecuteVerb(2);
  EXPECT_EQ(range->Address(), "B3:C4");
}

}  // namespace

TEST_F(OxItemsTest, BindingIsNoMoveAndARangeWithoutAddressReads) {
  EXPECT_EQ(xl->GetServerVersion(), "");  // disconnected: no server to ask
  TOxExcelWorkbook* book = xl->Workbooks()->Add();
  TOxExcelWorksheet* sheet = book->Worksheets()->Add();
  TOxExcelRange* title = sheet->Ranges()->Add();
  title->SetAddress("A1");
  title->SetSimpleText("Title");
  TOxExcelRange* mover = sheet->Ranges()->Add();
  mover->SetClearOnMove(true);
  // Clear-on-move is set before any binding; the first bind to B2 counts as no move, so x is
  // written and nothing is cleared.
  mover->SetAddress("B2");
  mover->SetSimpleText("x");
  // No address: this range binds to A1 and so reads the title.
  TOxExcelRange* plain = sheet->Ranges()->Add();

  xl->SetConnected(true);
  EXPECT_EQ(xl->GetServerVersion(), "9.0");
  IDispatch* s = sheet->ServerObject();
  EXPECT_EQ(DispGet(cell(s, "A1").Get(), DISPID_Text).AsAnsi(), "Title");
  EXPECT_EQ(plain->SimpleText(), "Title");
  EXPECT_EQ(DispGet(cell(s, "B2").Get(), DISPID_Text).AsAnsi(), "x");
  // A move after binding does clear what it leaves.
  mover->SetAddress("C3");
  EXPECT_EQ(DispGet(cell(s, "B2").Get(), DISPID_Text).AsAnsi(), "");
  // The move from B2 leaves the title in A1 alone.
  EXPECT_EQ(DispGet(cell(s, "A1").Get(), DISPID_Text).AsAnsi(), "Title");
}

// A stored address the server refuses leaves the item unbound: A1 keeps what it had. Whole
// columns and the sheet's own name are addresses; an indent of 0 goes out as 1.
TEST_F(OxItemsTest, ARefusedStoredAddressWritesNothingAndWholeColumnsAreAddresses) {
  TOxExcelWorkbook* book = xl->Workbooks()->Add();
  TOxExcelWorksheet* sheet = book->Worksheets()->Add();
  sheet->SetName(L"Sheet1");
  TOxExcelRange* first = sheet->Ranges()->Add();
  first->SetAddress("A1");
  first->SetSimpleText("kept");
  TOxExcelRange* refused = sheet->Ranges()->Add();
  // A0 names row 0; the server refuses it when connecting, which raises the one dialog counted
  // below.
  refused->SetAddress("A0");
  refused->SetSimpleText("lost");
  xl->SetConnected(true);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 22), "Invalid Range Address.");
  EXPECT_EQ(refused->ServerObject(), nullptr);
  // The refused item keeps its stored address and stays unbound, so its "lost" text never reaches
  // the sheet.
  EXPECT_EQ(refused->Address(), "A0");
  IDispatch* ws = sheet->ServerObject();
  EXPECT_EQ(DispGet(cell(ws, "A1").Get(), DISPID_Value).AsAnsi(), "kept");

  for (const char* address : {"A:A", "Sheet1!B2", "2:3"}) {
    first->SetAddress(address);
    // Each form is accepted, and Address() then equals the server's own relative A1 form of the
    // range, so a sheet-qualified address reads back in that form.
    EXPECT_EQ(first->Address(), DispGet(first->ServerObject(), DISPID_Address, {false, false, xlA1}).AsAnsi()) << address;
  }
  // None of the three addresses raised a further dialog.
  EXPECT_EQ(shown.size(), 1u);
  TOxExcelRange* fresh = sheet->Ranges()->Add();
  fresh->SetAddress("C3");
  fresh->SetIndentLevel(0);
  EXPECT_EQ(fresh->IndentLevel(), 1);
  EXPECT_EQ(DispGet(cell(ws, "C3").Get(), DISPID_IndentLevel).AsInteger(), 1);
}
