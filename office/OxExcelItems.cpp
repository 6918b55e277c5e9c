/*
 * Binds a tree of items (workbooks holding worksheets, which hold ranges, hyperlinks and charts)
 * to the spreadsheet server's objects through IDispatch calls. OxExcelCreateItem finds or makes
 * the server object for an item from its kind and its zero-based index in its collection. Each
 * item's Connect then either pushes its stored fields to that object or reads them back, depending
 * on Pushing. Getters refresh their field from the server while the item is Live, and setters
 * write through. Destructors remove the server object unless Dispatching is set.
 */
#include "office/OxExcelItems.h"

#include <algorithm>

#include "framework/base/uMessageDialog.h"
#include "office/OxDataSetModel.h"
#include "office/OxExcel.h"
#include "platform/classlib/DialogConsts.h"

namespace {

// Passed wherever a server parameter is left to its default.
const OleVariant Missing = OleVariant::Missing();

// Follows a chain of properties from obj: each step's result is the next object.
TComPtr<IDispatch> walk(IDispatch* obj, std::initializer_list<DISPID> path) {
  // Example: walk(app, {DISPID_Workbooks}) yields the Workbooks collection. With two ids, the
  // second property is read from the first one's result.
  TComPtr<IDispatch> at(obj);
  for (DISPID id : path) at = DispGet(at.Get(), id).AsDispatch();
  return at;
}

int32_t count(IDispatch* collection) { return DispGet(collection, DISPID_Count).AsInteger(); }

// Address text as the items keep it: relative, A1 style.
AnsiString relativeAddress(IDispatch* range) {
  // The two false flags drop the absolute markers, so a cell reads "B2" rather than "$B$2".
  return DispGet(range, DISPID_Address, {false, false, xlA1}).AsAnsi();
}

void showError(const AnsiString& text) { ShowMessageDialog(text, TMsgDlgType::mtError, mbOKOnly); }

// The chart types the items know. Any other value the server reports maps to xlctUnknown.
constexpr TOxXlChartType ChartTypes[] = {xlctArea, xlctBar,    xlctLine,   xlctPie,      xlctRadar,
                                         xlctXYScatter, xlct3DArea, xlct3DBar, xlct3DLine, xlct3DPie,
                                         xlct3DColumn,  xlctDoughnut};

// Pairs an item's border flag with the edge index the server's Borders collection takes as its
// argument.
struct TEdge {
  TOxXlBorders Member;
  int Server;
};
constexpr TEdge Edges[] = {{xlbLeft, xlEdgeLeft}, {xlbRight, xlEdgeRight}, {xlbTop, xlEdgeTop}, {xlbBottom, xlEdgeBottom}};

}  // namespace

// Linear search of ChartTypes. A server value missing from the table gives xlctUnknown, which
// SetChartType never sends back.
TOxXlChartType ChartTypeFromServer(int32_t value) {
  for (TOxXlChartType t : ChartTypes)
    if (t == value) return t;
  return xlctUnknown;
}

// ---- collections -------------------------------------------------------------------------------

TOxExcelWorkbooks::TOxExcelWorkbooks(TOxExcel* root) : TOxExcelCollection(root, root, "Workbook") {}
TOxExcelWorksheets::TOxExcelWorksheets(TOxExcelWorkbook* owner)
    : TOxExcelCollection(owner, owner->RootComponent(), "Worksheet") {}
TOxExcelRanges::TOxExcelRanges(TOxExcelWorksheet* owner) : TOxExcelCollection(owner, owner->RootComponent(), "Range") {}
TOxExcelHyperlinks::TOxExcelHyperlinks(TOxExcelWorksheet* owner)
    : TOxExcelCollection(owner, owner->RootComponent(), "Hyperlink") {}
TOxExcelCharts::TOxExcelCharts(TOxExcelWorksheet* owner) : TOxExcelCollection(owner, owner->RootComponent(), "Chart") {}

// ---- common ------------------------------------------------------------------------------------

TOxExcel* TOxExcelItem::Excel() const { return dynamic_cast<TOxExcel*>(RootComponent()); }

// Starts at the item itself, so a workbook returns itself. Without a workbook ancestor the result
// is nullptr.
TOxExcelWorkbook* TOxExcelItem::Workbook() const {
  for (const TOxNestedCollectionItem* at = this; at; at = at->ParentItem())
    if (auto* book = dynamic_cast<const TOxExcelWorkbook*>(at)) return const_cast<TOxExcelWorkbook*>(book);
  return nullptr;
}

