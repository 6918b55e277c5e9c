/*
 * Reads a SpreadsheetML workbook into sheet data by streaming the file through Expat in 64 KB
 * pieces. Expat's element and text callbacks go to TReader, which keeps a stack of TPlace values
 * so that each element is read by where it stands. Styles are gathered by ID from the Styles
 * section and interned into a sheet's pool only when a cell, row or column of that sheet names
 * them. A failure inside a callback stops the parser and is recorded; Run then raises it as an
 * EAutoServerError naming the file and the line. Limits on nesting, token length, cell text, sheet
 * count and span totals bound the work a file can cause.
 */
#include "platform/com/XlFileReader.h"

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/com/XlFileNames.h"

namespace {

// Every message built by fail begins with this text.
constexpr const char* Damaged = "The file is not a SpreadsheetML workbook, or it is damaged.";
// Deeper nesting than this is no workbook; rich text inside a cell needs only a few levels.
constexpr int MaxDepth = 64;
constexpr size_t ChunkSize = 1 << 16;
// Expat reads a tag again from its start with every piece until the tag is whole, so a tag is held
// to a bound that no workbook comes near (a formula of 8,192 characters, each spelled as a
// reference, takes some 80 KB), and reading stays linear in the file.
constexpr long long MaxTokenBytes = 1 << 20;
// The most characters a cell holds.
constexpr long long MaxCellText = 32767;

// Where an element stands in the workbook decides what is read from it.
enum class TPlace { Workbook, Styles, Style, Alignment, Borders, Border, Font, Interior, NumberFormat,
                    Worksheet, Table, Column, Row, Cell, Data, RichText, Ignored };

// A failure found while Expat runs; it is thrown once Expat has returned.
struct TStop {
  // The words that follow "line N: " in the final message.
  std::string Detail;
};

// Each TReader reads one file: Run moves the sheets out when it ends, and per-file state is never
// reset.
class TReader {
public:
  explicit TReader(const AnsiString& fileName) : FFileName(fileName) {}
  std::vector<TXlSheetData> Run();

private:
  // XML_ParserCreateNS joins namespace and name with '|', so "namespace|Cell" becomes "Cell";
  // names without a namespace pass unchanged, and the namespace itself is not checked.
  static std::string_view local(const XML_Char* name) {
    std::string_view n(name);
    size_t bar = n.rfind('|');
    return bar == std::string_view::npos ? n : n.substr(bar + 1);
  }
  // Calls from Expat: nothing is thrown through it.
  template <class F>
  void guarded(F f) {
    if (FStopped) return;
    try {
      f();
    } catch (const TStop& s) {
      stop(s.Detail);
    } catch (const std::bad_alloc&) {
      stop("there is not enough memory to read it");
    } catch (const Exception& e) {
      stop(e.Message());
    }
  }
  // The first failure wins: its detail and line are kept. XML_FALSE ends parsing rather than
  // suspending it, so XML_ParseBuffer returns an error and Run reports FDetail.
  void stop(const std::string& detail) {
    if (FStopped) return;
    FStopped = true;
    FDetail = detail;
    FLine = XML_GetCurrentLineNumber(FParser);
    XML_StopParser(FParser, XML_FALSE);
  }
  [[noreturn]] void fail(const std::string& detail) const {
    throw EAutoServerError(DISP_E_EXCEPTION, AnsiString(Damaged) + " '" + FFileName + "', line " +
                                                 IntToStr(int64_t(FLine)) + ": " + detail + ".");
  }

