// SpreadsheetML files both ways with LibreOffice: what it writes we read cell for cell as it reads
// them itself, and what we write it opens with the same cells.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/com/XlFile.h"

namespace {

namespace fs = std::filesystem;

struct XlFilePeerTest : ::testing::Test {
  void SetUp() override {
    // Without soffice on the path, the whole fixture is skipped rather than failed, and the folder
    // is made only when the test will run.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
    fs::create_directories(dir);
  }
  // Removing the whole folder also removes the profile that convert creates inside it.
  void TearDown() override { fs::remove_all(dir); }

  // Runs LibreOffice on one file of the folder with its own profile, so that runs side by side do not meet.
  void convert(const std::string& file, const std::string& filter, const std::string& outdir) {
    // The cd makes a relative file name and output folder resolve inside dir. timeout ends a hung
    // conversion after 300 seconds, and a non-zero exit fails the assertion with the command
    // shown.
    std::string cmd = "cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" + dir.string() +
                      "/profile --headless --convert-to '" + filter + "' --outdir '" + outdir + "' '" + file +
                      "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // The cells LibreOffice reads from a workbook: one CSV per sheet, as the cells show.
  std::map<std::string, std::vector<std::vector<std::string>>> cellsAsLibreOfficeReads(const std::string& file) {
    // Output goes to a folder named after the file's stem, such as csv_saved for ours/saved.xml,
    // so the workbooks of one test keep their sheets apart.
    std::string out = "csv_" + fs::path(file).stem().string();
    convert(file, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", out);
    std::map<std::string, std::vector<std::vector<std::string>>> sheets;
    // Every file in the folder is taken as one sheet, named after the workbook stem, a hyphen and
    // the sheet name; for example, source-Cells.csv yields "Cells" once the prefix is cut off.
    std::string prefix = fs::path(file).stem().string() + "-";
    for (auto& entry : fs::directory_iterator(dir / out)) {
      std::string name = entry.path().stem().string().substr(prefix.size());
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      sheets[name] = parseCsv(text.str());
    }
    return sheets;
  }
  // Starts with one row holding one empty field, so every character has a field to join. Inside
  // quotes, a doubled quote adds one quote, and commas and newlines stay as text. Outside quotes,
  // a comma opens a new field and a newline a new row. For a,"b""c" and a newline, the result is
  // {"a", "b"c"} and {""}.
  static std::vector<std::vector<std::string>> parseCsv(const std::string& s) {
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      if (quoted) {
        if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') rows.back().back() += s[++i];
        else if (c == '"') quoted = false;
        else rows.back().back() += c;
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        rows.back().emplace_back();
      } else if (c == '\n') {
        rows.emplace_back(1);
      } else {
        rows.back().back() += c;
      }
    }
    while (!rows.empty() && rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
    return rows;
  }
  // A cell as LibreOffice shows it: dates in its short form.
  static std::string shown(const TXlSheetData& sheet, int r, int c) {
    // A cell missing from the map shows as empty, like a blank CSV field.
    auto it = sheet.Cells.find({r, c});
    if (it == sheet.Cells.end()) return "";
    const OleVariant& v = it->second.Value;
    std::string text = WideToUtf8(XlCellText(v));
    // Dates are reordered from the reader's year-first text, so 2024-02-29 is shown as 02/29/2024,
    // the short form expected in the CSV.
    if (v.VType() == VT_DATE) return text.substr(5, 2) + "/" + text.substr(8, 2) + "/" + text.substr(0, 4);
    return text;
  }
  void expectSameCells(const std::vector<TXlSheetData>& ours,
                       const std::map<std::string, std::vector<std::vector<std::string>>>& theirs, const char* what) {
    // Both sides must have the same number of sheets, and each of ours is found in theirs by its
    // name.
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    for (const TXlSheetData& sheet : ours) {
      auto it = theirs.find(WideToUtf8(sheet.Name));
      ASSERT_NE(it, theirs.end()) << what << ": " << WideToUtf8(sheet.Name);
      const auto& rows = it->second;
      // The last row and column holding a non-empty value bound our side of the comparison.
      int lastRow = 0, lastColumn = 0;
      for (auto& [pos, cell] : sheet.Cells)
        if (!cell.Value.IsEmpty()) {
          lastRow = std::max(lastRow, pos.first);
          lastColumn = std::max(lastColumn, pos.second);
        }
      // Rows and columns run to the larger of our extent and theirs, so a cell present on only one
      // side meets an empty string on the other. With our last row 3 and two CSV rows, row 3 is
      // checked against empty fields.
      for (int r = 1; r <= std::max<int>(lastRow, int(rows.size())); ++r)
        for (int c = 1; c <= std::max<int>(lastColumn, r <= int(rows.size()) ? int(rows[r - 1].size()) : 0); ++c) {
          std::string their = r <= int(rows.size()) && c <= int(rows[r - 1].size()) ? rows[r - 1][c - 1] : "";
          auto cell = sheet.Cells.find({r, c});
          // LibreOffice's importer drops truth values: compare what it keeps.
          if (cell != sheet.Cells.end() && cell->second.Value.VType() == VT_BOOL && their.empty()) continue;
          EXPECT_EQ(shown(sheet, r, c), their) << what << ": sheet " << WideToUtf8(sheet.Name) << ", row " << r << ", column " << c;
        }
    }
  }

  // The process ID keeps concurrent runs of the test binary in separate folders.
  fs::path dir = fs::temp_directory_path() / ("xlpeer_" + std::to_string(::getpid()));
};

// A sheet of every kind of cell, written as LibreOffice's own format so that LibreOffice makes the workbook.
std::string sourceSheet() {
  // The Cells sheet holds a 2 by 2 merge over A1, plain strings and a negative fraction. It also
  // holds bold and red runs in one cell, a date with a year-first style and a division-by-zero
  // formula. The rest is a yellow-filled cell with a link, a truth value and text with escaped
  // characters.
  std::string s = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles><number:date-style style:name="N1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style></office:styles>
<office:automatic-styles>
 <style:style style:name="fill" style:family="table-cell"><style:table-cell-properties fo:background-color="#ffff00"/></style:style>
 <style:style style:name="date" style:family="table-cell" style:data-style-name="N1"/>
 <style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
 <style:style style:name="T2" style:family="text"><style:text-properties fo:color="#ff0000"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="Cells">
 <table:table-row>
  <table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2" office:value-type="string"><text:p>merged</text:p></table:table-cell>
  <table:covered-table-cell/>
  <table:table-cell office:value-type="string"><text:p>C1</text:p></table:table-cell>
  <table:table-cell office:value-type="float" office:value="-0.125"><text:p>-0.125</text:p></table:table-cell>
 </table:table-row>
 <table:table-row>
  <table:covered-table-cell/><table:covered-table-cell/>
  <table:table-cell office:value-type="string"><text:p>C2</text:p></table:table-cell>
 </table:table-row>
 <table:table-row>
  <table:table-cell office:value-type="string"><text:p><text:span text:style-name="T1">bold</text:span> and <text:span text:style-name="T2">red</text:span></text:p></table:table-cell>
  <table:table-cell table:style-name="date" office:value-type="date" office:date-value="2024-02-29"><text:p>2024-02-29</text:p></table:table-cell>
  <table:table-cell table:formula="of:=1/0"><text:p>#DIV/0!</text:p></table:table-cell>
  <table:table-cell table:style-name="fill" office:value-type="string"><text:p><text:a xlink:href="https://example.com/">link</text:a></text:p></table:table-cell>
  <table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>caf&#233; &amp; &lt;more&gt;</text:p></table:table-cell>
 </table:table-row>
</table:table>
)";
  // Thirty more one-cell sheets follow, named Sheet 1 to Sheet 30, each holding 7 times its
  // number, so no two values coincide.
  for (int i = 1; i <= 30; ++i)
    s += "<table:table table:name=\"Sheet " + std::to_string(i) + "\"><table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" +
         std::to_string(i * 7) + "\"><text:p>" + std::to_string(i * 7) + "</text:p></table:table-cell></table:table-row></table:table>\n";
  return s + "</office:spreadsheet></office:body></office:document>\n";
}

}  // namespace

TEST_F(XlFilePeerTest, LibreOfficeWorkbooksReadAsItReadsThemAndOursOpenInIt) {
  // LibreOffice turns the hand-written document into its Excel 2003 XML export, which is the file
  // under test.
  std::ofstream(dir / "source.fods") << sourceSheet();
  convert("source.fods", "xml:MS Excel 2003 XML", "theirs");
  AnsiString theirs = (dir / "theirs" / "source.xml").string();
  std::vector<TXlSheetData> read = LoadSpreadsheetML(theirs);
  expectSameCells(read, cellsAsLibreOfficeReads(theirs), "LibreOffice's file");
  // What the cells carry besides their values.
  const TXlSheetData& cells = read[0];
  // Merges keys the top-left cell and holds how far the area reaches beyond it, 1 and 1 for the 2
  // by 2 area.
  EXPECT_EQ(cells.Merges.at({1, 1}), std::make_pair(1, 1));
  // Row 3, column 2 is the date cell, and column 4 is the filled cell with the link.
  EXPECT_EQ(cells.Cells.at({3, 2}).Value.VType(), VT_DATE);
  EXPECT_EQ(cells.Links.at({3, 4}).Address, L"https://example.com/");
  const TXlStyle& fill = cells.Styles[cells.Cells.at({3, 4}).Style];
  EXPECT_EQ(fill.Pattern, 1);
  // 0x00FFFF is the source's fill #ffff00 with its bytes in reverse order.
  EXPECT_EQ(fill.InteriorColor, 0x00FFFF);

  std::vector<const TXlSheetData*> all;
  for (auto& s : read) all.push_back(&s);
  fs::create_directories(dir / "ours");
  AnsiString ours = (dir / "ours" / "saved.xml").string();
  // The sheets just read are written out again and must give LibreOffice the same cells.
  SaveSpreadsheetML(ours, all);
  expectSameCells(read, cellsAsLibreOfficeReads(ours), "our file");
  // The merged area stays merged.
  convert(ours, "fods", "merged");
  std::ifstream in(dir / "merged" / "saved.fods");
  std::stringstream text;
  text << in.rdbuf();
  // LibreOffice's own format shows the merge as a 2 by 2 span on the cell, as in the source.
  EXPECT_NE(text.str().find("table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\""), std::string::npos);
}

// What LibreOffice writes of times of day, durations, dates before 1900, formulas and sheet names
// outside Latin-1 or longer than the server's own opens whole, with LibreOffice's values; a save
// writes the formulas back.
TEST_F(XlFilePeerTest, LibreOfficeTimesNamesAndFormulasOpenWhole) {
  // Its forty characters make it the long-name case, which must survive a read, a save and a
  // second read.
  const std::string longName = "A sheet name that is forty characters ok";
  // text builds one string cell and sheet builds a one-row sheet around given cells, keeping the
  // sheet list below short.
  auto text = [](const char* t) {
    return std::string("<table:table-cell office:value-type=\"string\"><text:p>") + t + "</text:p></table:table-cell>";
  };
  auto sheet = [&](const std::string& name, const std::string& cells) {
    return "<table:table table:name=\"" + name + "\"><table:table-row>" + cells + "</table:table-row></table:table>\n";
  };
  std::string fods = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:time-style style:name="N1" number:truncate-on-overflow="false"><number:hours/><number:text>:</number:text><number:minutes/></number:time-style>
 <number:date-style style:name="N2"><number:year/><number:text>-</number:text><number:month/><number:text>-</number:text><number:day/></number:date-style>
 <style:style style:name="time" style:family="table-cell" style:data-style-name="N1"/>
 <style:style style:name="date" style:family="table-cell" style:data-style-name="N2"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
)";
  // The first sheet holds 12:30 as a time, 36 hours as a duration and a date before 1900. It also
  // holds the number 2 in D1 and a formula tripling D1, with 6 as its cached value.
  fods += sheet("Лист1",
                "<table:table-cell table:style-name=\"time\" office:value-type=\"time\" office:time-value=\"PT12H30M00S\"/>"
                "<table:table-cell table:style-name=\"time\" office:value-type=\"time\" office:time-value=\"PT36H00M00S\"/>"
                "<table:table-cell table:style-name=\"date\" office:value-type=\"date\" office:date-value=\"1850-05-01\"/>"
                "<table:table-cell office:value-type=\"float\" office:value=\"2\"/>"
                "<table:table-cell table:formula=\"of:=[.D1]*3\" office:value-type=\"float\" office:value=\"6\"/>");
  // The Cyrillic pair and the Greek pair differ only in letters outside Latin-1, so they stay
  // apart only if names are compared by their wide letters.
  fods += sheet("Дата1", text("д")) + sheet("Ωμέγα", text("o")) + sheet("Ψμέγα", text("p")) + sheet(longName, text("long"));
  fods += "</office:spreadsheet></office:body></office:document>\n";
  std::ofstream(dir / "kinds.fods") << fods;
  convert("kinds.fods", "xml:MS Excel 2003 XML", "theirs");