TOxExcelWorksheet* TOxExcelItem::Worksheet() const {
  for (const TOxNestedCollectionItem* at = this; at; at = at->ParentItem())
    if (auto* sheet = dynamic_cast<const TOxExcelWorksheet*>(at)) return const_cast<TOxExcelWorksheet*>(sheet);
  return nullptr;
}

// True when there is no workbook or it has no file name. The items' stored values then go to the
// server; with a file, the file's contents are read into the items.
bool TOxExcelItem::Pushing() const {
  TOxExcelWorkbook* book = Workbook();
  return !book || book->Filename().empty();
}

// The connection is checked before the application dispatch is handed out.
IDispatch* TOxExcelItem::ApplicationDispatch() const {
  CheckConnected(true, false);
  return Excel()->Application();
}

// The sheet is activated first so that the active window's RangeSelection lies on this item's
// sheet. No window or no selection raises ERangeException.
TComPtr<IDispatch> TOxExcelItem::SelectedRange() const {
  IDispatch* app = ApplicationDispatch();
  if (TOxExcelWorksheet* sheet = Worksheet()) sheet->Activate();
  TComPtr<IDispatch> window = DispGet(app, DISPID_ActiveWindow).AsDispatch();
  TComPtr<IDispatch> selection = window ? DispGet(window.Get(), DISPID_RangeSelection).AsDispatch() : TComPtr<IDispatch>();
  if (!selection) throw ERangeException("A Range must be selected in the current Worksheet.");
  return selection;
}

// ---- binding -----------------------------------------------------------------------------------

TComPtr<IDispatch> OxExcelCreateItem(TOxExcel& excel, TOxNestedCollectionItem* item) {
  // Without an application the item stays unbound (empty pointer).
  IDispatch* app = excel.Application();
  if (!app) return {};
  // Item indexes are zero-based and the server's collections one-based, hence the index + 1 below.
  int index = item->Index();
  if (auto* book = dynamic_cast<TOxExcelWorkbook*>(item)) {
    // A workbook with a file name is opened by openFile, not added here.
    if (!book->Filename().empty()) return {};
    return DispCall(walk(app, {DISPID_Workbooks}).Get(), DISPID_Add, {Missing}).AsDispatch();
  }
  auto* excelItem = dynamic_cast<TOxExcelItem*>(item);
  if (!excelItem) return {};
  if (dynamic_cast<TOxExcelWorksheet*>(item)) {
    TOxExcelWorkbook* book = excelItem->Workbook();
    if (!book || !book->ServerObject()) return {};
    TComPtr<IDispatch> sheets = walk(book->ServerObject(), {DISPID_Worksheets});
    // Example: a book with 3 sheets binds items 0..2 to sheets 1..3. Item 3 gets a new sheet added
    // after sheet 3 (Add with After = last, Count = 1).
    int32_t n = count(sheets.Get());
    if (index < n) return DispGet(sheets.Get(), DISPID_Item, {index + 1}).AsDispatch();
    TComPtr<IDispatch> last = DispGet(sheets.Get(), DISPID_Item, {n}).AsDispatch();
    return DispCall(walk(book->ServerObject(), {DISPID_Sheets}).Get(), DISPID_Add, {Missing, OleVariant(last), 1})
        .AsDispatch();
  }
  TOxExcelWorksheet* sheetItem = excelItem->Worksheet();
  IDispatch* sheet = sheetItem ? sheetItem->ServerObject() : nullptr;
  if (!sheet) return {};
  // A range starts on cell (1,1); Connect then moves it to its own address.
  if (dynamic_cast<TOxExcelRange*>(item)) return DispGet(walk(sheet, {DISPID_Cells}).Get(), DISPID_Item, {1, 1}).AsDispatch();
  if (dynamic_cast<TOxExcelHyperlink*>(item)) {
    // Only links that came with a file exist before the item makes one.
    if (excelItem->Workbook()->Filename().empty()) return {};
    TComPtr<IDispatch> links = walk(sheet, {DISPID_Hyperlinks});
    // An index past the file's links leaves the item unbound.
    return index < count(links.Get()) ? DispCall(links.Get(), DISPID_Item, {index + 1}).AsDispatch() : TComPtr<IDispatch>();
  }
  if (dynamic_cast<TOxExcelChart*>(item)) {
    // Charts reuse the ChartObject at index + 1 or add one at 0,0 sized 296 by 296. The item binds
    // to its Chart, and chartObject() reaches the holder again through Parent.
    TComPtr<IDispatch> charts = DispCall(sheet, DISPID_ChartObjects, {Missing}).AsDispatch();
    TComPtr<IDispatch> holder = index < count(charts.Get())
                                    ? DispCall(charts.Get(), DISPID_Item, {index + 1}).AsDispatch()
                                    : DispCall(charts.Get(), DISPID_Add, {0, 0, 296, 296}).AsDispatch();
    return DispGet(holder.Get(), DISPID_Chart).AsDispatch();
  }
  return {};
}