  void start(std::string_view name, const XML_Char** atts);
  void end();
  // Expat may deliver one text in several pieces; FTextLength adds across them all, counting
  // characters by skipping UTF-8 continuation bytes.
  void text(std::string_view s) {
    TPlace p = FPlaces.back();
    if (p != TPlace::Data && p != TPlace::RichText) return;
    for (char c : s) FTextLength += (c & 0xC0) != 0x80;  // characters, not bytes
    if (FTextLength > MaxCellText)
      throw TStop{"a cell's text is longer than " + std::to_string(MaxCellText) + " characters"};
    FText.append(s);
  }
  // Where the last thing Expat reported ends: what follows is a token still being read.
  void reached() {
    FReached = XML_GetCurrentByteIndex(FParser) + XML_GetCurrentByteCount(FParser);
  }
  // FAttributes is set only while start runs, so attr returns nullptr at any other time;
  // attributes are matched by their local name.
  const char* attr(std::string_view name) const {
    for (const XML_Char** a = FAttributes; a && *a; a += 2)
      if (local(a[0]) == name) return a[1];
    return nullptr;
  }
  TPlace placeOf(TPlace parent, std::string_view name) const;

  void readAlignment();
  void readBorder();
  void readFont();
  void readInterior();
  void startWorksheet();
  void readColumn();
  void startRow();
  void startCell();
  void endData();
  int index(const char* name, int next, int limit, const char* what) const;
  int count(const char* name, int limit, const char* what) const;
  uint32_t styleOf(const char* id);
  void spend(long long entries);

  static int XMLCALL unknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);

  AnsiString FFileName;
  XML_Parser FParser = nullptr;
  bool FStopped = false;
  std::string FDetail;
  XML_Size FLine = 0;
  std::string FUnknownEncoding;

  std::vector<TPlace> FPlaces;
  const XML_Char** FAttributes = nullptr;
  std::string FText;
  long long FTextLength = 0;
  long long FReached = 0;

  std::unordered_map<std::string, TXlStyle> FFileStyles;
  std::string FStyleId;
  TXlStyle FStyle;

  std::vector<TXlSheetData> FSheets;
  std::unordered_set<WideString> FSheetNames;
  std::unordered_map<std::string, uint32_t> FSheetStyles;  // file style id to the sheet's pool
  int FRow = 0, FLastRow = 0;  // the row being read, and the last one its span reaches
  int FColumn = 0, FCellColumn = 0, FDataColumn = 0, FTableColumn = 0;
  bool FTableSeen = false;
  std::string FDataType;
  long long FBudget = 0;
};

// Only the listed parent/child pairs are read. Every other child, and every element inside an
// Ignored one, falls to the default and is Ignored. A sheet's second Table is ignored because the
// first one sets FTableSeen.
TPlace TReader::placeOf(TPlace parent, std::string_view n) const {
  switch (parent) {
    case TPlace::Workbook: return n == "Styles" ? TPlace::Styles : n == "Worksheet" ? TPlace::Worksheet : TPlace::Ignored;
    case TPlace::Styles: return n == "Style" ? TPlace::Style : TPlace::Ignored;
    case TPlace::Style:
      return n == "Alignment" ? TPlace::Alignment : n == "Borders" ? TPlace::Borders : n == "Font" ? TPlace::Font
             : n == "Interior" ? TPlace::Interior : n == "NumberFormat" ? TPlace::NumberFormat : TPlace::Ignored;
    case TPlace::Borders: return n == "Border" ? TPlace::Border : TPlace::Ignored;
    case TPlace::Worksheet: return n == "Table" && !FTableSeen ? TPlace::Table : TPlace::Ignored;
    case TPlace::Table: return n == "Column" ? TPlace::Column : n == "Row" ? TPlace::Row : TPlace::Ignored;
    case TPlace::Row: return n == "Cell" ? TPlace::Cell : TPlace::Ignored;
    case TPlace::Cell: return n == "Data" ? TPlace::Data : TPlace::Ignored;
    // Rich text: the runs' text is the cell's, their formats are not kept.
    case TPlace::Data: case TPlace::RichText: return TPlace::RichText;
    default: return TPlace::Ignored;
  }
}

