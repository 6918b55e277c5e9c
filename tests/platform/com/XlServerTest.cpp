/*
 * Drives the in-process spreadsheet automation server end to end through its COM interfaces: dual
 * calls that return an HRESULT, and late-bound DispGet, DispPut and DispCall by DISPID or by name,
 * which throw. The XlServerTest fixture initialises OLE, registers the server, creates an
 * application that makes one sheet per new workbook, adds a workbook and keeps its first
 * worksheet. TearDown releases those pointers child first, quits, then uninitialises OLE. The
 * tests cover range addressing, how failures are reported, round trips through a saved file (read
 * by soffice too, when it is installed), sheet and workbook lifetime, events with a Cancel flag,
 * large block writes, and the limits on what the server accepts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/com/ConnectionPoints.h"
#include "platform/com/XlFile.h"
#include "platform/com/XlServer.h"

namespace {

// Each test gets a fresh application and workbook. The dir path is keyed by process id, so two
// test processes running at once use different folders.
struct XlServerTest : ::testing::Test {
  void SetUp() override {
    // OLE is initialised before registration and object creation; TearDown undoes this last, with
    // OleUninitialize.
    OleInitialize();
    RegisterExcelServer();
    // CLSCTX_INPROC_SERVER asks for the server registered on the line above, loaded into this
    // process.
    OleCheck(CoCreateInstance(CLASS_ExcelApplication, nullptr, CLSCTX_INPROC_SERVER, IID__Application, app.PutVoid()));
    // With one sheet per new workbook, the workbook holds only Sheet1. Later tests rely on this:
    // Sheets.Add yields Sheet2 at index 2, and deleting the only sheet fails.
    OleCheck(app->Set_SheetsInNewWorkbook(0, 1));
    OleCheck(app->Get_Workbooks(0, books.Put()));
    OleCheck(books->Add(OleVariant::Missing(), 0, book.Put()));
    TComPtr<Sheets> sheets;
    OleCheck(book->Get_Worksheets(0, sheets.Put()));
    TComPtr<IDispatch> first;
    OleCheck(sheets->Get_Item(OleVariant(1), first.Put()));
    // Worksheets.Item returns a plain IDispatch. Querying the dual _Worksheet interface lets tests
    // make vtable calls such as Delete, Hyperlinks and Get_Outline.
    sheet = first.Query<_Worksheet>(IID__Worksheet);
  }
  void TearDown() override {
    // Pointers are released child before parent, and Quit runs before the last application
    // reference goes. Quit is skipped when SetUp failed before app was set.
    sheet.Reset();
    book.Reset();
    books.Reset();
    if (app) app->Quit();
    app.Reset();
    OleUninitialize();
  }
  // Late-bound sheet.Range(a) as an IDispatch; most tests reach cells through it by A1 address.
  TComPtr<IDispatch> range(const char* a) { return DispGet(sheet.Get(), DISPID_Range, {a}).AsDispatch(); }

  TComPtr<_Application> app;
  TComPtr<Workbooks> books;
  TComPtr<_Workbook> book;
  TComPtr<_Worksheet> sheet;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("xlsrv_" + std::to_string(::getpid()));
};

TEST_F(XlServerTest, RangesAddressOffsetResizeAndValuesByIdAndByName) {
  TComPtr<IDispatch> a1 = range("A1");
  // Offset(1,1) moves A1 to B2. Resize(2,3) keeps B2 as the top-left cell and spans 2 rows by 3
  // columns, so the block ends at D3.
  TComPtr<IDispatch> block = DispGet(DispGet(a1.Get(), "Offset", {1, 1}).AsDispatch().Get(), "Resize", {2, 3}).AsDispatch();
  EXPECT_EQ(DispGet(block.Get(), DISPID_Address).AsAnsi(), "$B$2:$D$3");
  // Passing false for both absolute flags drops the dollar signs.
  EXPECT_EQ(DispGet(block.Get(), DISPID_Address, {false, false, xlA1}).AsAnsi(), "B2:D3");
  // A one-row block takes an array, cell by cell.
  TComPtr<IDispatch> row = DispGet(block.Get(), "Resize", {1, 3}).AsDispatch();
  // The array fills B2, C2 and D2 in order, so C2 holds 2.5 and D2 the boolean.
  DispPut(row.Get(), "Value", OleVariant::Array({"x", 2.5, true}));
  EXPECT_EQ(DispGet(range("C2").Get(), DISPID_Value).AsDouble(), 2.5);
  // Text is the displayed form, so the boolean shows as TRUE.
  EXPECT_EQ(DispGet(range("D2").Get(), DISPID_Text).AsAnsi(), "TRUE");
  // Cells that differ have no one text.
  EXPECT_TRUE(DispGet(row.Get(), DISPID_Text).IsNull());
  // Bold set through the Font of a three-cell range reaches each cell; D2, the last of them, is
  // checked.
  DispPut(DispGet(row.Get(), "Font").AsDispatch().Get(), "Bold", true);
  EXPECT_TRUE(DispGet(DispGet(range("D2").Get(), "Font").AsDispatch().Get(), "Bold").AsBool());
}

TEST_F(XlServerTest, FailuresReachTheCallerAsTheirKindOfError) {
  // Late bound: the server's description and code.
  try {
    // A zero-row, zero-column Resize is refused by the server, and the thrown exception carries
    // the server's source string and a description.
    DispGet(range("A1").Get(), DISPID_Resize, {0, 0});
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Source(), "Microsoft Excel");
    EXPECT_FALSE(e.Message().empty());
  }
  // A malformed address is a server-side error (EOleException). An unknown member name fails at
  // name lookup and surfaces as EOleSysError instead.
  EXPECT_THROW(DispGet(sheet.Get(), DISPID_Range, {"not an address"}), EOleException);
  EXPECT_THROW(DispGet(sheet.Get(), "NoSuchMember"), EOleSysError);
  // Dual: a bare failure code.
  EXPECT_TRUE(FAILED(app->Set_SheetsInNewWorkbook(0, 0)));
  EXPECT_TRUE(FAILED(sheet->Delete(0)));  // the only sheet of its workbook stays
}

TEST_F(XlServerTest, SavedWorkbookOpensAgainWithTheSameCells) {
  std::filesystem::create_directories(dir);
  // The ampersand and angle brackets must survive escaping in the XML file.
  DispPut(range("A1").Get(), DISPID_Value, "Name & <kind>");
  DispPut(range("B1").Get(), DISPID_Value, 42);
  DispPut(range("B2").Get(), DISPID_Value, -0.125);
  // \xE9 is a single non-ASCII Latin-1 byte, which must come back unchanged.
  DispPut(range("C3").Get(), DISPID_Value, AnsiString("caf\xE9"));
  AnsiString file = (dir / "book.xml").string();
  // Open reads the saved file into a second workbook, so the checks below go through the file, not
  // through the workbook still held in memory.
  OleCheck(book->SaveAs(AnsiToWide(file), 0));
  TComPtr<_Workbook> again;
  OleCheck(books->Open(AnsiToWide(file), 0, again.Put()));
  TComPtr<IDispatch> s = DispGet(DispGet(again.Get(), "Worksheets").AsDispatch().Get(), "Item", {1}).AsDispatch();
  auto text = [&](const char* a) { return DispGet(DispGet(s.Get(), "Range", {a}).AsDispatch().Get(), "Text").AsAnsi(); };
  EXPECT_EQ(text("A1"), "Name & <kind>");
  // Numbers read back as their shortest text: 42 without a decimal part, and -0.125 with all its
  // digits.
  EXPECT_EQ(text("B1"), "42");
  EXPECT_EQ(text("B2"), "-0.125");
  EXPECT_EQ(text("C3"), "caf\xE9");

  // Damaged files are refused with a message, not read half way.
  for (const char* bad : {"<Workbook><Worksheet><Table><Row ss:Index=\"0\"/></Table></Worksheet></Workbook>",
                          "<Workbook><Worksheet>", "<!DOCTYPE x><Workbook/>", "plain text"}) {
    // Every damaged text overwrites the same file. The streamed bad names the case that failed: a
    // row index of 0, truncated XML, a DOCTYPE, and text that is not XML.
    std::ofstream(dir / "bad.xml") << bad;
    TComPtr<_Workbook> none;
    EXPECT_TRUE(FAILED(books->Open(AnsiToWide((dir / "bad.xml").string()), 0, none.Put()))) << bad;
  }
  std::filesystem::remove_all(dir);
}

TEST_F(XlServerTest, SheetsComeAndGoAndStaleReferencesFailCleanly) {
  TComPtr<Sheets> sheets;
  OleCheck(book->Get_Sheets(0, sheets.Put()));
  TComPtr<IDispatch> added;
  // The fixture's sheet is passed as After, with Before missing and Count 1. The new sheet
  // therefore lands at index 2 and takes the next default name.
  OleCheck(sheets->Add(OleVariant::Missing(), OleVariant(sheet.Get()), 1, OleVariant::Missing(), 0, added.Put()));
  int32_t count = 0;
  sheets->Get_Count(0, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DispGet(added.Get(), DISPID_Index).AsInteger(), 2);
  EXPECT_EQ(DispGet(added.Get(), DISPID_Name).AsAnsi(), "Sheet2");
  // Names stay unique and valid.
  EXPECT_THROW(DispPut(added.Get(), DISPID_Name, "sheet1"), EOleException);
  EXPECT_THROW(DispPut(added.Get(), DISPID_Name, "a/b"), EOleException);
  DispPut(added.Get(), DISPID_Name, "Totals");
  // Lookup by name ignores case and returns the very object that Add made, so the pointers compare
  // equal.
  EXPECT_EQ(DispGet(sheets.Get(), DISPID_Item, {"TOTALS"}).AsDispatch().Get(), added.Get());
  // Letters outside Latin-1 keep names apart: an unknown name finds no sheet.
  DispPut(sheet.Get(), DISPID_Name, OleVariant(WideString(L"Лист1")));
  DispPut(added.Get(), DISPID_Name, OleVariant(WideString(L"Дата1")));
  EXPECT_EQ(DispGet(added.Get(), DISPID_Name).AsWide(), L"Дата1");
  // The lower-case spelling finds the same sheet, so case folding covers these letters too.
  EXPECT_EQ(DispGet(sheets.Get(), DISPID_Item, {OleVariant(WideString(L"дата1"))}).AsDispatch().Get(), added.Get());
  // A name that differs in letters, not just in case, matches no sheet and throws.
  EXPECT_THROW(DispGet(sheets.Get(), DISPID_Item, {OleVariant(WideString(L"Мира1"))}), EOleException);
  // The upper-case spelling of the first sheet's name clashes with it.
  EXPECT_THROW(DispPut(added.Get(), DISPID_Name, OleVariant(WideString(L"ЛИСТ1"))), EOleException);
  // An address may name its own sheet, whole columns or whole rows; another sheet's is refused.
  EXPECT_EQ(DispGet(DispGet(added.Get(), DISPID_Range, {OleVariant(WideString(L"'Дата1'!B2"))}).AsDispatch().Get(),
                    DISPID_Address).AsAnsi(), "$B$2");
  // A:B is two whole columns, so Count is 2 × XlMaxRows. $3:3 mixes the absolute and relative
  // forms of one row and counts XlMaxColumns cells.
  EXPECT_EQ(DispGet(DispGet(added.Get(), DISPID_Range, {"A:B"}).AsDispatch().Get(), DISPID_Count).AsDouble(),
            2.0 * XlMaxRows);
  EXPECT_EQ(DispGet(DispGet(added.Get(), DISPID_Range, {"$3:3"}).AsDispatch().Get(), DISPID_Count).AsDouble(),
            double(XlMaxColumns));
  // An address that names the other sheet is refused, even though that sheet exists.
  EXPECT_THROW(DispGet(added.Get(), DISPID_Range, {OleVariant(WideString(L"Лист1!A1"))}), EOleException);
  // Each is refused: a lone column, a lone row, a column paired with a row, a column past XFD (the
  // last, see A7:XFD7 below), and row 0.
  for (const char* bad : {"A", "1", "A:1", "XFE:XFE", "0:0"}) EXPECT_THROW(DispGet(added.Get(), DISPID_Range, {bad}), EOleException) << bad;

  // The cell reference is taken before the delete, so afterwards it points into a removed sheet.
  TComPtr<IDispatch> cell = DispGet(added.Get(), DISPID_Range, {"A1"}).AsDispatch();
  // With two sheets in the workbook, deleting one succeeds, unlike the single-sheet case.
  OleCheck(added.Query<_Worksheet>(IID__Worksheet)->Delete(0));
  // Both the removed sheet and a range taken from it now throw when used.
  EXPECT_THROW(DispGet(added.Get(), DISPID_Name), EOleException);
  EXPECT_THROW(DispPut(cell.Get(), DISPID_Value, 1), EOleException);

  // Closing a workbook, or quitting, leaves every reference into it failing, not dangling.
  TComPtr<IDispatch> a1 = range("A1");
  // SaveChanges false closes without saving, while a1 still refers into the closed workbook.
  OleCheck(book->Close(false, OleVariant::Missing(), OleVariant::Missing(), 0));
  EXPECT_THROW(DispGet(a1.Get(), DISPID_Text), EOleException);
  EXPECT_TRUE(FAILED(book->Save(0)));
  TComPtr<_Workbook> other;
  OleCheck(books->Add(OleVariant::Missing(), 0, other.Put()));
  // Quit closes every open workbook. Afterwards other fails, and the books collection still
  // answers, with a count of 0.
  OleCheck(app->Quit());
  EXPECT_TRUE(FAILED(other->Activate(0)));
  books->Get_Count(0, &count);
  EXPECT_EQ(count, 0);
}

TEST_F(XlServerTest, HyperlinksChartsSelectionAndOutline) {
  TComPtr<IDispatch> links, charts;
  OleCheck(sheet->Hyperlinks(links.Put()));
  OleCheck(sheet->ChartObjects(OleVariant::Missing(), 0, charts.Put()));
  // Add takes the anchor, the address and the subaddress. A range anchor gives a range-type link,
  // which has no Shape.
  TComPtr<IDispatch> link = DispCall(links.Get(), DISPID_Add, {range("B3"), "http://example.com", "Sheet1!A1"}).AsDispatch();
  EXPECT_EQ(DispGet(link.Get(), DISPID_Type).AsInteger(), msoHyperlinkRange);
  EXPECT_EQ(DispGet(DispGet(link.Get(), DISPID_Range).AsDispatch().Get(), DISPID_Address, {false, false}).AsAnsi(), "B3");
  EXPECT_THROW(DispGet(link.Get(), DISPID_Shape), EOleException);

  // Add takes left, top, width and height; the width of 296 is read back through Item(1) after the
  // chart calls.
  TComPtr<IDispatch> co = DispCall(charts.Get(), DISPID_Add, {0, 0, 296, 296}).AsDispatch();
  TComPtr<IDispatch> chart = DispGet(co.Get(), DISPID_Chart).AsDispatch();
  // The chart's Parent is the same ChartObject, so the pointers compare equal.
  EXPECT_EQ(DispGet(chart.Get(), DISPID_Parent).AsDispatch().Get(), co.Get());
  DispPut(chart.Get(), DISPID_ChartType, 4);
  DispCall(chart.Get(), DISPID_ChartWizard, {range("A1:B4"), 4});
  EXPECT_EQ(DispGet(DispGet(charts.Get(), DISPID_Item, {1}).AsDispatch().Get(), DISPID_Width).AsDouble(), 296);
  // Anchoring a link on the chart object gives a shape-type link, and its Shape carries the chart
  // object's default name.
  TComPtr<IDispatch> onShape = DispCall(links.Get(), DISPID_Add, {co, "http://example.com"}).AsDispatch();
  EXPECT_EQ(DispGet(onShape.Get(), DISPID_Type).AsInteger(), msoHyperlinkShape);
  EXPECT_EQ(DispGet(DispGet(onShape.Get(), DISPID_Shape).AsDispatch().Get(), DISPID_Name).AsAnsi(), "Chart 1");
  EXPECT_EQ(DispGet(links.Get(), DISPID_Count).AsInteger(), 2);
  // After both deletes, one link remains (the shape link) and no chart objects do. The chart taken
  // from the deleted object then throws.
  DispCall(link.Get(), DISPID_Delete);
  DispCall(co.Get(), DISPID_Delete);
  EXPECT_EQ(DispGet(links.Get(), DISPID_Count).AsInteger(), 1);
  EXPECT_EQ(DispGet(charts.Get(), DISPID_Count).AsInteger(), 0);
  EXPECT_THROW(DispGet(chart.Get(), DISPID_ChartType), EOleException);

  // Select makes C2:D5 the active window's RangeSelection.
  DispCall(range("C2:D5").Get(), DISPID_Select);
  TComPtr<Window> window;
  OleCheck(app->Get_ActiveWindow(0, window.Put()));
  TComPtr<IDispatch> selection = DispGet(window.Get(), DISPID_RangeSelection).AsDispatch();
  EXPECT_EQ(DispGet(selection.Get(), DISPID_Address).AsAnsi(), "$C$2:$D$5");

  TComPtr<IDispatch> outline;
  OleCheck(sheet->Get_Outline(0, outline.Put()));
  DispPut(outline.Get(), DISPID_SummaryRow, xlSummaryAbove);
  EXPECT_EQ(DispGet(outline.Get(), DISPID_SummaryRow).AsInteger(), xlSummaryAbove);
  TComPtr<IDispatch> row = DispGet(range("A7").Get(), DISPID_EntireRow).AsDispatch();
  // An OutlineLevel set on the whole of row 7 is read back from any of its cells, here Q7.
  // EntireRow spans A through XFD.
  DispPut(row.Get(), DISPID_OutlineLevel, 2);
  EXPECT_EQ(DispGet(range("Q7").Get(), DISPID_OutlineLevel).AsInteger(), 2);
  EXPECT_EQ(DispGet(row.Get(), DISPID_Address, {false, false}).AsAnsi(), "A7:XFD7");
}

TEST_F(XlServerTest, FormattingTravelsThroughAFile) {
  std::filesystem::create_directories(dir);
  TComPtr<IDispatch> block = range("A1:B2");
  // All four cells get a value, so each of them carries the formats set next.
  DispPut(block.Get(), DISPID_Value, "x");
  DispPut(DispGet(block.Get(), DISPID_Font).AsDispatch().Get(), DISPID_Bold, true);
  DispPut(DispGet(block.Get(), DISPID_Font).AsDispatch().Get(), DISPID_Color, 0x0000FF);
  DispPut(block.Get(), DISPID_HorizontalAlignment, xlHAlignCenter);
  TComPtr<IDispatch> left = DispGet(DispGet(block.Get(), DISPID_Borders).AsDispatch().Get(), DISPID_Item, {xlEdgeLeft}).AsDispatch();
  DispPut(left.Get(), DISPID_LineStyle, xlContinuous);
  DispPut(left.Get(), DISPID_Weight, 4);
  // Only some weight values are accepted. The refused put leaves the 4 in place, and 4 is what the
  // reload reads.
  EXPECT_THROW(DispPut(left.Get(), DISPID_Weight, 3), EOleException);
  DispPut(DispGet(block.Get(), DISPID_Interior).AsDispatch().Get(), DISPID_Pattern, 1);
  DispPut(DispGet(block.Get(), DISPID_Interior).AsDispatch().Get(), DISPID_Color, 0x00FFFF);
  // The longer text gives AutoFit something to widen column A for.
  DispPut(range("A1").Get(), DISPID_Value, "a longer text");
  // Whole columns are formatted where cells exist, without touching a million of them.
  TComPtr<IDispatch> column = DispGet(range("A1").Get(), DISPID_EntireColumn).AsDispatch();
  // Set on the whole of column A, this reaches A2, which is checked after the reload.
  DispPut(column.Get(), DISPID_VerticalAlignment, -4160);
  DispCall(column.Get(), DISPID_AutoFit);
  // After AutoFit, every cell in column A reports width 14, including the empty A9.
  EXPECT_DOUBLE_EQ(DispGet(range("A9").Get(), DISPID_ColumnWidth).AsDouble(), 14);
  // Row height belongs to the row, so the height set through B1 is read from C1 after the reload.
  DispPut(range("B1").Get(), DISPID_RowHeight, 30);

  AnsiString file = (dir / "styled.xml").string();
  OleCheck(book->SaveAs(AnsiToWide(file), 0));
  TComPtr<_Workbook> again;
  OleCheck(books->Open(AnsiToWide(file), 0, again.Put()));
  TComPtr<IDispatch> s = DispGet(DispGet(again.Get(), "Sheets").AsDispatch().Get(), "Item", {1}).AsDispatch();
  TComPtr<IDispatch> b2 = DispGet(s.Get(), DISPID_Range, {"B2"}).AsDispatch();
  TComPtr<IDispatch> font = DispGet(b2.Get(), DISPID_Font).AsDispatch();
  EXPECT_TRUE(DispGet(font.Get(), DISPID_Bold).AsBool());
  EXPECT_EQ(DispGet(font.Get(), DISPID_Color).AsInteger(), 0x0000FF);
  EXPECT_EQ(DispGet(b2.Get(), DISPID_HorizontalAlignment).AsInteger(), xlHAlignCenter);
  TComPtr<IDispatch> a2 = DispGet(s.Get(), DISPID_Range, {"A2"}).AsDispatch();
  EXPECT_EQ(DispGet(a2.Get(), DISPID_VerticalAlignment).AsInteger(), -4160);
  EXPECT_EQ(DispGet(DispGet(b2.Get(), DISPID_Interior).AsDispatch().Get(), DISPID_Color).AsInteger(), 0x00FFFF);
  TComPtr<IDispatch> edge = DispGet(DispGet(b2.Get(), DISPID_Borders).AsDispatch().Get(), DISPID_Item, {xlEdgeLeft}).AsDispatch();
  EXPECT_EQ(DispGet(edge.Get(), DISPID_LineStyle).AsInteger(), xlContinuous);
  EXPECT_EQ(DispGet(edge.Get(), DISPID_Weight).AsInteger(), 4);
  // Column B was never fitted and keeps the default width.
  EXPECT_NEAR(DispGet(b2.Get(), DISPID_ColumnWidth).AsDouble(), 8.43, 1e-9);
  EXPECT_NEAR(DispGet(a2.Get(), DISPID_ColumnWidth).AsDouble(), 14, 1e-6);
  EXPECT_DOUBLE_EQ(DispGet(DispGet(s.Get(), DISPID_Range, {"C1"}).AsDispatch().Get(), DISPID_RowHeight).AsDouble(), 30);

  // SaveAs into a folder that does not exist returns a failing HRESULT through the dual call.
  EXPECT_TRUE(FAILED(book->SaveAs(AnsiToWide((dir / "no" / "such" / "folder.xml").string()), 0)));
  std::filesystem::remove_all(dir);
}

TEST_F(XlServerTest, LibreOfficeReadsTheSavedCells) {
  // Skips the test when soffice is not on PATH.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  std::filesystem::create_directories(dir);
  DispPut(DispGet(range("A1").Get(), "Resize", {1, 3}).AsDispatch().Get(), "Value", OleVariant::Array({"Agent", "Plate", 7}));
  // The digits go in as a string, so the cell holds text, yet the CSV shows them unquoted.
  DispPut(range("A2").Get(), DISPID_Value, "1234567");
  DispPut(range("C2").Get(), DISPID_Value, 2.5);
  OleCheck(book->SaveAs(AnsiToWide((dir / "peer.xml").string()), 0));
  // HOME is set to dir for this one command, so anything soffice writes under HOME lands in dir
  // and is removed with it. timeout caps the conversion at 120 seconds.
  std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                    "' timeout 120 soffice --headless --convert-to csv --outdir out peer.xml >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream csv(dir / "out" / "peer.csv");
  std::stringstream got;
  got << csv.rdbuf();
  // The empty B2 becomes an empty field, and 7 and 2.5 print with no extra digits.
  EXPECT_EQ(got.str(), "Agent,Plate,7\n1234567,,2.5\n");
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Hears the application's events; a handler may set the last argument, the Cancel flag.
class TEventSink final : public TAutoObject<IDispatch> {
public:
  // The sink is built for the application events IID, so it can be advised on that connection
  // point. Invoke records every event it hears.
  TEventSink() : TAutoObject(ExcelDispNames(), IID_AppEvents) {}
  HRESULT Invoke(DISPID dispid, const IID&, LCID, uint16_t, DISPPARAMS* p, OleVariant*, EXCEPINFO*, uint32_t*) override {
    Heard.push_back(dispid);
    // DISPPARAMS stores arguments in reverse order, so the last one, Cancel, sits at rgvarg[0].
    // SetRef writes through that by-reference argument.
    if (dispid == CancelOn && p->cArgs) p->rgvarg[0].SetRef(OleVariant(true));
    return S_OK;
  }
  std::vector<DISPID> Heard;
  // DISPID_UNKNOWN matches no event, so by default nothing is cancelled.
  DISPID CancelOn = DISPID_UNKNOWN;
};

}  // namespace

TEST_F(XlServerTest, ACancelledCloseWritesNothing) {
  std::filesystem::create_directories(dir);
  TComPtr<TEventSink> sink = MakeAuto<TEventSink>();
  TComPtr<IConnectionPoint> point;
  // Subscribes through the application's connection point for the same IID the sink was built
  // with.
  OleCheck(app.Query<IConnectionPointContainer>(IID_IConnectionPointContainer)->FindConnectionPoint(IID_AppEvents, point.Put()));
  uint32_t cookie = 0;
  OleCheck(point->Advise(sink.Get(), &cookie));
  DispPut(range("A1").Get(), DISPID_Value, "kept");
  AnsiString file = (dir / "closed.xml").string();
  sink->CancelOn = DISPID_WorkbookBeforeClose;
  // Close(true, file) would save to file. Cancelling in WorkbookBeforeClose makes Close return
  // false, and no file is written.
  EXPECT_FALSE(DispCall(book.Get(), DISPID_Close, {true, file}).AsBool());
  EXPECT_FALSE(std::filesystem::exists(file.c_str()));
  sink->CancelOn = DISPID_UNKNOWN;
  // With the cancel cleared, the same call saves and closes.
  EXPECT_TRUE(DispCall(book.Get(), DISPID_Close, {true, file}).AsBool());
  EXPECT_TRUE(std::filesystem::exists(file.c_str()));
  point->Unadvise(cookie);
  std::filesystem::remove_all(dir);
}

TEST_F(XlServerTest, BlockWritesReachEveryCellOrFail) {
  // More cells than writes once reached, each of them.
  TComPtr<IDispatch> block = range("A1:B60000");
  DispPut(block.Get(), DISPID_Value, 7);
  DispPut(block.Get(), DISPID_HorizontalAlignment, xlHAlignCenter);
  for (const char* a : {"A1", "B60000", "A54321"}) {
    EXPECT_EQ(DispGet(range(a).Get(), DISPID_Value).AsInteger(), 7) << a;
    EXPECT_EQ(DispGet(range(a).Get(), DISPID_HorizontalAlignment).AsInteger(), xlHAlignCenter) << a;
  }
  EXPECT_EQ(DispGet(range("C1").Get(), DISPID_Value).VType(), VT_EMPTY);
  // Whole columns and rows take a format that reaches the cells made later.
  TComPtr<IDispatch> column = DispGet(range("D1").Get(), DISPID_EntireColumn).AsDispatch();
  DispPut(DispGet(column.Get(), DISPID_Font).AsDispatch().Get(), DISPID_Bold, true);
  DispPut(DispGet(range("A9").Get(), DISPID_EntireRow).AsDispatch().Get(), DISPID_WrapText, true);
  DispPut(range("D777777").Get(), DISPID_Value, "late");
  EXPECT_TRUE(DispGet(DispGet(range("D777777").Get(), DISPID_Font).AsDispatch().Get(), DISPID_Bold).AsBool());
  EXPECT_TRUE(DispGet(range("XFD9").Get(), DISPID_WrapText).AsBool());
  EXPECT_FALSE(DispGet(range("XFD10").Get(), DISPID_WrapText).AsBool());
  // Row heights and outline levels reach every row.
  TComPtr<IDispatch> rows = DispGet(range("A1:A150000").Get(), DISPID_EntireRow).AsDispatch();
  DispPut(rows.Get(), DISPID_RowHeight, 20);
  DispPut(rows.Get(), DISPID_OutlineLevel, 3);
  EXPECT_EQ(DispGet(range("Z149999").Get(), DISPID_RowHeight).AsDouble(), 20);
  EXPECT_EQ(DispGet(range("Z149999").Get(), DISPID_OutlineLevel).AsInteger(), 3);
  // A value for more cells than one write makes, or a format for a block that is not whole rows or
  // columns, is refused and changes nothing.
  TComPtr<IDispatch> all = DispGet(sheet.Get(), DISPID_Cells).AsDispatch();
  EXPECT_THROW(DispPut(all.Get(), DISPID_Value, 1), EOleException);
  EXPECT_EQ(DispGet(range("E5").Get(), DISPID_Value).VType(), VT_EMPTY);
  EXPECT_THROW(DispPut(range("A1:Z100000").Get(), DISPID_WrapText, true), EOleException);
  // Emptying makes no cells, so any block may be emptied.
  DispPut(all.Get(), DISPID_Value, OleVariant());
  EXPECT_EQ(DispGet(range("B60000").Get(), DISPID_Value).VType(), VT_EMPTY);
}

TEST_F(XlServerTest, OffsetsAndSizesFarOutsideTheSheetAreRefused) {
  TComPtr<IDispatch> b2 = range("B2");
  // Each offset, size or index of about 2^31 in either direction must throw. Offset(-1,-1) from B2
  // to A1 shows that in-range negatives still work.
  for (auto [member, args] : std::vector<std::pair<DISPID, std::vector<OleVariant>>>{
           {DISPID_Offset, {2147483647, 0}}, {DISPID_Offset, {0, 2147483647}}, {DISPID_Offset, {-2147483647, 0}},
           {DISPID_Resize, {2147483647, 1}}, {DISPID_Resize, {1, 2147483647}},
           {DISPID_Item, {2147483647, 1}}, {DISPID_Item, {1, -2147483647}}})
    EXPECT_THROW(DispGet(b2.Get(), member, args), EOleException) << member;
  EXPECT_EQ(DispGet(DispGet(b2.Get(), DISPID_Offset, {-1, -1}).AsDispatch().Get(), DISPID_Address).AsAnsi(), "$A$1");
}

TEST_F(XlServerTest, WhatTheServerHoldsIsWhatItSaves) {
  std::filesystem::create_directories(dir);
  TComPtr<IDispatch> interior = DispGet(range("A1").Get(), DISPID_Interior).AsDispatch();
  DispPut(interior.Get(), DISPID_Pattern, -4125);  // gray 50%
  DispPut(interior.Get(), DISPID_Color, 0x00FFFF);
  DispPut(interior.Get(), DISPID_PatternColor, 0xFF0000);
  // What no file could name is refused.
  EXPECT_THROW(DispPut(interior.Get(), DISPID_Pattern, 99), EOleException);
  EXPECT_THROW(DispPut(range("A1").Get(), DISPID_HorizontalAlignment, 99), EOleException);
  EXPECT_THROW(DispPut(range("A1").Get(), DISPID_VerticalAlignment, 99), EOleException);
  EXPECT_THROW(DispPut(DispGet(range("A1").Get(), DISPID_Borders).AsDispatch().Get(), DISPID_LineStyle, 99), EOleException);
  DispPut(range("B1").Get(), DISPID_Orientation, xlVertical);
  // Orientation accepts either a named constant or a plain angle.
  DispPut(range("C1").Get(), DISPID_Orientation, 45);
  DispPut(range("A5").Get(), DISPID_RowHeight, 33);  // a row without cells
  // 0.1 + 0.2 is not exactly 0.3 in binary. The reload compares exactly, so the file must keep all
  // 17 significant digits.
  DispPut(range("D1").Get(), DISPID_Value, 0.1 + 0.2);
  // Times of day, durations and dates before 1900 are dates too.
  DispPut(range("E2").Get(), DISPID_Value, OleVariant::Date(0.5));
  DispPut(range("F2").Get(), DISPID_Value, OleVariant::Date(1.5));
  DispPut(range("G2").Get(), DISPID_Value, OleVariant::Date(-18140));
  TComPtr<IDispatch> links;
  OleCheck(sheet->Hyperlinks(links.Put()));
  // The first link has an empty address and only a subaddress; the second has both parts. The
  // reload checks each part separately.
  DispCall(links.Get(), DISPID_Add, {range("A2"), "", "Sheet1!C3"});
  DispCall(links.Get(), DISPID_Add, {range("A3"), "http://example.com/", "part"});
  AnsiString file = (dir / "kept.xml").string();
  OleCheck(book->SaveAs(AnsiToWide(file), 0));

  TComPtr<_Workbook> again;
  OleCheck(books->Open(AnsiToWide(file), 0, again.Put()));
  TComPtr<IDispatch> s = DispGet(DispGet(again.Get(), "Worksheets").AsDispatch().Get(), "Item", {1}).AsDispatch();
  auto at = [&](const char* a) { return DispGet(s.Get(), DISPID_Range, {a}).AsDispatch(); };
  TComPtr<IDispatch> in = DispGet(at("A1").Get(), DISPID_Interior).AsDispatch();
  EXPECT_EQ(DispGet(in.Get(), DISPID_Pattern).AsInteger(), -4125);
  EXPECT_EQ(DispGet(in.Get(), DISPID_Color).AsInteger(), 0x00FFFF);
  EXPECT_EQ(DispGet(in.Get(), DISPID_PatternColor).AsInteger(), 0xFF0000);
  EXPECT_EQ(DispGet(at("B1").Get(), DISPID_Orientation).AsInteger(), xlVertical);
  EXPECT_EQ(DispGet(at("C1").Get(), DISPID_Orientation).AsInteger(), 45);
  EXPECT_EQ(DispGet(at("A5").Get(), DISPID_RowHeight).AsDouble(), 33);
  EXPECT_EQ(DispGet(at("D1").Get(), DISPID_Value).AsDouble(), 0.1 + 0.2);  // every digit
  for (auto [a, v] : {std::pair("E2", 0.5), std::pair("F2", 1.5), std::pair("G2", -18140.0)}) {
    EXPECT_EQ(DispGet(at(a).Get(), DISPID_Value).VType(), VT_DATE) << a;
    EXPECT_EQ(DispGet(at(a).Get(), DISPID_Value).AsDouble(), v) << a;
  }
  TComPtr<IDispatch> read;
  OleCheck(s.Query<_Worksheet>(IID__Worksheet)->Hyperlinks(read.Put()));
  ASSERT_EQ(DispGet(read.Get(), DISPID_Count).AsInteger(), 2);
  TComPtr<IDispatch> inside = DispGet(read.Get(), DISPID_Item, {1}).AsDispatch();
  EXPECT_EQ(DispGet(inside.Get(), DISPID_Address).AsAnsi(), "");
  EXPECT_EQ(DispGet(inside.Get(), DISPID_SubAddress).AsAnsi(), "Sheet1!C3");
  TComPtr<IDispatch> outside = DispGet(read.Get(), DISPID_Item, {2}).AsDispatch();
  EXPECT_EQ(DispGet(outside.Get(), DISPID_Address).AsAnsi(), "http://example.com/");
  EXPECT_EQ(DispGet(outside.Get(), DISPID_SubAddress).AsAnsi(), "part");

  // Values no file could keep are refused as they come.
  for (const OleVariant& v : {OleVariant(std::nan("")), OleVariant::Date(-700000), OleVariant::Error(DISP_E_PARAMNOTFOUND)})
    EXPECT_THROW(DispPut(range("E1").Get(), DISPID_Value, v), EOleException);
  // An array with an infinite second element is refused whole, so E1, the first element's cell,
  // stays empty.
  EXPECT_THROW(DispPut(range("E1:F1").Get(), DISPID_Value, OleVariant::Array({1, OleVariant(HUGE_VAL)})), EOleException);
  EXPECT_EQ(DispGet(range("E1").Get(), DISPID_Value).VType(), VT_EMPTY);
  // What the format cannot hold is refused by name, and the file already there stays.
  DispPut(range("B7").Get(), DISPID_Value, "bell\a");
  try {
    DispCall(book.Get(), DISPID_SaveAs, {file});
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_NE(e.Message().find("cell B7 of sheet 'Sheet1'"), std::string::npos) << e.Message();
  }
  TComPtr<_Workbook> third;
  // kept.xml from the first save still opens, and dir holds only that one file, so the failed save
  // left no extra file behind.
  OleCheck(books->Open(AnsiToWide(file), 0, third.Put()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(dir);
}

TEST_F(XlServerTest, ThePlainServerAnswersOnlyForItsOwnInterfaces) {
  // An IID the server does not implement must give E_NOINTERFACE and leave the out pointer null.
  // The connection point container is one interface the server does answer for.
  constexpr IID testHooks = StringToGUID("{6F1C3A52-8D0B-4E27-9A3C-51D2E0B7C410}");
  void* obj = nullptr;
  EXPECT_EQ(app->QueryInterface(testHooks, &obj), E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);
  TComPtr<IConnectionPointContainer> events = app.Query<IConnectionPointContainer>(IID_IConnectionPointContainer);
  EXPECT_TRUE(events);
}