// ---- workbook ----------------------------------------------------------------------------------

void TOxExcelWorkbook::CreateSubCollections() { FWorksheets = std::make_unique<TOxExcelWorksheets>(this); }

// Index 0 is the only sub-collection: the worksheets.
TOxNestedCollection* TOxExcelWorkbook::GetSubCollection(int index) const {
  return index == 0 ? FWorksheets.get() : nullptr;
}

AnsiString TOxExcelWorkbook::GetVerb(int index) const { return index == 0 ? "Save Workbook" : ""; }

// The worksheet items go first. The server workbook is then closed without saving, with events off
// so no server handler runs. Unbind happens whether or not Close failed, and events are switched
// back on last.
TOxExcelWorkbook::~TOxExcelWorkbook() {
  FWorksheets.reset();
  if (!FServerObject || Dispatching() || !CheckConnected(false, false)) return;
  IDispatch* app = Excel()->Application();
  try {
    DispPut(app, DISPID_EnableEvents, false);
    DispCall(FServerObject.Get(), DISPID_Close, {false});
  } catch (...) {
    // The workbook goes from the tree whatever the server says.
  }
  Unbind();
  try {
    DispPut(app, DISPID_EnableEvents, true);
  } catch (...) {
  }
}

void TOxExcelWorkbook::Connect() {
  TOxExcelItem::Connect();
  if (!FFilename.empty()) openFile();
}

// When not yet connected, only the name is kept; Connect opens the file later.
void TOxExcelWorkbook::SetFilename(const AnsiString& name) {
  FFilename = name;
  if (!name.empty() && CheckConnected(false, true)) openFile();
}

// The worksheet items are cleared before anything else. An already bound workbook is closed with
// events off, and events are restored even when Close raises. The file is then opened. Each sheet
// gets one worksheet item, and each bound sheet gets as many hyperlink and chart items as the file
// holds, so OxExcelCreateItem binds them to the existing ones.
void TOxExcelWorkbook::openFile() {
  FWorksheets->Clear();
  IDispatch* app = Excel()->Application();
  if (FServerObject) {
    DispPut(app, DISPID_EnableEvents, false);
    try {
      DispCall(FServerObject.Get(), DISPID_Close, {Missing, Missing, Missing});
    } catch (...) {
      DispPut(app, DISPID_EnableEvents, true);
      throw;
    }
    Unbind();
    DispPut(app, DISPID_EnableEvents, true);
  }
  FServerObject = DispCall(walk(app, {DISPID_Workbooks}).Get(), DISPID_Open, {FFilename}).AsDispatch();
  TComPtr<IDispatch> sheets = walk(FServerObject.Get(), {DISPID_Worksheets});
  int32_t n = count(sheets.Get());
  for (int i = 0; i < n; ++i) {
    TOxExcelWorksheet* sheetItem = FWorksheets->Add();
    IDispatch* sheet = sheetItem->ServerObject();
    // A sheet item left unbound gets no hyperlink or chart children.
    if (!sheet) continue;
    int32_t links = count(walk(sheet, {DISPID_Hyperlinks}).Get());
    int32_t charts = count(DispCall(sheet, DISPID_ChartObjects, {Missing}).AsDispatch().Get());
    for (int k = 0; k < links; ++k) sheetItem->Hyperlinks()->Add();
    for (int k = 0; k < charts; ++k) sheetItem->Charts()->Add();
  }
}

void TOxExcelWorkbook::ExecuteVerb(int index) {
  if (index != 0) return;
  CheckConnected(true, false);
  // Verb 0 saves the bound workbook in place; without a server object nothing happens.
  if (FServerObject) DispCall(FServerObject.Get(), DISPID_Save);
}

