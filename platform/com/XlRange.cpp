/*
 * Serves the worksheet Range object: a block of cells on one sheet, read and written through
 * dispatch properties and methods that the constructor registers by DISPID. Free functions turn a
 * Range argument (a Range object, or A1 text that may name the sheet) into a TXlArea, and apply a
 * style change across a block. Reads go straight to the sheet's data. Writes check every input
 * first, then change the cells, then fire SheetChange and SheetCalculate through changed().
 * Several members first call the sheet's CheckAlive so that a closed sheet refuses them.
 */
#include "platform/com/XlRange.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "platform/com/XlApplication.h"
#include "platform/com/XlFileNames.h"
#include "platform/com/XlStyleView.h"

// Each touched style index is replaced by the interned copy of its style after f edits it, so
// equal styles share one index. A block that spans whole columns or whole rows changes only the
// cells that exist, plus the column or row styles, so it does not create a cell for every row. Any
// other block is capped at XlMaxCellsMadeByOneWrite cells, and every cell in it is created.
void XlFormatBlock(TXlSheetData& d, const TXlArea& a, const std::function<void(TXlStyle&)>& f) {
  auto change = [&](uint32_t& index) {
    TXlStyle s = d.Styles[index];
    f(s);
    index = d.Styles.Intern(s);
  };
  // Example: A:B is rows 1..XlMaxRows and columns 1..2, so columns is true and rows is false. A
  // block of the whole sheet sets both.
  bool columns = a.R1 == 1 && a.R2 == XlMaxRows, rows = a.C1 == 1 && a.C2 == XlMaxColumns;
  if (!columns && !rows) {
    if (a.CellCount() > XlMaxCellsMadeByOneWrite)
      XlServerError("A block of more than " + IntToStr(int(XlMaxCellsMadeByOneWrite)) +
                  " cells takes a format only as whole rows or columns.");
    for (int r = a.R1; r <= a.R2; ++r)
      for (int c = a.C1; c <= a.C2; ++c) change(d.CellAt(r, c).Style);
    return;
  }
  // Cells is ordered by (row, column), so the walk starts at the first cell of row R1 and stops
  // after row R2. Cells of those rows that lie outside the columns are skipped by Contains.
  for (auto it = d.Cells.lower_bound({a.R1, 0}); it != d.Cells.end() && it->first.first <= a.R2; ++it)
    if (a.Contains(it->first.first, it->first.second)) change(it->second.Style);
  if (columns) {
    // try_emplace with 0 gives an unformatted column the style at index 0, and the change is then
    // applied to that style.
    for (int c = a.C1; c <= a.C2; ++c) change(d.ColumnStyles.try_emplace(c, 0).first->second);
    // A row's own format comes before its columns': it takes the change too.
    if (rows) for (auto& [r, style] : d.RowStyles) change(style);
  } else {
    for (int r = a.R1; r <= a.R2; ++r) change(d.RowStyles.try_emplace(r, 0).first->second);
  }
}

TComPtr<IDispatch> XlMakeRange(TXlWorksheet* sheet, const TXlArea& a) {
  return TComPtr<IDispatch>(MakeAuto<TXlRange>(TComPtr<TXlWorksheet>(sheet), a).Get());
}

// An object argument must be a Range on this same sheet, and a text argument is an A1 reference.
// Any other argument, a Range of another sheet, or text that does not parse raises the same error
// text.
TXlArea XlAreaOf(const OleVariant& v, TXlWorksheet* sheet) {
  if (v.IsInterface()) {
    TComPtr<IDispatch> d = v.AsDispatch();
    TComPtr<IDispatch> r = d.Query<IDispatch>(IID_Range);
    auto* range = r ? static_cast<TXlRange*>(static_cast<Range*>(r.Get())) : nullptr;
    if (!range || range->Sheet() != sheet) XlServerError("Method 'Range' of object '_Worksheet' failed");
    return range->Area();
  }
  TXlArea a;
  if (!v.IsText()) XlServerError("Method 'Range' of object '_Worksheet' failed");
  // "Sheet1!A1" and "'My sheet'!A1" name the sheet, which must be this one.
  WideString text = v.AsWide();
  size_t bang = text.rfind(L'!');
  if (bang != WideString::npos) {
    WideString name = text.substr(0, bang);
    // A quoted name loses its outer quotes, and each doubled quote becomes one: 'It''s'!B2 names
    // the sheet It's.
    if (name.size() >= 2 && name.front() == L'\'' && name.back() == L'\'') {
      name = name.substr(1, name.size() - 2);
      // The search resumes at i + 1 after one quote is erased, so the quote that stays is passed
      // over and four quotes in a row become two.
      for (size_t i = name.find(L"''"); i != WideString::npos; i = name.find(L"''", i + 1)) name.erase(i, 1);
    }
    // Names are compared through XlSheetNameKey, the key the workbook's name table also uses.
    if (XlSheetNameKey(name) != XlSheetNameKey(sheet->Data().Name)) XlServerError("Method 'Range' of object '_Worksheet' failed");
    text.erase(0, bang + 1);
  }
  if (!XlParseArea(WideToAnsi(text), a)) XlServerError("Method 'Range' of object '_Worksheet' failed");
  return a;
}