void TReader::start(std::string_view name, const XML_Char** atts) {
  // The depth is checked before the push, so the stack holds at most MaxDepth places.
  if (FPlaces.size() >= MaxDepth) throw TStop{"the elements are nested deeper than " + std::to_string(MaxDepth)};
  TPlace place;
  if (FPlaces.empty()) {
    // Workbook must be the root element.
    if (name != "Workbook") throw TStop{"it holds no Workbook"};
    place = TPlace::Workbook;
  } else {
    place = placeOf(FPlaces.back(), name);
  }
  FPlaces.push_back(place);
  // Expat's attribute array lasts only for this callback, so it is cleared again at the end.
  FAttributes = atts;
  switch (place) {
    case TPlace::Style: {
      const char* id = attr("ID");
      FStyleId = id ? id : "";
      // The parent's settings are copied only if that parent was already read; an unknown or later
      // parent leaves the defaults.
      FStyle = TXlStyle();
      if (const char* parent = attr("Parent"))
        if (auto it = FFileStyles.find(parent); it != FFileStyles.end()) FStyle = it->second;
      break;
    }
    case TPlace::Alignment: readAlignment(); break;
    case TPlace::Border: readBorder(); break;
    case TPlace::Font: readFont(); break;
    case TPlace::Interior: readInterior(); break;
    case TPlace::NumberFormat:
      if (const char* f = attr("Format")) FStyle.NumberFormat = Utf8ToWide(f);
      break;
    case TPlace::Worksheet: startWorksheet(); break;
    case TPlace::Table: FTableSeen = true; break;
    case TPlace::Column: readColumn(); break;
    case TPlace::Row: startRow(); break;
    case TPlace::Cell: startCell(); break;
    case TPlace::Data: {
      const char* type = attr("Type");
      FDataType = type ? type : "";
      // Each Data element starts its own text, and rich-text runs inside it append to that text.
      FText.clear();
      FTextLength = 0;
      break;
    }
    default: break;
  }
  FAttributes = nullptr;
}

void TReader::end() {
  TPlace place = FPlaces.back();
  FPlaces.pop_back();
  // A style is stored by ID only on close, after its child elements have changed FStyle; a style
  // without an ID is dropped. Closing a Cell moves FColumn to the last column its merge covers.
  if (place == TPlace::Style && !FStyleId.empty()) FFileStyles[FStyleId] = FStyle;
  else if (place == TPlace::Data) endData();
  else if (place == TPlace::Cell) FColumn = FCellColumn;
}

// Without the attribute the index is next; with it, it must be a whole number. After a Row
// spanning rows 3 to 5, the next Row without Index is 6.
int TReader::index(const char* name, int next, int limit, const char* what) const {
  const char* text = attr(name);
  double v = next;
  if (text && !(XlParseNumber(text, v) && v == std::trunc(v))) throw TStop{std::string("the ") + what + " index is no number"};
  // One past the last row or column is no place either.
  if (v < 1 || v > limit) throw TStop{std::string("the ") + what + " index is outside 1 to " + std::to_string(limit)};
  return int(v);
}

// A missing attribute counts as 0. Callers pass the room left as limit, so first + count stays on
// the sheet: at column 16380 a span of at most 4 is allowed.
int TReader::count(const char* name, int limit, const char* what) const {
  const char* text = attr(name);
  double v = 0;
  if (text && !(XlParseNumber(text, v) && v == std::trunc(v) && v >= 0))
    throw TStop{std::string("the ") + what + " is no count"};
  if (v > limit) throw TStop{std::string("the ") + what + " reaches past the sheet"};
  return int(v);
}

// Spans make many rows or columns of one element: they may make no more than the file could spell out.
void TReader::spend(long long entries) {
  FBudget -= entries;
  if (FBudget < 0) throw TStop{"its spans of rows and columns make more of them than the file could hold"};
}