void TOxExcelWorkbook::Activate() {
  if (Live()) DispCall(FServerObject.Get(), DISPID_Activate);
}

// ---- worksheet ---------------------------------------------------------------------------------

void TOxExcelWorksheet::CreateSubCollections() {
  FRanges = std::make_unique<TOxExcelRanges>(this);
  FHyperlinks = std::make_unique<TOxExcelHyperlinks>(this);
  FCharts = std::make_unique<TOxExcelCharts>(this);
}

// Sub-collection order: 0 ranges, 1 hyperlinks, 2 charts.
TOxNestedCollection* TOxExcelWorksheet::GetSubCollection(int index) const {
  switch (index) {
    case 0: return FRanges.get();
    case 1: return FHyperlinks.get();
    case 2: return FCharts.get();
    default: return nullptr;
  }
}

// The server sheet is deleted only while the workbook has more than one. Errors are swallowed so
// the item always leaves the tree. Children are freed after Unbind, in reverse creation order.
TOxExcelWorksheet::~TOxExcelWorksheet() {
  if (FServerObject && !Dispatching() && CheckConnected(false, false)) {
    try {
      TOxExcelWorkbook* book = Workbook();
      // A workbook keeps at least one sheet: the last one stays on the server.
      if (book && book->ServerObject() && count(walk(book->ServerObject(), {DISPID_Worksheets}).Get()) > 1)
        DispCall(FServerObject.Get(), DISPID_Delete);
    } catch (...) {
    }
  }
  Unbind();
  FCharts.reset();
  FHyperlinks.reset();
  FRanges.reset();
}

// While Live, the server's name replaces the cached one; otherwise the last set value is returned.
WideString TOxExcelWorksheet::Name() {
  if (Live()) FName = DispGet(FServerObject.Get(), DISPID_Name).AsWide();
  return FName;
}

void TOxExcelWorksheet::SetName(const WideString& name) {
  FName = name;
  if (Live()) DispPut(FServerObject.Get(), DISPID_Name, name);
}

void TOxExcelWorksheet::Connect() {
  TOxExcelItem::Connect();
  if (!FServerObject) return;
  // A pushing sheet with a stored name renames the server sheet; otherwise the server's name is
  // read into FName.
  if (Pushing() && !FName.empty()) SetName(FName);
  else Name();
}

void TOxExcelWorksheet::Activate() {
  if (Live()) DispCall(FServerObject.Get(), DISPID_Activate);
}

// ---- range -------------------------------------------------------------------------------------

AnsiString TOxExcelRange::GetVerb(int index) const {
  switch (index) {
    case 0: return "Populate Range";
    case 1: return "Select Range";
    case 2: return "Set From Selection";
    default: return "";
  }
}

void TOxExcelRange::Connect() {
  TOxExcelItem::Connect();
  if (!FServerObject) return;
  // Binding is no move: the cell the server object first stood on keeps its contents.
  bool addressless = FAddress.empty();
  // An address the server refuses leaves the item unbound: it must not write over A1 instead.
  if (!applyAddress(addressless ? AnsiString("A1") : FAddress, false)) {
    Unbind();
    return;
  }
  // With no address of its own the item has nothing of its own to write: it reads.
  if (Pushing() && !addressless) SetSimpleText(FSimpleText);
  else SimpleText();
}

AnsiString TOxExcelRange::Address() {
  // Refreshed from the server as relative A1 text, so a rebinding through the selection verb shows
  // up here.
  if (Live()) FAddress = relativeAddress(FServerObject.Get());
  return FAddress;
}

void TOxExcelRange::SetAddress(const AnsiString& address) { applyAddress(address, true); }

// When connected and the sheet is bound, the item is rebound to Range(address, address). A refused
// address shows an error and returns false, leaving FServerObject and FAddress as they were. Only
// after a successful rebind are the old cells cleared, and only when FClearOnMove and clearOld are
// both set. Unconnected, only FAddress is stored and the result is true.
bool TOxExcelRange::applyAddress(const AnsiString& address, bool clearOld) {
  TOxExcelWorksheet* sheet = Worksheet();
  if (CheckConnected(false, true) && sheet && sheet->ServerObject()) {
    TComPtr<IDispatch> old = FServerObject;
    try {
      FServerObject = DispGet(sheet->ServerObject(), DISPID_Range, {address, address}).AsDispatch();
    } catch (const EOleError&) {
      showError("Invalid Range Address.");
      return false;
    }
    if (FClearOnMove && clearOld && old) DispCall(old.Get(), DISPID_ClearContents);
    NotifyDesigner();
  }
  FAddress = address;
  return true;
}

