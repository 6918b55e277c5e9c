/*
 * Writes a workbook of one or more sheets as a SpreadsheetML file. TXlFileWriter::Write runs a
 * TWriter. First, collectStyles merges each sheet's style pool into one file-wide pool and records
 * in FMap where each sheet's entries landed. Run then streams the XML header, one Style per pooled
 * style, and each sheet's columns, rows and cells into a temporary file beside the target. Every
 * failure throws an EAutoServerError whose message names the file, and the temporary file is
 * removed. Only a file that was fully written, flushed and closed is committed over the target.
 */
#include "platform/com/XlFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/com/XlFileNames.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/WholeFiles.h"

namespace {

// Every save error leaves through this exception; being noreturn, it can end a branch without a
// return value.
[[noreturn]] void fileError(const AnsiString& text) { throw EAutoServerError(DISP_E_EXCEPTION, text); }

// XML 1.0 holds no other characters, not even as references.
bool xmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

std::string cellName(int r, int c) {
  std::string s;
  // Bijective base 26 with no zero digit: for c = 28, (27 % 26) gives 'B' and c becomes 1, then
  // 'A' is prepended, giving "AB" followed by the row.
  for (; c > 0; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
  return s + std::to_string(r);
}

class TWriter {
public:
  TWriter(const AnsiString& fileName, const std::vector<const TXlSheetData*>& sheets) : FFileName(fileName), FSheets(sheets) {}
  void Run();

private:
  // The text escaped; where says what holds it, for the message when it cannot be written.
  std::string escape(const WideString& w, const std::function<std::string()>& where) const {
    // Every character is checked before any output is built, so one bad character fails the whole
    // save rather than being dropped.
    for (wchar_t c : w)
      if (!xmlChar(uint32_t(c)))
        fileError("Cannot save '" + FFileName + "': " + where() + " holds the control character " +
                  IntToHex(int64_t(uint32_t(c)), 2) + ", which a SpreadsheetML file cannot hold.");
    std::string out;
    // Escaping runs on UTF-8 bytes, which is sound because multi-byte sequences never contain
    // ASCII bytes. Newline, return and tab become references so that attribute values keep them
    // through XML attribute normalisation.
    for (char c : WideToUtf8(w)) {
      switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
      }
    }
    return out;
  }
  // A write that fails says why (a full disk, a size limit) at once; the temporary file goes.
  void put(const std::string& s) {
    // FOut must already be open; Run opens it before the first call.
    if (std::fwrite(s.data(), 1, s.size(), FOut) != s.size())
      fileError("Cannot save '" + FFileName + "': " + std::strerror(errno) + ".");
  }
  // File pool index 0 is written as "Default" and any other index n as "s" followed by n, e.g. 3
  // gives "s3".
  std::string styleName(uint32_t fileIndex) const { return fileIndex ? "s" + std::to_string(fileIndex) : "Default"; }
  void collectStyles();
  void writeStyle(const TXlStyle& s, uint32_t index);
  void writeSheet(size_t i);
  void writeCell(const TXlSheetData& sheet, size_t i, int r, int c, const TXlCell* cell, uint32_t implied);

  AnsiString FFileName;
  // Held by reference, so the caller's vector must outlive the writer; Write keeps the writer
  // alive only for the call.
  const std::vector<const TXlSheetData*>& FSheets;
  TXlStylePool FStyles;                     // the file's
  // FMap[i][k] is the file pool index of entry k in sheet i's pool, filled by collectStyles in
  // sheet order and read through map[...] whenever a StyleID is written.
  std::vector<std::vector<uint32_t>> FMap;  // each sheet's pool index to the file's
  FILE* FOut = nullptr;
};

void TWriter::collectStyles() {
  for (const TXlSheetData* sheet : FSheets) {
    // Each map is sized to its sheet's pool, and then each entry gets the index that Intern
    // returns for it in the file pool.
    std::vector<uint32_t>& map = FMap.emplace_back(sheet->Styles.Count());
    for (uint32_t i = 0; i < sheet->Styles.Count(); ++i) map[i] = FStyles.Intern(sheet->Styles[i]);
  }
}

void TWriter::writeStyle(const TXlStyle& s, uint32_t index) {
  // The Alignment element is always written, even when none of its attributes apply.
  std::string o = "  <Style ss:ID=\"" + styleName(index) + "\">\n   <Alignment";
  if (const char* h = XlNameOf(XlHorizontalNames, s.HorizontalAlignment)) o += " ss:Horizontal=\"" + std::string(h) + "\"";
  if (const char* v = XlNameOf(XlVerticalNames, s.VerticalAlignment)) o += " ss:Vertical=\"" + std::string(v) + "\"";
  if (s.IndentLevel) o += " ss:Indent=\"" + std::to_string(s.IndentLevel) + "\"";
  // The named orientations are tested first; any other non-zero angle from -90 to 90 becomes
  // ss:Rotate, and 0 or an out-of-range value writes nothing.
  if (s.Orientation == xlVertical) o += " ss:VerticalText=\"1\"";
  else if (s.Orientation == xlUpward) o += " ss:Rotate=\"90\"";
  else if (s.Orientation == xlDownward) o += " ss:Rotate=\"-90\"";
  else if (s.Orientation >= -90 && s.Orientation <= 90 && s.Orientation) o += " ss:Rotate=\"" + std::to_string(s.Orientation) + "\"";
  if (s.ShrinkToFit) o += " ss:ShrinkToFit=\"1\"";
  if (s.WrapText) o += " ss:WrapText=\"1\"";
  o += "/>\n   <Borders>\n";
  // Four edges, named by XlEdgeNames[e]. An edge whose line style has no name is left out, and an
  // unnamed weight is written as "1".
  for (int e = 0; e < 4; ++e) {
    const char* line = XlNameOf(XlLineNames, s.Borders[e].LineStyle);
    if (!line) continue;
    const char* weight = XlNameOf(XlWeightNames, s.Borders[e].Weight);
    o += "    <Border ss:Position=\"" + std::string(XlEdgeNames[e]) + "\" ss:LineStyle=\"" + line + "\" ss:Weight=\"" +
         (weight ? weight : "1") + "\"/>\n";
  }
  // The message text is built only if escaping fails.
  auto where = [&] { return std::string("a font name"); };
  o += "   </Borders>\n   <Font ss:FontName=\"" + escape(s.FontName, where) + "\" ss:Size=\"" + XlNumberText(s.FontSize) +
       "\" ss:Color=\"" + XlColourText(s.FontColor) + "\"";
  if (s.Bold) o += " ss:Bold=\"1\"";
  if (s.Italic) o += " ss:Italic=\"1\"";
  if (s.Underline) o += " ss:Underline=\"Single\"";
  if (s.Strikethrough) o += " ss:StrikeThrough=\"1\"";
  o += "/>\n";
  const char* pattern = XlNameOf(XlPatternNames, s.Pattern);
  // A pattern without a name stops the save even when the pattern is xlNone-free of colour and
  // would not otherwise be written.
  if (!pattern)
    fileError("Cannot save '" + FFileName + "': the fill pattern " + IntToStr(s.Pattern) + " has no name in a SpreadsheetML file.");
  // A default-constructed style is the baseline. Interior is written only when a pattern is set or
  // either colour differs from the default's.
  const TXlStyle plain;
  if (s.Pattern != xlNone || s.InteriorColor != plain.InteriorColor || s.PatternColor != plain.PatternColor) {
    o += "   <Interior ss:Color=\"" + XlColourText(s.InteriorColor) + "\"";
    if (s.Pattern != xlNone) o += " ss:Pattern=\"" + std::string(pattern) + "\"";
    if (s.PatternColor != plain.PatternColor) o += " ss:PatternColor=\"" + XlColourText(s.PatternColor) + "\"";
    o += "/>\n";
  }
  if (!s.NumberFormat.empty())
    o += "   <NumberFormat ss:Format=\"" + escape(s.NumberFormat, [] { return std::string("a number format"); }) + "\"/>\n";
  o += "  </Style>\n";
  put(o);
}

// The implied argument is the style the cell inherits from its row or column. An absent cell takes
// it, so it writes no StyleID of its own.
void TWriter::writeCell(const TXlSheetData& sheet, size_t i, int r, int c, const TXlCell* cell, uint32_t implied) {
  auto link = sheet.Links.find({r, c});
  auto merge = sheet.Merges.find({r, c});
  bool empty = !cell || (cell->Value.IsEmpty() && cell->Formula.empty());
  uint32_t style = cell ? cell->Style : implied;
  // A cell is skipped when it adds nothing to what it inherits, for example an empty cell whose
  // style equals implied and which has no link or merge.
  if (empty && style == implied && link == sheet.Links.end() && merge == sheet.Merges.end()) return;
  auto where = [&] { return "cell " + cellName(r, c) + " of sheet '" + WideToUtf8(sheet.Name) + "'"; };
  // The Index is always written, so cells skipped earlier in the row do not shift this one.
  std::string o = "    <Cell ss:Index=\"" + std::to_string(c) + "\"";
  if (merge != sheet.Merges.end()) {
    // The pair holds the cells spanned beyond the anchor, across then down; zero counts are
    // omitted.
    if (merge->second.first) o += " ss:MergeAcross=\"" + std::to_string(merge->second.first) + "\"";
    if (merge->second.second) o += " ss:MergeDown=\"" + std::to_string(merge->second.second) + "\"";
  }
  // A cell without a style of its own reads back with its row's or column's.
  if (style != implied) o += " ss:StyleID=\"" + styleName(FMap[i][style]) + "\"";
  if (link != sheet.Links.end()) {
    const TXlLink& l = link->second;
    // HRef is the escaped Address, followed by "#" and the escaped SubAddress when that is
    // non-empty.
    o += " ss:HRef=\"" + escape(l.Address, where) + (l.SubAddress.empty() ? "" : "#" + escape(l.SubAddress, where)) + "\"";
  }
  if (cell && !cell->Formula.empty()) o += " ss:Formula=\"" + escape(cell->Formula, where) + "\"";
  o += ">";
  if (cell && !cell->Value.IsEmpty()) {
    const OleVariant& v = cell->Value;
    // The Data type follows the variant's type in this order: number, boolean, error, date.
    // Anything else is written as text through XlCellText.
    if (v.IsNumber()) o += "<Data ss:Type=\"Number\">" + XlNumberText(v.AsDouble()) + "</Data>";
    else if (v.VType() == VT_BOOL) o += std::string("<Data ss:Type=\"Boolean\">") + (v.AsBool() ? "1" : "0") + "</Data>";
    else if (v.VType() == VT_ERROR) o += std::string("<Data ss:Type=\"Error\">") + XlErrorText(v.ErrorCode()) + "</Data>";
    else if (v.VType() == VT_DATE) o += "<Data ss:Type=\"DateTime\">" + XlDateTimeText(v.AsDouble()) + "</Data>";
    else o += "<Data ss:Type=\"String\">" + escape(XlCellText(v), where) + "</Data>";
  }
  o += "</Cell>\n";
  put(o);
}

// Column and row elements each carry ss:Index, so gaps between listed indexes need no filler
// elements.
void TWriter::writeSheet(size_t i) {
  const TXlSheetData& sheet = *FSheets[i];
  const std::vector<uint32_t>& map = FMap[i];
  put(" <Worksheet ss:Name=\"" + escape(sheet.Name, [] { return std::string("a sheet name"); }) + "\">\n  <Table>\n");
  // Columns with a width or a format of their own.
  std::vector<int> columns;
  for (auto& [c, w] : sheet.ColumnWidths) columns.push_back(c);
  for (auto& [c, s] : sheet.ColumnStyles) columns.push_back(c);
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  for (int c : columns) {
    std::string o = "   <Column ss:Index=\"" + std::to_string(c) + "\"";
    // Width units are converted linearly: a width of 10 is written as 10 * 5.25 + 5 = 57.5.
    if (auto w = sheet.ColumnWidths.find(c); w != sheet.ColumnWidths.end()) o += " ss:Width=\"" + XlNumberText(w->second * 5.25 + 5) + "\"";
    // Style index 0 means none and is skipped; other indexes are mapped from the sheet pool to the
    // file pool.
    if (auto s = sheet.ColumnStyles.find(c); s != sheet.ColumnStyles.end() && s->second) o += " ss:StyleID=\"" + styleName(map[s->second]) + "\"";
    put(o + "/>\n");
  }
  // Rows with cells, a height or a format, in order.
  std::vector<int> rows;
  for (auto& [r, h] : sheet.RowHeights) rows.push_back(r);
  for (auto& [r, s] : sheet.RowStyles) rows.push_back(r);
  // Cells is ordered by (row, column), and lower_bound({row + 1, 0}) jumps to the next row's first
  // cell, so each row is pushed once. Cells at (2,1), (2,5) and (5,3) push 2 and then 5.
  for (auto it = sheet.Cells.begin(); it != sheet.Cells.end(); it = sheet.Cells.lower_bound({it->first.first + 1, 0}))
    rows.push_back(it->first.first);
  for (auto& [pos, m] : sheet.Merges) rows.push_back(pos.first);
  for (auto& [pos, l] : sheet.Links) rows.push_back(pos.first);
  std::sort(rows.begin(), rows.end());
  // Sorting and removing duplicates yields each row once, in ascending order, whatever its source.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int r : rows) {
    std::string o = "   <Row ss:Index=\"" + std::to_string(r) + "\"";
    // AutoFitHeight is set to "0" alongside an explicit height.
    if (auto h = sheet.RowHeights.find(r); h != sheet.RowHeights.end()) o += " ss:AutoFitHeight=\"0\" ss:Height=\"" + XlNumberText(h->second) + "\"";
    uint32_t rowStyle = 0;
    if (auto s = sheet.RowStyles.find(r); s != sheet.RowStyles.end()) rowStyle = s->second;
    if (rowStyle) o += " ss:StyleID=\"" + styleName(map[rowStyle]) + "\"";
    put(o + ">\n");
    // Cells, and the merged areas and links of cells that hold nothing else.
    std::vector<int> cells;
    for (auto it = sheet.Cells.lower_bound({r, 0}); it != sheet.Cells.end() && it->first.first == r; ++it) cells.push_back(it->first.second);
    for (auto it = sheet.Merges.lower_bound({r, 0}); it != sheet.Merges.end() && it->first.first == r; ++it) cells.push_back(it->first.second);
    for (auto it = sheet.Links.lower_bound({r, 0}); it != sheet.Links.end() && it->first.first == r; ++it) cells.push_back(it->first.second);
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    for (int c : cells) {
      // The row's style wins; a column's style is implied only when the row has none. With row 3
      // at style 2 and column 2 at style 5, cell (3,2) implies 2.
      uint32_t implied = rowStyle;
      if (!implied)
        if (auto s = sheet.ColumnStyles.find(c); s != sheet.ColumnStyles.end()) implied = s->second;
      auto cell = sheet.Cells.find({r, c});
      writeCell(sheet, i, r, c, cell == sheet.Cells.end() ? nullptr : &cell->second, implied);
    }
    put("   </Row>\n");
  }
  put("  </Table>\n </Worksheet>\n");
}