// A null ID gives 0. The first time the current sheet uses an ID, its style is interned into that
// sheet's pool and the index is cached; an ID not defined so far maps to 0, the default.
uint32_t TReader::styleOf(const char* id) {
  if (!id) return 0;
  auto known = FSheetStyles.find(id);
  if (known != FSheetStyles.end()) return known->second;
  auto style = FFileStyles.find(id);
  uint32_t index = style == FFileStyles.end() ? 0 : FSheets.back().Styles.Intern(style->second);
  FSheetStyles.emplace(id, index);
  return index;
}

void TReader::readAlignment() {
  int v;
  if (const char* h = attr("Horizontal"); h && XlValueOf(XlHorizontalNames, h, v)) FStyle.HorizontalAlignment = v;
  if (const char* t = attr("Vertical"); t && XlValueOf(XlVerticalNames, t, v)) FStyle.VerticalAlignment = v;
  double d;
  // Indent levels are clamped to 0 through 15.
  if (const char* i = attr("Indent"); i && XlParseNumber(i, d)) FStyle.IndentLevel = int(std::clamp(d, 0.0, 15.0));
  if (const char* r = attr("Rotate"); r && XlParseNumber(r, d)) {
    // The file knows the upward and downward directions only as their quarter turns.
    int degrees = int(std::clamp(d, -90.0, 90.0));
    FStyle.Orientation = degrees ? degrees : xlHorizontal;
  }
  // Read after Rotate, so VerticalText = "1" overrides any rotation.
  if (const char* vt = attr("VerticalText"); vt && std::strcmp(vt, "1") == 0) FStyle.Orientation = xlVertical;
  if (const char* s = attr("ShrinkToFit")) FStyle.ShrinkToFit = std::strcmp(s, "1") == 0;
  if (const char* w = attr("WrapText")) FStyle.WrapText = std::strcmp(w, "1") == 0;
}

void TReader::readBorder() {
  const char* position = attr("Position");
  // Only a Position naming one of the four edges sets a border; any other Position is ignored.
  for (int e = 0; e < 4; ++e)
    if (position && std::strcmp(position, XlEdgeNames[e]) == 0) {
      TXlBorder b;
      const char* line = attr("LineStyle");
      // A missing or unknown line style means no line. A missing weight reads as "1", which maps
      // to 2, and an unknown weight also gives 2.
      if (!line || !XlValueOf(XlLineNames, line, b.LineStyle)) b.LineStyle = xlNone;
      const char* weight = attr("Weight");
      if (!XlValueOf(XlWeightNames, weight ? weight : "1", b.Weight)) b.Weight = 2;
      FStyle.Borders[e] = b;
    }
}

void TReader::readFont() {
  if (const char* n = attr("FontName")) FStyle.FontName = Utf8ToWide(n);
  double size;
  // Sizes outside 1 to 409 points, or that cannot be read, keep the inherited size.
  if (const char* s = attr("Size"); s && XlParseNumber(s, size) && size >= 1 && size <= 409) FStyle.FontSize = size;
  // XlParseColour writes only on success, so an unreadable colour keeps the inherited one.
  if (const char* c = attr("Color")) XlParseColour(c, FStyle.FontColor);
  if (const char* b = attr("Bold")) FStyle.Bold = std::strcmp(b, "1") == 0;
  if (const char* i = attr("Italic")) FStyle.Italic = std::strcmp(i, "1") == 0;
  // Any value other than an empty one or "None" counts as underlined.
  if (const char* u = attr("Underline")) FStyle.Underline = *u && std::strcmp(u, "None") != 0;
  if (const char* s = attr("StrikeThrough")) FStyle.Strikethrough = std::strcmp(s, "1") == 0;
}

void TReader::readInterior() {
  if (const char* c = attr("Color")) XlParseColour(c, FStyle.InteriorColor);
  if (const char* c = attr("PatternColor")) XlParseColour(c, FStyle.PatternColor);
  // A pattern name not in the table becomes 1, the first "Solid" entry.
  if (const char* p = attr("Pattern"); p && !XlValueOf(XlPatternNames, p, FStyle.Pattern)) FStyle.Pattern = 1;
}