AnsiString TOxExcelRange::SimpleText() {
  if (Live()) {
    OleVariant text = DispGet(FServerObject.Get(), DISPID_Text);
    try {
      // A null text reads as NotAvailable, as does a text that will not convert.
      FSimpleText = text.IsNull() ? AnsiString(NotAvailable) : text.AsAnsi();
    } catch (const EVariantError&) {
      FSimpleText = NotAvailable;
    }
  }
  return FSimpleText;
}

void TOxExcelRange::SetSimpleText(const AnsiString& text) {
  // NotAvailable is never written to the cell, so a placeholder that was read cannot come back as
  // content.
  if (Live() && text != NotAvailable) DispPut(FServerObject.Get(), DISPID_Value, text);
  FSimpleText = text;
}

void TOxExcelRange::SetOfficeModel(TOxUnknownComponent* model) {
  FOfficeModel = model;
  // The root component asks to be told when the model is freed.
  if (model && RootComponent()) model->FreeNotification(RootComponent());
}

// Follows path to its last id, handing args only to the first step. Example: put({DISPID_Borders,
// DISPID_LineStyle}, v, {xlEdgeLeft}) sets Borders(xlEdgeLeft).LineStyle = v. When not Live, only
// the caller's field change remains.
void TOxExcelRange::put(const std::vector<DISPID>& path, const OleVariant& value, const std::vector<OleVariant>& args) {
  if (!Live()) return;
  TComPtr<IDispatch> at = FServerObject;
  for (size_t i = 0; i + 1 < path.size(); ++i) at = DispGet(at.Get(), path[i], i == 0 ? args : std::vector<OleVariant>{}).AsDispatch();
  DispPut(at.Get(), path.back(), value);
}

void TOxExcelRange::SetFontName(const AnsiString& v) {
  // Like most setters below, an unchanged value is neither stored nor sent.
  if (v == FFontName) return;
  FFontName = v;
  put({DISPID_Font, DISPID_Name}, v);
}

void TOxExcelRange::SetFontColor(TColor v) {
  if (v == FFontColor) return;
  FFontColor = v;
  // Colours go out as RGB, so a system colour is resolved locally first.
  put({DISPID_Font, DISPID_Color}, int(ColorToRGB(v)));
}

void TOxExcelRange::SetFontSize(int v) {
  // A size of zero or less is ignored, keeping the old size.
  if (v == FFontSize || v <= 0) return;
  FFontSize = v;
  put({DISPID_Font, DISPID_Size}, v);
}

void TOxExcelRange::SetFontAttributes(TOxXlRangeFontAttributes v) {
  FFontAttributes = v;
  put({DISPID_Font, DISPID_Bold}, (v & xlfaBold) != 0);
  put({DISPID_Font, DISPID_Italic}, (v & xlfaItalic) != 0);
  put({DISPID_Font, DISPID_Underline}, (v & xlfaUnderline) != 0);
  put({DISPID_Font, DISPID_Strikethrough}, (v & xlfaStrikethrough) != 0);
}

void TOxExcelRange::SetIndentLevel(int v) {
  // Example: 0 or -3 becomes 1, and 20 becomes 15. The comparison uses the clamped value.
  v = v <= 0 ? 1 : std::min(v, 15);
  if (v == FIndentLevel) return;
  FIndentLevel = v;
  put({DISPID_IndentLevel}, v);
}

void TOxExcelRange::SetOrientation(TOxXlCellOrientation v) {
  if (v == FOrientation) return;
  FOrientation = v;
  // Rotated orientation sends the stored degrees in place of the enum value.
  put({DISPID_Orientation}, v == xlcoRotated ? FRotateDegrees : int(v));
}

void TOxExcelRange::SetShrinkToFit(bool v) {
  if (v == FShrinkToFit) return;
  FShrinkToFit = v;
  put({DISPID_ShrinkToFit}, v);
}