TXlArea XlAreaOf(const TInvokeArgs& args, TXlWorksheet* sheet) {
  // A second argument, as in Range(cell1, cell2), gives the XlUnite of both areas.
  TXlArea a = XlAreaOf(args.Required(0), sheet);
  if (args.Has(1)) a = XlUnite(a, XlAreaOf(args.Arg(1), sheet));
  return a;
}

TXlRange::TXlRange(TComPtr<TXlWorksheet> sheet, TXlArea area)
    : TXlObject(XlNames(), IID_Range), FSheet(std::move(sheet)), FArea(area) {
  auto alive = [this] { FSheet->CheckAlive(); };
  Property(DISPID_Address, [this, alive](const TInvokeArgs& a) {
    alive();
    bool rowAbs = a.Has(0) ? a.Arg(0).AsBool() : true;
    bool colAbs = a.Has(1) ? a.Arg(1).AsBool() : true;
    if (a.Has(2) && a.Arg(2).AsInteger() != xlA1) XlServerError("Only the A1 reference style is served.");
    AnsiString s = XlCellAddress(FArea.R1, FArea.C1, rowAbs, colAbs);
    // A single-cell block gives one address. A larger block adds ':' and its bottom-right corner.
    if (FArea.CellCount() > 1) s += ":" + XlCellAddress(FArea.R2, FArea.C2, rowAbs, colAbs);
    return OleVariant(s);
  });
  Property(DISPID_Text, [this, alive](const TInvokeArgs&) { alive(); return text(); });
  Property(
      DISPID_Value, [this, alive](const TInvokeArgs&) { alive(); return value(); },
      [this, alive](const TInvokeArgs& a) {
        alive();
        setValue(a.PutValue.Deref());
        return OleVariant();
      });
  Property(DISPID_Offset, [this](const TInvokeArgs& a) {
    // The offsets are long long, so the sums reach sub without int overflow. Both corners shift by
    // the same amount.
    long long dr = a.Has(0) ? a.Arg(0).AsInteger() : 0, dc = a.Has(1) ? a.Arg(1).AsInteger() : 0;
    return sub(FArea.R1 + dr, FArea.C1 + dc, FArea.R2 + dr, FArea.C2 + dc);
  });
  Property(DISPID_Resize, [this](const TInvokeArgs& a) {
    // An omitted size keeps the block's own, and the top-left corner stays fixed. Example: B2:C3
    // resized to (1, 3) gives B2:D2.
    long long rows = a.Has(0) ? a.Arg(0).AsInteger() : FArea.Rows(), cols = a.Has(1) ? a.Arg(1).AsInteger() : FArea.Columns();
    if (rows < 1 || cols < 1) XlServerError("Application-defined or object-defined error");
    return sub(FArea.R1, FArea.C1, FArea.R1 + rows - 1, FArea.C1 + cols - 1);
  });
  Property(DISPID_Item, [this](const TInvokeArgs& a) {
    // Indexes are 1-based from the top-left corner and may leave the block: on B2:D4, Item(2, 3)
    // is D3 and Item(0, 1) is B1.
    long long r = a.Required(0).AsInteger(), c = a.Has(1) ? a.Arg(1).AsInteger() : 1;
    return sub(FArea.R1 + r - 1, FArea.C1 + c - 1, FArea.R1 + r - 1, FArea.C1 + c - 1);
  });
  Property(DISPID_Range, [this](const TInvokeArgs& a) {
    // The argument is read as an area relative to this block's top-left corner: on B2:D4,
    // Range("A1") is B2 and Range("B2") is C3.
    TXlArea rel = XlAreaOf(a, FSheet.Get());
    return sub(FArea.R1 + rel.R1 - 1LL, FArea.C1 + rel.C1 - 1LL, FArea.R1 + rel.R2 - 1LL, FArea.C1 + rel.C2 - 1LL);
  });
  Property(DISPID_EntireRow, [this](const TInvokeArgs&) { return sub(FArea.R1, 1, FArea.R2, XlMaxColumns); });
  Property(DISPID_EntireColumn, [this](const TInvokeArgs&) { return sub(1, FArea.C1, XlMaxRows, FArea.C2); });
  Property(DISPID_Row, [this](const TInvokeArgs&) { return OleVariant(FArea.R1); });
  Property(DISPID_Column, [this](const TInvokeArgs&) { return OleVariant(FArea.C1); });
  // The count is returned as a double, which holds values beyond a 32-bit integer.
  Property(DISPID_Count, [this](const TInvokeArgs&) { return OleVariant(double(FArea.CellCount())); });
  Property(DISPID_Worksheet, [this](const TInvokeArgs&) { return OleVariant(FSheet->AsDispatch()); });
  Property(DISPID_Parent, [this](const TInvokeArgs&) { return OleVariant(FSheet->AsDispatch()); });
  Property(
      DISPID_OutlineLevel,
      [this, alive](const TInvokeArgs&) {
        alive();
        auto& levels = FSheet->Data().RowLevels;
        // Only the top row's level is read. A row with no entry in RowLevels is level 1.
        auto it = levels.find(FArea.R1);
        return OleVariant(it == levels.end() ? 1 : it->second);
      },
      [this, alive](const TInvokeArgs& a) {
        alive();
        int level = a.PutValue.AsInteger();
        if (level < 1 || level > 8) XlServerError("Unable to set the OutlineLevel property of the Range class");
        auto& levels = FSheet->Data().RowLevels;
        for (int r = FArea.R1; r <= FArea.R2; ++r) {
          // Level 1 is stored as no entry, so the map holds only rows above level 1.
          if (level == 1) levels.erase(r); else levels[r] = level;
        }
        return OleVariant();
      });
  Method(DISPID_AutoFit, [this, alive](const TInvokeArgs&) {
    alive();
    // A column fits its longest text; an empty one keeps the standard width.
    std::map<int, size_t> longest;
    forEachCell([&](int, int c, TXlCell& cell) {
      // longest[c] starts at 0 the first time a column is seen, so it ends as the longest text
      // length in that column.
      longest[c] = std::max(longest[c], XlCellText(cell.Value).size());
    });
    for (int c = FArea.C1; c <= FArea.C2; ++c) {
      auto it = longest.find(c);
      if (it == longest.end() || it->second == 0) FSheet->Data().ColumnWidths.erase(c);
      else FSheet->Data().ColumnWidths[c] = std::min<double>(255, double(it->second) + 1);
    }
    return OleVariant(true);
  });
  Method(DISPID_ClearContents, [this, alive](const TInvokeArgs&) {
    alive();
    // Formulas are cleared too. The change events fire even when no cell held anything.
    forEachCell([](int, int, TXlCell& c) {
      c.Value = OleVariant();
      c.Formula.clear();
    });
    changed();
    return OleVariant(true);
  });
  Method(DISPID_Select, [this, alive](const TInvokeArgs&) {
    alive();
    TXlWorkbook* book = FSheet->Book();
    // Only the active sheet can take the selection. The window's Selection takes the area, and
    // SheetSelectionChange reports the sheet and this range.
    if (book->ActiveSheet() != FSheet.Get()) XlServerError("Select method of Range class failed");
    book->WindowObject->Selection = FArea;
    book->App()->Fire(DISPID_SheetSelectionChange, {FSheet->AsDispatch(), OleVariant(AsDispatch())});
    return OleVariant(true);
  });
  Property(DISPID_Font, [this](const TInvokeArgs&) { return OleVariant(XlMakeFont(FSheet, FArea)); });
  Property(DISPID_Interior, [this](const TInvokeArgs&) { return OleVariant(XlMakeInterior(FSheet, FArea)); });
  Property(DISPID_Borders, [this](const TInvokeArgs& a) {
    TComPtr<IDispatch> all = XlMakeBorder(FSheet, FArea, 0);
    // With an index argument, the border of that index is returned. Without one, the border object
    // made with index 0 is returned.
    return a.Has(0) ? OleVariant(XlMakeBorder(FSheet, FArea, a.Arg(0).AsInteger())) : OleVariant(all);
  });
  // Each converter below turns a put value into the matching TXlStyle field for styleField. A
  // value outside its range raises that property's error instead.
  auto toBool = [](const OleVariant& v) { return v.AsBool(); };
  styleField(DISPID_IndentLevel, &TXlStyle::IndentLevel, [](const OleVariant& v) {
    int i = v.AsInteger();
    if (i < 0 || i > 15) XlServerError("Unable to set the IndentLevel property of the Range class");
    return i;
  });
  styleField(DISPID_Orientation, &TXlStyle::Orientation, [](const OleVariant& v) {
    int o = v.AsInteger();
    // Besides the four listed constants, any whole number from -90 to 90 is accepted.
    bool named = o == -4170 || o == -4128 || o == -4171 || o == -4166;
    if (!named && (o < -90 || o > 90)) XlServerError("Unable to set the Orientation property of the Range class");
    return o;
  });
  styleField(DISPID_ShrinkToFit, &TXlStyle::ShrinkToFit, toBool);
  // Only the alignments a file can name.
  styleField(DISPID_HorizontalAlignment, &TXlStyle::HorizontalAlignment, [](const OleVariant& v) {
    int a = v.AsInteger();
    // XlNameOf looks the value up in the names table, and a value with no name there is refused.
    if (!XlNameOf(XlHorizontalNames, a)) XlServerError("Unable to set the HorizontalAlignment property of the Range class");
    return a;
  });
  styleField(DISPID_VerticalAlignment, &TXlStyle::VerticalAlignment, [](const OleVariant& v) {
    int a = v.AsInteger();
    if (!XlNameOf(XlVerticalNames, a)) XlServerError("Unable to set the VerticalAlignment property of the Range class");
    return a;
  });
  styleField(DISPID_WrapText, &TXlStyle::WrapText, toBool);
  Property(
      DISPID_ColumnWidth,
      [this](const TInvokeArgs&) {
        auto& w = FSheet->Data().ColumnWidths;
        auto it = w.find(FArea.C1);
        // Reads the block's first column. A column with no set width reports 8.43.
        return OleVariant(it == w.end() ? 8.43 : it->second);
      },
      [this](const TInvokeArgs& a) {
        double v = a.PutValue.AsDouble();
        // The test is written as !(in range) so that a NaN is refused too. Every column of the
        // block gets the same width.
        if (!(v >= 0 && v <= 255)) XlServerError("Unable to set the ColumnWidth property of the Range class");
        for (int c = FArea.C1; c <= FArea.C2; ++c) FSheet->Data().ColumnWidths[c] = v;
        return OleVariant();
      });
  Property(
      DISPID_RowHeight,
      [this](const TInvokeArgs&) {
        auto& h = FSheet->Data().RowHeights;
        auto it = h.find(FArea.R1);
        // Reads the block's top row. A row with no set height reports 12.75.
        return OleVariant(it == h.end() ? 12.75 : it->second);
      },
      [this](const TInvokeArgs& a) {
        double v = a.PutValue.AsDouble();
        // Heights from 0 to 409 are accepted, and a NaN is refused by the negated test. Every row
        // of the block gets the same height.
        if (!(v >= 0 && v <= 409)) XlServerError("Unable to set the RowHeight property of the Range class");
        for (int r = FArea.R1; r <= FArea.R2; ++r) FSheet->Data().RowHeights[r] = v;
        return OleVariant();
      });
}