void TReader::startWorksheet() {
  // Limits and name checks run before the sheet is added, so a refused sheet leaves FSheets
  // unchanged.
  if (FSheets.size() >= size_t(XlMaxSheets)) throw TStop{"it has more than " + std::to_string(XlMaxSheets) + " sheets"};
  const char* name = attr("Name");
  // A missing Name gives "Sheet" and the sheet's position, such as "Sheet3".
  WideString n = name ? Utf8ToWide(name) : L"Sheet" + std::to_wstring(FSheets.size() + 1);
  if (!XlValidSheetName(n, XlMaxLoadedSheetName))
    throw TStop{"the sheet name '" + WideToUtf8(n.substr(0, 40)) + "' is not valid"};
  // Uniqueness is judged on the case-folded key, so "Data" and "DATA" clash.
  if (!FSheetNames.insert(XlSheetNameKey(n)).second) throw TStop{"two sheets are named '" + WideToUtf8(n) + "'"};
  FSheets.emplace_back().Name = n;
  // Cached indices belong to the previous sheet's pool, so the cache and the row and column
  // positions restart here.
  FSheetStyles.clear();
  FRow = FLastRow = 0;
  FTableColumn = 0;
  FTableSeen = false;
}

void TReader::readColumn() {
  TXlSheetData& sheet = FSheets.back();
  // Index defaults to the column after the previous Column element's span. A Span of N covers
  // first through first + N, which is N + 1 columns.
  int first = index("Index", FTableColumn + 1, XlMaxColumns, "column");
  int span = count("Span", XlMaxColumns - first, "column span");
  FTableColumn = first + span;
  double w = 0;
  const char* width = attr("Width");
  bool sized = width && XlParseNumber(width, w) && w >= 0;
  const char* styleId = attr("StyleID");
  // Without a width or a style, nothing is recorded and no budget is spent.
  if (!sized && !styleId) return;
  spend(span);
  uint32_t style = styleOf(styleId);
  for (int c = first; c <= first + span; ++c) {
    // For example, 57.5 points gives (57.5 - 5) / 5.25 = 10 characters.
    if (sized) sheet.ColumnWidths[c] = std::clamp((w - 5) / 5.25, 0.0, 255.0);  // points to characters
    // Style 0 is the default and is not recorded.
    if (style) sheet.ColumnStyles[c] = style;
  }
}

void TReader::startRow() {
  TXlSheetData& sheet = FSheets.back();
  // Index defaults to the row after the previous Row element's span.
  int first = index("Index", FLastRow + 1, XlMaxRows, "row");
  int span = count("Span", XlMaxRows - first, "row span");
  // The row's cells are in its first row; the next row follows the span.
  FRow = first;
  FLastRow = first + span;
  FColumn = 0;
  double h = 0;
  const char* height = attr("Height");
  bool sized = height && XlParseNumber(height, h) && h > 0 && h <= 409;
  uint32_t style = styleOf(attr("StyleID"));
  // The budget is spent only when there is something to record for the span's rows.
  if (sized || style) spend(span);
  for (int r = first; r <= first + span && (sized || style); ++r) {
    if (sized) sheet.RowHeights[r] = h;
    if (style) sheet.RowStyles[r] = style;
  }
}