void TOxExcelRange::SetRotateDegrees(int v) {
  // Example: 120 becomes 90. The degrees reach the server only while the orientation is rotated;
  // otherwise SetOrientation sends them later.
  v = std::clamp(v, -90, 90);
  if (v == FRotateDegrees) return;
  FRotateDegrees = v;
  if (FOrientation == xlcoRotated) put({DISPID_Orientation}, v);
}

void TOxExcelRange::SetHorizontalAlignment(TOxXlCellHorizAlign v) {
  if (v == FHorizontalAlignment) return;
  FHorizontalAlignment = v;
  put({DISPID_HorizontalAlignment}, int(v));
}

void TOxExcelRange::SetVerticalAlignment(TOxXlCellVertAlign v) {
  if (v == FVerticalAlignment) return;
  FVerticalAlignment = v;
  put({DISPID_VerticalAlignment}, int(v));
}

void TOxExcelRange::SetColumnWidth(int v) {
  if (v == FColumnWidth || v <= 0) return;
  FColumnWidth = v;
  put({DISPID_ColumnWidth}, v);
}

void TOxExcelRange::SetRowHeight(int v) {
  if (v == FRowHeight || v <= 0) return;
  FRowHeight = v;
  put({DISPID_RowHeight}, v);
}

// Interior colours go out as RGB like the font's: a system colour means nothing to the server.
void TOxExcelRange::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  put({DISPID_Interior, DISPID_Color}, int(ColorToRGB(v)));
}

void TOxExcelRange::SetPattern(TOxXlInteriorPatterns v) {
  if (v == FPattern) return;
  FPattern = v;
  put({DISPID_Interior, DISPID_Pattern}, int(v));
}

void TOxExcelRange::SetPatternColor(TColor v) {
  if (v == FPatternColor) return;
  FPatternColor = v;
  put({DISPID_Interior, DISPID_PatternColor}, int(ColorToRGB(v)));
}

// Every edge is written: edges in FBorders get the style, and the others get xlNone, which clears
// edges dropped from the set.
void TOxExcelRange::applyBorderStyle() {
  for (const TEdge& e : Edges)
    put({DISPID_Borders, DISPID_LineStyle}, (FBorders & e.Member) ? int(FBorderStyle) : xlNone, {e.Server});
}

// Only edges in FBorders get a weight; the others keep theirs.
void TOxExcelRange::applyBorderWeight() {
  for (const TEdge& e : Edges)
    if (FBorders & e.Member) put({DISPID_Borders, DISPID_Weight}, int(FBorderLineWeight), {e.Server});
}

void TOxExcelRange::SetBorderStyle(TOxXlBorderLineStyles v) {
  FBorderStyle = v;
  applyBorderStyle();
}

void TOxExcelRange::SetBorderLineWeight(TOxXlBorderWeights v) {
  FBorderLineWeight = v;
  applyBorderWeight();
}

// The weight is applied before the style.
void TOxExcelRange::SetBorders(TOxXlRangeBorders v) {
  FBorders = v;
  applyBorderWeight();
  applyBorderStyle();
}

// No equality check here, so the value is sent on every call.
void TOxExcelRange::SetWrapText(bool v) {
  FWrapText = v;
  put({DISPID_WrapText}, v);
}

void TOxExcelRange::ExecuteVerb(int index) {
  switch (index) {
    case 0: Populate(); break;
    case 1: {
      IDispatch* app = ApplicationDispatch();
      DispCall(FServerObject.Get(), DISPID_Select);
      if (DispGet(app, DISPID_Visible).AsBool()) DispPut(app, DISPID_Visible, true);
      break;
    }
    case 2:
      // Binds to the current selection, which may differ from FAddress until Address() is read
      // while Live.
      FServerObject = SelectedRange();
      NotifyDesigner();
      break;
    default: break;
  }
}

void TOxExcelRange::Populate() { PopulateRange(*this); }

void TOxExcelRange::Activate() {
  // A range has no Activate of its own here; it activates its sheet.
  if (TOxExcelWorksheet* sheet = Worksheet(); sheet && CheckConnected(false, false)) sheet->Activate();
}

// ---- hyperlink ---------------------------------------------------------------------------------

AnsiString TOxExcelHyperlink::GetVerb(int index) const { return index == 0 ? "Follow" : ""; }

