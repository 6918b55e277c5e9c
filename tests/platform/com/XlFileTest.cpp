/*
 * Checks the SpreadsheetML reader and writer on small hand-built workbooks. LoadSpreadsheetML
 * turns a file into sheets of cells with their values, formulas and merges, and SaveSpreadsheetML
 * writes such sheets back. Most tests load, save and load again, so each value has to survive both
 * directions. Bad input must fail with EAutoServerError, naming the file and the line. Limits on
 * indexes, sheet names and counts, text lengths and tag sizes are probed at and one past their
 * bounds.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "platform/com/XlFile.h"
#include "platform/com/XlFileNames.h"

namespace {

// A workbook file in a temporary folder, and what our reader makes of it.
struct XlFileTest : ::testing::Test {
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Binary mode writes the bytes exactly as given, which the 8-bit and line-number cases rely on;
  // the full path is returned for the loader.
  AnsiString write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
  static std::string book(const std::string& rows, const std::string& styles = "") {
    return "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
           "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:html=\"http://www.w3.org/TR/REC-html40\">"
           "<Styles>" + styles + "</Styles><ss:Worksheet ss:Name=\"S\"><Table>" + rows + "</Table></ss:Worksheet></Workbook>";
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The process ID keeps parallel runs from sharing files; the folder is made before each test and
  // removed after it.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("xlfile_" + std::to_string(::getpid()));
};

// A missing cell reads as an empty string, so absent and empty cells compare alike.
AnsiString textAt(const TXlSheetData& sheet, int r, int c) {
  auto it = sheet.Cells.find({r, c});
  return it == sheet.Cells.end() ? AnsiString() : WideToAnsi(XlCellText(it->second.Value));
}

}  // namespace

TEST_F(XlFileTest, CellsLandWhereTheWriterPutThem) {
  struct Case {
    const char* rows;
    std::vector<std::tuple<int, int, const char*>> cells;
  } cases[] = {
      // A merged area takes its columns; the rows below count their own cells, as LibreOffice reads them.
      {"<Row><Cell ss:MergeAcross=\"1\" ss:MergeDown=\"1\"><Data ss:Type=\"String\">m</Data></Cell>"
       "<Cell><Data ss:Type=\"String\">C1</Data></Cell></Row><Row><Cell><Data ss:Type=\"Number\">2.5</Data></Cell>"
       "<Cell ss:Index=\"3\"><Data ss:Type=\"String\">C2</Data></Cell></Row>",
       {{1, 1, "m"}, {1, 3, "C1"}, {2, 1, "2.5"}, {2, 3, "C2"}}},
      // Rich text: every run's text, in order.
      {"<Row><Cell><ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\"><B>bold</B> and "
       "<Font html:Color=\"#ff0000\">red</Font>!</ss:Data></Cell></Row>",
       {{1, 1, "bold and red!"}}},
      {"<Row><Cell><Data ss:Type=\"DateTime\">2024-02-29T00:00:00.000</Data></Cell>"
       "<Cell><Data ss:Type=\"DateTime\">1900-03-01T13:30:00</Data></Cell>"
       "<Cell><Data ss:Type=\"Error\">#DIV/0!</Data></Cell><Cell><Data ss:Type=\"Error\">#N/A</Data></Cell></Row>",
       {{1, 1, "2024-02-29"}, {1, 2, "1900-03-01 13:30:00"}, {1, 3, "#DIV/0!"}, {1, 4, "#N/A"}}},
  };
  for (auto& c : cases) {
    std::vector<TXlSheetData> sheets = LoadSpreadsheetML(write("in.xml", book(c.rows)));
    ASSERT_EQ(sheets.size(), 1u) << c.rows;
    for (auto& [r, col, text] : c.cells) EXPECT_EQ(textAt(sheets[0], r, col), text) << c.rows << " at " << r << "," << col;
    // What we write reads back the same.
    SaveSpreadsheetML((dir / "out.xml").string(), {&sheets[0]});
    std::vector<TXlSheetData> again = LoadSpreadsheetML((dir / "out.xml").string());
    for (auto& [r, col, text] : c.cells) EXPECT_EQ(textAt(again[0], r, col), text) << c.rows << " saved, at " << r << "," << col;
    // Merge records must also come back unchanged after the save.
    EXPECT_EQ(again[0].Merges, sheets[0].Merges);
  }
}

TEST_F(XlFileTest, DatesAndErrorsKeepTheirKind) {
  std::vector<TXlSheetData> sheets = LoadSpreadsheetML(write(
      "in.xml", book("<Row><Cell><Data ss:Type=\"DateTime\">2024-02-29T00:00:00.000</Data></Cell>"
                     "<Cell><Data ss:Type=\"Error\">#DIV/0!</Data></Cell></Row>")));
  const OleVariant& date = sheets[0].Cells.at({1, 1}).Value;
  EXPECT_EQ(date.VType(), VT_DATE);
  EXPECT_EQ(date.AsDouble(), 45351);  // the day number both spreadsheet programs show for it
  EXPECT_EQ(sheets[0].Cells.at({1, 2}).Value.VType(), VT_ERROR);
  SaveSpreadsheetML((dir / "out.xml").string(), {&sheets[0]});
  std::string saved = read((dir / "out.xml").string());
  EXPECT_NE(saved.find("<Data ss:Type=\"DateTime\">2024-02-29T00:00:00.000</Data>"), std::string::npos);
  EXPECT_NE(saved.find("<Data ss:Type=\"Error\">#DIV/0!</Data>"), std::string::npos);
}

TEST_F(XlFileTest, IndexesPastTheLastRowOrColumnAreRefused) {
  // Column 16384 and row 1048576 are the last allowed. Each failing case goes one past: a cell
  // after column 16384, a row after row 1048576, or a merge from column 16383 spanning two more
  // columns to 16385.
  std::string lastColumn = "<Row><Cell ss:Index=\"16384\"><Data ss:Type=\"Number\">1</Data></Cell>";
  std::string lastRow = "<Row ss:Index=\"1048576\"><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>";
  for (const std::string& rows : {lastColumn + "<Cell/></Row>", lastRow + "<Row/>",
                                  std::string("<Row><Cell ss:Index=\"16383\" ss:MergeAcross=\"2\"/></Row>")})
    EXPECT_THROW(LoadSpreadsheetML(write("in.xml", book(rows))), EAutoServerError) << rows;
  // The last ones themselves are fine, and what is saved opens again.
  std::vector<TXlSheetData> sheets = LoadSpreadsheetML(write("in.xml", book(lastColumn + "</Row>" + lastRow)));
  SaveSpreadsheetML((dir / "out.xml").string(), {&sheets[0]});
  // The two cells, one in the last column and one in the last row, survive the save and reload.
  EXPECT_EQ(LoadSpreadsheetML((dir / "out.xml").string())[0].Cells.size(), 2u);
}

TEST_F(XlFileTest, FailuresNameTheFileAndTheLine) {
  std::string deep;
  // A hundred nested opening tags pass the depth limit of 64 before the parser reaches the missing
  // closing tags, so the depth error is the one reported.
  for (int i = 0; i < 100; ++i) deep += "<B>";
  struct Case {
    std::string text;
    const char* says;
  } cases[] = {
      {book("<Row>\n<Cell><Data ss:Type=\"Number\">1,5</Data></Cell></Row>"), "line 3: the number '1,5' cannot be read"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY a \"aaaa\">]>\n<Workbook/>", "line 2: it declares a document type"},
      {book("<Row><Cell><Data ss:Type=\"String\">" + deep + "</Data></Cell></Row>"), "nested deeper than 64"},
      {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\n<Workbook/>", "the encoding 'KOI8-R', which is not read"},
      {"<Workbook>\n<Worksheet>", "line 2: the XML is not well formed"},
      {"<Table/>", "line 1: it holds no Workbook"},
      {book("<Row ss:Index=\"1048577\"/>"), "the row index is outside 1 to 1048576"},
      {"<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>", "it holds no worksheet"},
  };
  for (auto& c : cases) {
    AnsiString file = write("bad.xml", c.text);
    try {
      LoadSpreadsheetML(file);
      ADD_FAILURE() << c.says;
    } catch (const EAutoServerError& e) {
      std::string m = e.Message();
      // rfind from position 0 checks that the message starts with the common wording, the file's
      // path and the word line.
      EXPECT_EQ(m.rfind("The file is not a SpreadsheetML workbook, or it is damaged. '" + file + "', line ", 0), 0u) << m;
      EXPECT_NE(m.find(c.says), std::string::npos) << m;
    }
  }
}

TEST_F(XlFileTest, EightBitEncodingsAndBlanksAroundNumbersRead) {
  std::string cells = "<Row><Cell><Data ss:Type=\"String\">caf\xE9 \x80</Data></Cell>"
                      "<Cell><Data ss:Type=\"Number\"> 12.5\n</Data></Cell></Row>";
  for (const char* encoding : {"windows-1252", "ISO-8859-1"}) {
    std::string text = book(cells);
    // The first line, the XML declaration, is replaced by one naming the encoding; the rest of the
    // workbook keeps the same bytes.
    text.replace(0, text.find('\n'), std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>");
    std::vector<TXlSheetData> sheets = LoadSpreadsheetML(write("in.xml", text));
    // 0x80 is the euro sign in one and a control code in the other.
    EXPECT_EQ(XlCellText(sheets[0].Cells.at({1, 1}).Value), std::wstring(L"caf\u00E9 ") + (encoding[0] == 'w' ? L'\u20AC' : L'\u0080'));
    // Blanks and a newline around the number are skipped.
    EXPECT_EQ(sheets[0].Cells.at({1, 2}).Value.AsDouble(), 12.5);
  }
}

TEST_F(XlFileTest, SheetNamesAreCheckedAsTheNameSetterChecksThem) {
  auto sheets = [](const std::vector<std::string>& names) {
    std::string s = "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">";
    for (auto& n : names) s += "<Worksheet ss:Name=\"" + n + "\"/>";
    return s + "</Workbook>";
  };
  // Names equal but for letter case clash, and a slash is not allowed in a name.
  EXPECT_THROW(LoadSpreadsheetML(write("in.xml", sheets({"Data", "DATA"}))), EAutoServerError);
  EXPECT_THROW(LoadSpreadsheetML(write("in.xml", sheets({"a/b"}))), EAutoServerError);
  // Longer names than the server gives are another program's, and kept; past 255 the file is damaged.
  EXPECT_EQ(LoadSpreadsheetML(write("in.xml", sheets({std::string(40, 'x')})))[0].Name, WideString(40, L'x'));
  EXPECT_THROW(LoadSpreadsheetML(write("in.xml", sheets({std::string(256, 'x')}))), EAutoServerError);
  std::vector<std::string> many;
  // The loop makes XlMaxSheets + 1 names, one too many; dropping the last gives exactly the
  // maximum, which loads.
  for (int i = 0; i <= XlMaxSheets; ++i) many.push_back("S" + std::to_string(i));
  EXPECT_THROW(LoadSpreadsheetML(write("in.xml", sheets(many))), EAutoServerError);
  many.pop_back();
  EXPECT_EQ(LoadSpreadsheetML(write("in.xml", sheets(many))).size(), size_t(XlMaxSheets));
}

// Day 0 of the 1900 system carries times of day and durations; earlier dates count back from it;
// a date the server cannot hold stays as its text rather than costing the workbook.
TEST_F(XlFileTest, TimesDurationsAndEarlyDatesReadAndWriteBack) {
  struct Case {
    const char* text;
    double value;  // NAN: kept as text
    const char* written;
  } cases[] = {
      {"1899-12-31T12:30:00.000", 0.5208333333333334, "1899-12-31T12:30:00.000"},
      {"1899-12-31T36:00:00.000", 1.5, "1899-12-31T36:00:00.000"},
      {"1899-12-31T150:15:00", 6.260416666666667, "1900-01-05T06:15:00.000"},
      {"1850-05-01T00:00:00.000", -18140, "1850-05-01T00:00:00.000"},
      {"0100-01-01T06:00:00.000", XlFirstDay + 0.25, "0100-01-01T06:00:00.000"},
      {"9999-12-31T23:59:59.000", XlLastDay - 1.0 / 86400, "9999-12-31T23:59:59.000"},
      {"0099-12-31T00:00:00.000", NAN, nullptr},
      {"2024-02-30T00:00:00.000", NAN, nullptr},
  };
  // The 150-hour entry, 150.25 / 24 = 6.2604 days, comes back as a calendar date with 06:15, while
  // 36 hours stays on day zero. 06:00 adds 0.25 to XlFirstDay, and 23:59:59 lies one second,
  // 1/86400 of a day, below XlLastDay. Year 99 and February 30 stay as their text.
  std::string row = "<Row>";
  for (auto& c : cases) row += std::string("<Cell><Data ss:Type=\"DateTime\">") + c.text + "</Data></Cell>";
  std::vector<TXlSheetData> sheets = LoadSpreadsheetML(write("in.xml", book(row + "</Row>")));
  SaveSpreadsheetML((dir / "out.xml").string(), {&sheets[0]});
  std::string saved = read((dir / "out.xml").string());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const OleVariant& v = sheets[0].Cells.at({1, int(i) + 1}).Value;
    // NaN marks the entries kept as text; they are compared as strings and not looked for in the
    // saved file.
    if (std::isnan(cases[i].value)) {
      EXPECT_EQ(v.AsWide(), Utf8ToWide(cases[i].text));
      continue;
    }
    EXPECT_EQ(v.VType(), VT_DATE) << cases[i].text;
    EXPECT_NEAR(v.AsDouble(), cases[i].value, 1e-9) << cases[i].text;
    EXPECT_NE(saved.find(cases[i].written), std::string::npos) << cases[i].written;
  }
}

TEST_F(XlFileTest, FormulasAreKeptWithTheirCellsAndWrittenBack) {
  std::vector<TXlSheetData> sheets = LoadSpreadsheetML(write(
      "in.xml", book("<Row><Cell><Data ss:Type=\"Number\">2</Data></Cell>"
                     "<Cell ss:Formula=\"of:=[.A1]*2&amp;&quot;&lt;&quot;\"><Data ss:Type=\"String\">4&lt;</Data></Cell>"
                     "<Cell ss:Formula=\"=RC[-2]\"/></Row>")));
  EXPECT_EQ(sheets[0].Cells.at({1, 2}).Formula, L"of:=[.A1]*2&\"<\"");
  EXPECT_EQ(textAt(sheets[0], 1, 2), "4<");
  EXPECT_EQ(sheets[0].Cells.at({1, 3}).Formula, L"=RC[-2]");
  // The formula must be escaped again in the saved file for the reload to give the same text.
  SaveSpreadsheetML((dir / "out.xml").string(), {&sheets[0]});
  std::vector<TXlSheetData> again = LoadSpreadsheetML((dir / "out.xml").string());
  EXPECT_EQ(again[0].Cells.at({1, 2}).Formula, L"of:=[.A1]*2&\"<\"");
  EXPECT_EQ(textAt(again[0], 1, 2), "4<");
  EXPECT_EQ(again[0].Cells.at({1, 3}).Formula, L"=RC[-2]");
}

// A cell's text stops at 32,767 characters and a tag at 1 MiB, each with its own message; up to
// the bounds everything reads.
TEST_F(XlFileTest, LongTextsAndTagsAreBounded) {
  auto cell = [](const std::string& text) { return "<Row><Cell><Data ss:Type=\"String\">" + text + "</Data></Cell></Row>"; };
  std::string full;
  // Odd positions add a two-byte UTF-8 character, so 32767 characters take 49150 bytes, and the
  // limit is shown to count characters.
  for (int i = 0; i < 32767; ++i) full += i % 2 ? "\xD0\xB6" : "a";  // characters, not bytes
  EXPECT_EQ(LoadSpreadsheetML(write("in.xml", book(cell(full))))[0].Cells.at({1, 1}).Value.AsWide().size(), 32767u);
  // One character more fails, and a 2 MiB formula attribute and a 2 MiB comment each exceed the 1
  // MiB tag limit.
  struct Case {
    std::string rows, message;
  } cases[] = {
      {cell(full + "b"), "a cell's text is longer than 32767 characters"},
      {"<Row><Cell ss:Formula=\"" + std::string(1 << 21, 'x') + "\"/></Row>", "longer than 1048576 bytes"},
      {"<!--" + std::string(1 << 21, ' ') + "-->", "longer than 1048576 bytes"},
  };
  for (auto& c : cases) {
    try {
      LoadSpreadsheetML(write("in.xml", book(c.rows)));
      ADD_FAILURE() << c.message;
    } catch (const EAutoServerError& e) {
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
  }
}

// Names differing only outside Latin-1 are different sheets; letter case still does not count.
TEST_F(XlFileTest, SheetNamesCompareByTheirWideLetters) {
  EXPECT_NE(XlSheetNameKey(L"Лист1"), XlSheetNameKey(L"Дата1"));
  EXPECT_NE(XlSheetNameKey(L"Ωμέγα"), XlSheetNameKey(L"Ψμέγα"));
  EXPECT_EQ(XlSheetNameKey(L"лист1"), XlSheetNameKey(L"ЛИСТ1"));
  EXPECT_EQ(XlSheetNameKey(L"ωμέγας"), XlSheetNameKey(L"ΩΜΈΓΑΣ"));
  EXPECT_EQ(XlSheetNameKey(L"Café"), XlSheetNameKey(L"CAFÉ"));
}

// A save that cannot be written whole says why, and leaves the file that was there.
TEST_F(XlFileTest, AFailedSaveGivesTheReason) {
  TXlSheetData sheet;
  sheet.Name = L"S";
  // Twenty thousand cells of about thirty characters make a file far past the 64 KiB limit set
  // below.
  for (int r = 1; r <= 20000; ++r) sheet.CellAt(r, 1).Value = OleVariant(WideString(L"a cell text long enough to fill"));
  AnsiString target = write("out.xml", "old");
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  // The process's file size limit is cut to 64 KiB. SIGXFSZ is ignored so that crossing the limit
  // makes the write fail with an error instead of ending the process.
  small.rlim_cur = 64 << 10;
  auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  std::string message;
  try {
    SaveSpreadsheetML(target, {&sheet});
  } catch (const EAutoServerError& e) {
    message = e.Message();
  }
  // Limit and signal are restored before any expectation runs, so the rest of the test binary
  // writes normally.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  // The error text of a too-large write must appear in the message.
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  EXPECT_EQ(read(target), "old");
  // Only the target remains in the folder, with no other file left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}