void TReader::startCell() {
  TXlSheetData& sheet = FSheets.back();
  // Defaults to the column after the previous cell, including the columns its merge covered.
  // CellAt makes the cell with its row's or column's style.
  int c = index("Index", FColumn + 1, XlMaxColumns, "column");
  int across = count("MergeAcross", XlMaxColumns - c, "merged area");
  int down = count("MergeDown", XlMaxRows - FRow, "merged area");
  TXlCell& cell = sheet.CellAt(FRow, c);
  if (const char* formula = attr("Formula")) cell.Formula = Utf8ToWide(formula);
  // An explicit StyleID wins; otherwise only a cell left at style 0 falls back to the file's
  // "Default" ID.
  if (const char* id = attr("StyleID")) cell.Style = styleOf(id);
  else if (cell.Style == 0) cell.Style = styleOf("Default");  // the file's own default, when it has one
  if (const char* href = attr("HRef")) {
    std::string_view h(href);
    // The text is split at the first '#': "Other.xls#Sheet2!A1" gives the address "Other.xls" and
    // the sub-address "Sheet2!A1". Without a '#', the sub-address is empty.
    size_t hash = h.find('#');
    TXlLink link{Utf8ToWide(h.substr(0, hash)), hash == std::string_view::npos ? WideString() : Utf8ToWide(h.substr(hash + 1))};
    sheet.Links[{FRow, c}] = std::move(link);
  }
  // Only real merges are recorded, with counts of extra columns and rows.
  if (across || down) sheet.Merges[{FRow, c}] = {across, down};
  // A merged area takes the columns after its first cell; the rows below count their own cells.
  FCellColumn = c + across;
  // The value belongs to the merge's first cell, not to the column where the merge ends.
  FDataColumn = c;
}

void TReader::endData() {
  OleVariant value;
  const std::string& t = FText;
  // Number must be a whole finite number with nothing else in the text; Boolean only 0 or 1; Error
  // one of the known error texts. Unknown or missing types keep the text as it is.
  if (FDataType == "Number") {
    double d;
    if (!XlParseNumber(t, d)) throw TStop{"the number '" + t.substr(0, 40) + "' cannot be read"};
    value = OleVariant(d);
  } else if (FDataType == "Boolean") {
    double d;
    if (!XlParseNumber(t, d) || (d != 0 && d != 1)) throw TStop{"the truth value '" + t.substr(0, 40) + "' cannot be read"};
    value = OleVariant(d == 1);
  } else if (FDataType == "DateTime") {
    // A date the server cannot hold (before the year 100) is kept as its text: one cell
    // does not cost the workbook.
    double d;
    value = XlParseDateTime(t, d) ? OleVariant::Date(d) : OleVariant(Utf8ToWide(t));
  } else if (FDataType == "Error") {
    HRESULT code = XlErrorCode(std::string(t));
    if (code == S_OK) throw TStop{"'" + t.substr(0, 40) + "' is no cell error"};
    value = OleVariant::Error(code);
  } else {
    value = OleVariant(Utf8ToWide(t));
  }
  // The cell already exists from startCell, so CellAt only looks it up here.
  FSheets.back().CellAt(FRow, FDataColumn).Value = std::move(value);
  FText.clear();
  FTextLength = 0;
}

// Handles Windows-1252 as a single-byte map built from what AnsiToWide gives for each byte, with
// -1 marking bytes that do not become one character. Other names are recorded for the message and
// refused.
int XMLCALL TReader::unknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
  auto* self = static_cast<TReader*>(data);
  std::string n = UpperCase(name);
  if (n == "WINDOWS-1252" || n == "CP1252") {
    for (int b = 0; b < 256; ++b) {
      WideString w = AnsiToWide(std::string(1, char(b)));
      info->map[b] = w.size() == 1 ? int(w[0]) : -1;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
  }
  self->FUnknownEncoding = name;
  return XML_STATUS_ERROR;
}