// The server link is deleted even without a connection check; a failure is swallowed.
TOxExcelHyperlink::~TOxExcelHyperlink() {
  if (FServerObject && !Dispatching()) {
    try {
      DispCall(FServerObject.Get(), DISPID_Delete);
    } catch (...) {
    }
  }
}

// Shared by Address and SubAddress. While Live, the field is refreshed from the given property.
AnsiString TOxExcelHyperlink::text(AnsiString& field, DISPID dispid) {
  if (Live()) field = DispGet(FServerObject.Get(), dispid).AsAnsi();
  return field;
}

void TOxExcelHyperlink::setText(AnsiString& field, DISPID dispid, const AnsiString& v) {
  field = v;
  if (Live()) DispPut(FServerObject.Get(), dispid, v);
}

AnsiString TOxExcelHyperlink::Address() { return text(FAddress, DISPID_Address); }
void TOxExcelHyperlink::SetAddress(const AnsiString& v) { setText(FAddress, DISPID_Address, v); }
AnsiString TOxExcelHyperlink::SubAddress() { return text(FSubAddress, DISPID_SubAddress); }
void TOxExcelHyperlink::SetSubAddress(const AnsiString& v) { setText(FSubAddress, DISPID_SubAddress, v); }

AnsiString TOxExcelHyperlink::AnchorCell() {
  if (Live()) {
    int type = DispGet(FServerObject.Get(), DISPID_Type).AsInteger();
    // A range anchor reads as its relative address. For the two other types checked it is the
    // shape's name, and any other type keeps the cached field.
    if (type == msoHyperlinkRange)
      FAnchorCell = relativeAddress(DispGet(FServerObject.Get(), DISPID_Range).AsDispatch().Get());
    else if (type == msoHyperlinkShape || type == 2)
      FAnchorCell = DispGet(DispGet(FServerObject.Get(), DISPID_Shape).AsDispatch().Get(), DISPID_Name).AsAnsi();
  }
  return FAnchorCell;
}

// Anchor and new-window changes only reach the server by rebuilding the link, so a hidden link
// just keeps the value.
void TOxExcelHyperlink::SetAnchorCell(const AnsiString& v) {
  FAnchorCell = v;
  if (FVisible) recreate();
}

void TOxExcelHyperlink::SetNewWindow(bool v) {
  FNewWindow = v;
  if (FVisible) recreate();
}

void TOxExcelHyperlink::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  if (v) recreate();
  else deleteOnServer();
}

// Unbinds even when no connection allowed the server delete.
void TOxExcelHyperlink::deleteOnServer() {
  if (FServerObject && CheckConnected(false, false)) DispCall(FServerObject.Get(), DISPID_Delete);
  Unbind();
}

// Skipped while the root loads. The old link is removed, then a new one is added at
// Range(FAnchorCell) with address and sub-address; FNewWindow is used only by Follow. Failures
// show an error, except while the root is connecting.
void TOxExcelHyperlink::recreate() {
  if (RootLoading()) return;
  TOxOfficeComponent* root = RootComponent();
  try {
    deleteOnServer();
    TOxExcelWorksheet* sheet = Worksheet();
    if (!CheckConnected(false, false) || !sheet || !sheet->ServerObject()) return;
    TComPtr<IDispatch> anchor = DispGet(sheet->ServerObject(), DISPID_Range, {FAnchorCell, FAnchorCell}).AsDispatch();
    FServerObject = DispCall(walk(sheet->ServerObject(), {DISPID_Hyperlinks}).Get(), DISPID_Add,
                             {OleVariant(anchor), FAddress, FSubAddress})
                        .AsDispatch();
  } catch (const Exception&) {
    if (!root || !root->HasOxState(oxsConnecting)) showError("Error creating Hyperlink, Check Cell and Address");
  }
}

void TOxExcelHyperlink::Connect() {
  TOxExcelItem::Connect();
  // Pushing: FVisible is cleared so each setter stores its value without rebuilding. The final
  // SetVisible then makes the link once, only if it was visible. Reading: the fields come from the
  // file's link, which counts as visible.
  if (Pushing()) {
    // The setters make the link on the server once it is visible.
    bool visible = FVisible;
    FVisible = false;
    SetAddress(FAddress);
    SetSubAddress(FSubAddress);
    SetAnchorCell(FAnchorCell);
    SetNewWindow(FNewWindow);
    SetVisible(visible);
  } else if (FServerObject) {
    Address();
    SubAddress();
    AnchorCell();
    FVisible = true;
  }
}