OleVariant TXlRange::text() {
  auto& cells = FSheet->Data().Cells;
  // A single cell gives its text, or an empty text when the cell does not exist. A larger block
  // gives the one text all its cells share, or Null.
  if (FArea.CellCount() == 1) {
    auto it = cells.find({FArea.R1, FArea.C1});
    return OleVariant(it == cells.end() ? WideString() : XlCellText(it->second.Value));
  }
  // Cells that differ have no one text.
  long long seen = 0;
  std::optional<WideString> common;
  bool same = true;
  forEachCell([&](int, int, TXlCell& c) {
    WideString t = XlCellText(c.Value);
    ++seen;
    if (!common) common = t; else if (*common != t) same = false;
  });
  // When forEachCell visited fewer cells than the block holds, the rest read as empty text. So a
  // shared non-empty text fails: A1 "x" with A2 absent gives Null, while an empty A1 with A2
  // absent gives an empty text.
  if (seen < FArea.CellCount()) {
    if (common && !common->empty()) same = false;
    common = WideString();
  }
  return same ? OleVariant(*common) : OleVariant::Null();
}

OleVariant TXlRange::value() {
  auto& cells = FSheet->Data().Cells;
  auto at = [&](int r, int c) {
    auto it = cells.find({r, c});
    return it == cells.end() ? OleVariant() : it->second.Value;
  };
  // A missing cell reads as an empty variant. Beyond one cell, only a single-row block is read, as
  // an array of its values from left to right.
  if (FArea.CellCount() == 1) return at(FArea.R1, FArea.C1);
  if (FArea.Rows() != 1 || FArea.Columns() > XlMaxColumns) XlServerError("Only one-row blocks give their values.");
  std::vector<OleVariant> row;
  for (int c = FArea.C1; c <= FArea.C2; ++c) row.push_back(at(FArea.R1, c));
  return OleVariant::Array(std::move(row), 1);
}