  std::vector<TXlSheetData> read = LoadSpreadsheetML((dir / "theirs" / "kinds.xml").string());
  ASSERT_EQ(read.size(), 5u);
  std::vector<std::string> names;
  for (auto& s : read) names.push_back(WideToUtf8(s.Name));
  EXPECT_EQ(names, (std::vector<std::string>{"Лист1", "Дата1", "Ωμέγα", "Ψμέγα", longName}));
  const TXlSheetData& first = read[0];
  // 12:30 is 12.5 of a day's 24 hours, and 36 hours is 1.5 days. The 1850 date counts back from
  // day zero of the 1900 system, giving a negative number.
  double expected[] = {12.5 / 24, 1.5, -18140};  // the values LibreOffice holds for them
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(first.Cells.at({1, c}).Value.VType(), VT_DATE) << c;
    EXPECT_NEAR(first.Cells.at({1, c}).Value.AsDouble(), expected[c - 1], 1e-9) << c;
  }
  // The formula cell keeps both the cached result and the formula text exactly as LibreOffice
  // wrote them.
  EXPECT_EQ(first.Cells.at({1, 5}).Value.AsDouble(), 6);
  EXPECT_EQ(first.Cells.at({1, 5}).Formula, L"of:=[.D1]*3");

  std::vector<const TXlSheetData*> all;
  for (auto& s : read) all.push_back(&s);
  AnsiString ours = (dir / "saved.xml").string();
  SaveSpreadsheetML(ours, all);
  std::ifstream in(ours);
  std::stringstream saved;
  saved << in.rdbuf();
  // The formula is written as an attribute with the cached number directly after it. The 36-hour
  // value is written as 36 hours on day zero rather than as a later date.
  EXPECT_NE(saved.str().find("ss:Formula=\"of:=[.D1]*3\"><Data ss:Type=\"Number\">6</Data>"), std::string::npos);
  EXPECT_NE(saved.str().find("1899-12-31T36:00:00.000"), std::string::npos);
  // Reading the saved file back keeps the formula and the forty-character name of the fifth sheet.
  std::vector<TXlSheetData> again = LoadSpreadsheetML(ours);
  EXPECT_EQ(again[0].Cells.at({1, 5}).Formula, L"of:=[.D1]*3");
  EXPECT_EQ(again[4].Name, Utf8ToWide(longName));
}