void TOxExcelHyperlink::ExecuteVerb(int index) {
  if (index != 0) return;
  IDispatch* app = ApplicationDispatch();
  if (!FServerObject) return;
  // Follow takes the new-window choice and false for adding to history; the active window is then
  // brought forward.
  DispCall(FServerObject.Get(), DISPID_Follow, {FNewWindow, false});
  if (TComPtr<IDispatch> window = DispGet(app, DISPID_ActiveWindow).AsDispatch()) DispCall(window.Get(), DISPID_Activate);
}

// ---- chart -------------------------------------------------------------------------------------

AnsiString TOxExcelChart::GetVerb(int index) const { return index == 0 ? "Set Range from Selection" : ""; }

TOxExcelChart::~TOxExcelChart() {
  if (FServerObject && !Dispatching() && CheckConnected(false, false)) {
    try {
      // Deletes the ChartObject holder, which removes the chart with it.
      DispCall(chartObject().Get(), DISPID_Delete);
    } catch (...) {
    }
  }
}

// The item binds to the Chart; position and size live on its parent ChartObject.
TComPtr<IDispatch> TOxExcelChart::chartObject() const { return DispGet(FServerObject.Get(), DISPID_Parent).AsDispatch(); }

// The server keeps points and the item keeps pixels. Getters convert points to pixels and setters
// pixels to points.
int TOxExcelChart::geometry(int& field, DISPID dispid) {
  if (Live()) field = PointsToPixels(DispGet(chartObject().Get(), dispid).AsDouble());
  return field;
}

void TOxExcelChart::setGeometry(int& field, DISPID dispid, int v) {
  if (Live()) DispPut(chartObject().Get(), dispid, PixelsToPoints(v));
  field = v;
}

TOxXlChartType TOxExcelChart::ChartType() {
  if (Live()) FChartType = ChartTypeFromServer(DispGet(FServerObject.Get(), DISPID_ChartType).AsInteger());
  return FChartType;
}

void TOxExcelChart::SetChartType(TOxXlChartType v) {
  // xlctUnknown is stored but never sent, leaving the server's own type in place.
  if (Live() && v != xlctUnknown) DispPut(FServerObject.Get(), DISPID_ChartType, int(v));
  FChartType = v;
}

// The range is always stored but reaches the server only while Live with a bound sheet.
// ChartWizard then takes the range and FChartType as the gallery.
void TOxExcelChart::SetDataRange(const AnsiString& v) {
  FDataRange = v;
  TOxExcelWorksheet* sheet = Worksheet();
  if (!Live() || !sheet || !sheet->ServerObject()) return;
  TComPtr<IDispatch> source = DispGet(sheet->ServerObject(), DISPID_Range, {v, v}).AsDispatch();
  // Source, then the chart's own type as gallery; format, plot-by and the rest left to the server.
  DispCall(FServerObject.Get(), DISPID_ChartWizard, {OleVariant(source), int(FChartType), Missing, Missing});
}

// Pushing applies the stored geometry when a size was given and otherwise reads the server's. It
// then sends the type, and the data range if one is set. Reading takes geometry and type from the
// server and drops the stored range, which cannot be read back.
void TOxExcelChart::Connect() {
  TOxExcelItem::Connect();
  if (!FServerObject) return;
  // A chart never given a size keeps the one the server made rather than shrinking to nothing.
  bool sized = FWidth != 0 || FHeight != 0;
  if (Pushing()) {
    if (sized) {
      SetTop(FTop);
      SetLeft(FLeft);
      SetWidth(FWidth);
      SetHeight(FHeight);
    } else {
      Top();
      Left();
      Width();
      Height();
    }
    SetChartType(FChartType);
    if (!FDataRange.empty()) SetDataRange(FDataRange);
  } else {
    Top();
    Left();
    Width();
    Height();
    ChartType();
    FDataRange.clear();
  }
}

void TOxExcelChart::ExecuteVerb(int index) {
  if (index != 0) return;
  // Verb 0 takes the current selection's relative address as the data range.
  SetDataRange(relativeAddress(SelectedRange().Get()));
}

void TOxExcelChart::Activate() {
  // Activation goes to the ChartObject holder, not the Chart.
  if (Live()) DispCall(chartObject().Get(), DISPID_Activate);
}