namespace {

// Only what a cell can hold, and a file keep: the whole block is checked before any cell changes.
void checkCellValue(const OleVariant& v, const char* what) {
  // Error values pass only when XlErrorText and XlErrorCode map them back to the same code, and
  // dates must fall in [XlFirstDay, XlLastDay).
  if (v.IsInterface() || v.IsArray()) XlServerError(AnsiString(what) + " is not a cell value.");
  if (v.IsNumber() && !std::isfinite(v.AsDouble())) XlServerError("A number that is not finite is not a cell value.");
  // Times of day and durations are date values too, counted from day 0.
  if (v.VType() == VT_DATE && !(v.AsDouble() >= XlFirstDay && v.AsDouble() < XlLastDay))
    XlServerError("Dates run from 1 January 100 to 31 December 9999.");
  if (v.VType() == VT_ERROR && XlErrorCode(XlErrorText(v.ErrorCode())) != v.ErrorCode())
    XlServerError("Only the cell error values are cell values.");
}

}  // namespace

void TXlRange::setValue(const OleVariant& v) {
  // The block size and every element are checked before any cell is written, so a bad element
  // leaves the sheet unchanged.
  if (v.IsArray()) {
    const auto& items = v.Elements();
    tooLargeForValues();
    for (auto& item : items) checkCellValue(item.Deref(), "An array element");
    for (int r = FArea.R1; r <= FArea.R2; ++r)
      for (int c = FArea.C1; c <= FArea.C2; ++c) {
        // Only the column picks the element, so each row gets the same elements. Writing {1, 2} to
        // A1:C2 puts 1 and 2 in columns A and B of both rows, and an error value in column C.
        size_t i = size_t(c - FArea.C1);
        TXlCell& cell = FSheet->Data().CellAt(r, c);
        cell.Value = i < items.size() ? items[i].Deref() : OleVariant::Error(static_cast<HRESULT>(0x800A07FA));
        cell.Formula.clear();
      }
  } else {
    checkCellValue(v, "An object");
    // Null is written as empty. Emptying needs no new cells, so it skips the size cap that filling
    // the block has.
    OleVariant value = v.IsNull() ? OleVariant() : v;
    if (value.IsEmpty()) {
      forEachCell([](int, int, TXlCell& c) {  // emptying makes no cells
        c.Value = OleVariant();
        c.Formula.clear();
      });
    } else {
      tooLargeForValues();
      for (int r = FArea.R1; r <= FArea.R2; ++r)
        for (int c = FArea.C1; c <= FArea.C2; ++c) {
          TXlCell& cell = FSheet->Data().CellAt(r, c);
          cell.Value = value;
          cell.Formula.clear();  // a value written over a formula replaces it
        }
    }
  }
  // The change events fire once for the whole block, after every cell is written.
  changed();
}

void TXlRange::tooLargeForValues() const {
  if (FArea.CellCount() > XlMaxCellsMadeByOneWrite)
    XlServerError("A block of more than " + IntToStr(int(XlMaxCellsMadeByOneWrite)) + " cells cannot take a value at once.");
}

void TXlRange::changed() {
  // app holds a reference to the application across the handlers that Fire runs.
  TComPtr<IDispatch> app(FSheet->Book()->App()->AsDispatch());
  FSheet->Book()->App()->Fire(DISPID_SheetChange, {FSheet->AsDispatch(), OleVariant(AsDispatch())});
  // A handler may have closed the workbook.
  if (FSheet->Book()) FSheet->Book()->App()->Fire(DISPID_SheetCalculate, {FSheet->AsDispatch()});
}