void TWriter::Run() {
  // An empty workbook is rejected before anything touches the disk.
  if (FSheets.empty()) fileError("Cannot save '" + FFileName + "': a workbook holds at least one sheet.");
  collectStyles();
  // A temporary file beside the target (or the file it links to), renamed over it once it is
  // whole; the workbook keeps the replaced one's mode.
  int fd = -1;
  AnsiString temp;
  try {
    // CreateTempBeside returns the temporary name and fills fd; its I/O error code goes into the
    // message.
    temp = CreateTempBeside(FFileName, &fd);
  } catch (const EInOutError& e) {
    fileError("Cannot access '" + FFileName + "': " + SysErrorMessage(e.ErrorCode()) + ".");
  }
  // When fdopen fails, FOut does not own fd, so the descriptor is closed and the temporary file
  // removed by hand.
  FOut = fdopen(fd, "wb");
  if (!FOut) {
    ::close(fd);
    ::unlink(temp.c_str());
    fileError("Cannot access '" + FFileName + "'.");
  }
  // Any exception while writing, including fileError from put or escape, closes and removes the
  // temporary file and is rethrown unchanged.
  try {
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
        " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
        " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
        " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n <Styles>\n");
    for (uint32_t i = 0; i < FStyles.Count(); ++i) writeStyle(FStyles[i], i);
    put(" </Styles>\n");
    for (size_t i = 0; i < FSheets.size(); ++i) writeSheet(i);
    put("</Workbook>\n");
  } catch (...) {
    std::fclose(FOut);
    ::unlink(temp.c_str());
    throw;
  }
  int err = 0;
  // The first error is kept. Close is attempted even after a failed flush, so the stream is always
  // released.
  if (std::fflush(FOut) != 0 && err == 0) err = errno;
  if (std::fclose(FOut) != 0 && err == 0) err = errno;
  if (err == 0) {
    try {
      // The temporary file replaces the target only when flush and close both succeeded; a commit
      // failure joins the same error path.
      CommitTemp(temp, FFileName);
    } catch (const EInOutError& e) {
      err = e.ErrorCode();
    }
  }
  // On any error the temporary file is removed, so no partial file is left beside the target.
  if (err != 0) {
    ::unlink(temp.c_str());
    fileError("Cannot access '" + FFileName + "': " + SysErrorMessage(err) + ".");
  }
}

}  // namespace

void TXlFileWriter::Write(const AnsiString& fileName, const std::vector<const TXlSheetData*>& sheets) {
  TWriter(fileName, sheets).Run();
}