std::vector<TXlSheetData> TReader::Run() {
  FILE* file = std::fopen(FFileName.c_str(), "rb");
  if (!file) throw EAutoServerError(DISP_E_EXCEPTION, "'" + FFileName + "' could not be found.");
  std::unique_ptr<FILE, int (*)(FILE*)> closer(file, std::fclose);
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  // The span budget is the file's size in bytes plus a margin, so an unreadable size still leaves
  // room.
  FBudget = std::max<long>(size, 0) + 65536;
  // The '|' separator is the one that local splits names at.
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreateNS(nullptr, '|'),
                                                                                   XML_ParserFree);
  if (!parser) throw std::bad_alloc();
  FParser = parser.get();
  XML_SetUserData(FParser, this);
  XML_SetElementHandler(
      FParser,
      [](void* d, const XML_Char* name, const XML_Char** atts) {
        auto* self = static_cast<TReader*>(d);
        // reached runs before guarded, so the position advances even after a stop.
        self->reached();
        self->guarded([&] { self->start(local(name), atts); });
      },
      [](void* d, const XML_Char*) {
        auto* self = static_cast<TReader*>(d);
        self->reached();
        self->guarded([&] { self->end(); });
      });
  XML_SetCharacterDataHandler(FParser, [](void* d, const XML_Char* s, int len) {
    auto* self = static_cast<TReader*>(d);
    self->reached();
    self->guarded([&] { self->text(std::string_view(s, size_t(len))); });
  });
  // Comments, instructions and blanks outside the workbook: read, and nothing more.
  XML_SetDefaultHandlerExpand(FParser, [](void* d, const XML_Char*, int) { static_cast<TReader*>(d)->reached(); });
  // Entities are never needed in a workbook, and they are how a small file grows without bound.
  XML_SetStartDoctypeDeclHandler(FParser, [](void* d, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // Called directly rather than through guarded; stop itself ignores a second failure.
    static_cast<TReader*>(d)->stop("it declares a document type");
  });
  XML_SetEntityDeclHandler(FParser, [](void* d, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                       const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<TReader*>(d)->stop("it declares an entity");
  });
  XML_SetUnknownEncodingHandler(FParser, unknownEncoding, this);
  long long fed = 0;
  for (;;) {
    // Expat supplies the buffer; a short read marks the last piece, so a file whose size is a
    // multiple of ChunkSize ends with a final call of zero bytes.
    void* buffer = XML_GetBuffer(FParser, int(ChunkSize));
    if (!buffer) throw std::bad_alloc();
    size_t got = std::fread(buffer, 1, ChunkSize, file);
    if (std::ferror(file)) throw EAutoServerError(DISP_E_EXCEPTION, "'" + FFileName + "' could not be read.");
    bool last = got < ChunkSize;
    if (XML_ParseBuffer(FParser, int(got), last) != XML_STATUS_OK) {
      // A recorded stop explains the error better than Expat's own code.
      if (FStopped) fail(FDetail);
      FLine = XML_GetCurrentLineNumber(FParser);
      XML_Error code = XML_GetErrorCode(FParser);
      if (code == XML_ERROR_UNKNOWN_ENCODING || code == XML_ERROR_INCORRECT_ENCODING)
        fail(FUnknownEncoding.empty() ? "its encoding is not the one it declares"
                                      : "it is written in the encoding '" + FUnknownEncoding +
                                            "', which is not read (UTF-8, UTF-16, ISO-8859-1 and Windows-1252 are)");
      fail(std::string("the XML is not well formed (") + XML_ErrorString(code) + ")");
    }
    // A stop recorded during this piece is reported even when the parse call itself succeeded.
    if (FStopped) fail(FDetail);
    fed += (long long)got;
    // Bytes fed but not yet reported belong to an unfinished token; stopping here keeps Expat from
    // re-reading an ever-longer token with each piece.
    if (fed - FReached > MaxTokenBytes) {
      FLine = XML_GetCurrentLineNumber(FParser);
      fail("one of its tags, comments or names is longer than " + std::to_string(MaxTokenBytes) + " bytes");
    }
    if (last) break;
  }
  // A file with a valid Workbook but no Worksheet element is refused.
  if (FSheets.empty()) fail("it holds no worksheet");
  return std::move(FSheets);
}

}  // namespace

// A new TReader for each call, so no state carries from one file to the next.
std::vector<TXlSheetData> TXlFileReader::Read(const AnsiString& fileName) { return TReader(fileName).Run(); }
