/*
 * Implements the workbook object: an ordered list of worksheets, a name table kept in step with
 * it, the index of the active sheet, and Close, Save, SaveAs and Activate. Close, Save and SaveAs
 * first fire their Before event, which a handler may cancel. A Sheets collection, made on each
 * request, serves Count, Item and Add over the same list. AddSheet, AddLoadedSheet, RenameSheet
 * and DeleteSheet update FSheets and FNames together. After Detach the workbook has no
 * application, and CheckAlive refuses later calls.
 */
#include "platform/com/XlWorkbook.h"

#include <unistd.h>

#include "platform/com/XlApplication.h"
#include "platform/com/XlHyperlink.h"

namespace {

// The workbook's sheets as a collection.
TComPtr<IDispatch> sheetsOf(TComPtr<TXlWorkbook> book) {
  class TXlSheets final : public TXlObject<Sheets> {
  public:
    // The collection holds a counted reference to the book, and each call first checks that the
    // book is still open.
    explicit TXlSheets(TComPtr<TXlWorkbook> book) : TXlObject(XlNames(), IID_Sheets), FBook(std::move(book)) {
      Property(DISPID_Count, [this](const TInvokeArgs&) { FBook->CheckAlive(); return OleVariant(int(FBook->SheetList().size())); });
      Property(DISPID_Item, [this](const TInvokeArgs& a) {
        FBook->CheckAlive();
        const OleVariant& index = a.Required(0);
        if (index.IsText()) {
          // A text index is a sheet name, looked up through the name table. Any other index goes
          // to XlItemAt over the list.
          if (TXlWorksheet* s = FBook->SheetNamed(index.AsWide())) return OleVariant(s->AsDispatch());
          XlServerError("Subscript out of range");
        }
        return XlItemAt(FBook->SheetList(), index);
      });
      Method(DISPID_Add, [this](const TInvokeArgs& a) {
        FBook->CheckAlive();
        auto& list = FBook->SheetList();
        auto positionOf = [&](const OleVariant& v) {
          TComPtr<IDispatch> d = v.AsDispatch();
          for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->AsDispatch() == d.Get()) return int(i);
          XlServerError("Add method of Sheets class failed");
        };
        int count = a.Has(2) ? a.Arg(2).AsInteger() : 1;
        if (count < 1 || count > 255) XlServerError("Add method of Sheets class failed");
        // Before places the new sheets at that sheet's position and After one place past it. With
        // neither, they go before the active sheet, or first when there is none. Example: with
        // Sheet1 and Sheet2 and Sheet2 active, Add() inserts at position 1, between them.
        int at = a.Has(0) ? positionOf(a.Arg(0)) : a.Has(1) ? positionOf(a.Arg(1)) + 1 : FBook->ActiveSheet() ? positionOf(OleVariant(FBook->ActiveSheet()->AsDispatch())) : 0;
        TComPtr<TXlWorksheet> last;
        // Each sheet goes one place after the previous one, so the count of new sheets keep their
        // creation order. The last one made is returned.
        for (int i = 0; i < count; ++i) last = FBook->AddSheet(at + i);
        return OleVariant(last->AsDispatch());
      });
    }
    HRESULT Get_Count(LCID, int32_t* v) override { return GetCount(v); }
    HRESULT Get_Item(const OleVariant& index, IDispatch** r) override {
      return GetIntf(DISPID_Item, IID_IDispatch, r, {index});
    }
    HRESULT Add(const OleVariant& before, const OleVariant& after, const OleVariant& count, const OleVariant& type,
                LCID, IDispatch** r) override {
      return CallIntf(DISPID_Add, IID_IDispatch, r, {before, after, count, type});
    }

  private:
    TComPtr<TXlWorkbook> FBook;
  };
  return TComPtr<IDispatch>(MakeAuto<TXlSheets>(std::move(book))->AsDispatch());
}

}  // namespace

TXlWorkbook::TXlWorkbook(TXlApplication* app, const WideString& name, int sheets)
    : TXlObject(XlNames(), IID__Workbook), WindowObject(MakeAuto<TXlWindow>(this)), Name(name), FApp(app) {
  for (int i = 0; i < sheets; ++i) AddSheet(i);
  Property(DISPID_Worksheets, [this](const TInvokeArgs&) { CheckAlive(); return OleVariant(sheetsOf(TComPtr<TXlWorkbook>(this))); });
  Property(DISPID_Sheets, [this](const TInvokeArgs&) { CheckAlive(); return OleVariant(sheetsOf(TComPtr<TXlWorkbook>(this))); });
  Property(DISPID_Name, [this](const TInvokeArgs&) { return OleVariant(Name); });
  Property(DISPID_FullName, [this](const TInvokeArgs&) { return OleVariant(FullName.empty() ? Name : FullName); });
  Property(DISPID_ActiveSheet, [this](const TInvokeArgs&) {
    CheckAlive();
    return ActiveSheet() ? OleVariant(ActiveSheet()->AsDispatch()) : OleVariant();
  });
  Property(DISPID_Application, [this](const TInvokeArgs&) { CheckAlive(); return OleVariant(FApp->AsDispatch()); });
  Method(DISPID_Close, [this](const TInvokeArgs& a) {
    CheckAlive();
    // A close the handler cancels writes nothing.
    if (FApp->Fire(DISPID_WorkbookBeforeClose, {AsDispatch(), OleVariant()}, true)) return OleVariant(false);
    if (!FApp) return OleVariant(true);  // a handler closed it already
    // SaveChanges true writes to the given file name, or else to the file last saved. A book that
    // was never saved and is given no name closes unsaved.
    if (a.Has(0) && a.Arg(0).AsBool()) {
      if (a.Has(1)) SaveTo(a.Arg(1).AsAnsi());
      else if (!FullName.empty()) SaveTo(WideToAnsi(FullName));
    }
    FApp->CloseBook(this);
    return OleVariant(true);
  });
  Method(DISPID_Save, [this](const TInvokeArgs&) {
    CheckAlive();
    if (FApp->Fire(DISPID_WorkbookBeforeSave, {AsDispatch(), OleVariant(false), OleVariant()}, true)) return OleVariant(false);
    // A BeforeSave handler may close the book, so the check runs again before writing.
    CheckAlive();
    // A workbook never saved goes to the current folder under its name.
    SaveTo(FullName.empty() ? WideToAnsi(Name) + ".xml" : WideToAnsi(FullName));
    return OleVariant(true);
  });
  Method(DISPID_SaveAs, [this](const TInvokeArgs& a) {
    CheckAlive();
    if (FApp->Fire(DISPID_WorkbookBeforeSave, {AsDispatch(), OleVariant(true), OleVariant()}, true)) return OleVariant(false);
    CheckAlive();
    SaveTo(a.Required(0).AsAnsi());
    return OleVariant(true);
  });
  Method(DISPID_Activate, [this](const TInvokeArgs&) {
    CheckAlive();
    FApp->ActivateBook(this);
    return OleVariant(true);
  });
}

void TXlWorkbook::SaveTo(const AnsiString& fileName) {
  // Each sheet's Links table is rebuilt from its hyperlink objects just before writing. Only links
  // anchored on cells are kept, keyed by the anchor's top-left cell, and a later link on the same
  // cell replaces an earlier one.
  std::vector<const TXlSheetData*> data;
  for (auto& s : FSheets) {
    TXlSheetData& d = s->Data();
    d.Links.clear();
    for (auto& h : s->HyperlinkObjects) {
      auto* link = static_cast<TXlHyperlink*>(h.Get());
      if (!link->ShapeAnchor) d.Links[{link->Anchor.R1, link->Anchor.C1}] = TXlLink{link->Address, link->SubAddress};
    }
    data.push_back(&d);
  }
  SaveSpreadsheetML(fileName, data);
  char full[4096];
  AnsiString path = fileName;
  // A relative name is made absolute with the current folder: book.xml saved from /data gives
  // FullName /data/book.xml and Name book.xml. When getcwd fails, the relative name is kept.
  if (!path.empty() && path[0] != '/' && getcwd(full, sizeof full)) path = AnsiString(full) + "/" + path;
  FullName = AnsiToWide(path);
  // With no '/' in the path, rfind gives npos and npos + 1 wraps to 0, so Name is the whole path.
  Name = AnsiToWide(path.substr(path.rfind('/') + 1));
}

void TXlWorkbook::Detach() {
  // Sheets are detached before the lists clear. With FApp null, CheckAlive fails on every later
  // call.
  for (auto& s : FSheets) s->Detach();
  FSheets.clear();
  FNames.clear();
  WindowObject->Detach();
  FApp = nullptr;
}

void TXlWorkbook::ActivateSheet(TXlWorksheet* sheet) {
  // old and keep hold references so that event handlers cannot free either sheet during the call.
  // A sheet that is not in the list leaves FActive unchanged.
  TComPtr<TXlWorksheet> old(ActiveSheet()), keep(sheet);
  if (old.Get() == sheet) return;
  for (size_t i = 0; i < FSheets.size(); ++i)
    if (FSheets[i].Get() == sheet) FActive = int(i);
  // Switching sheets clears the window's selection.
  WindowObject->Selection = TXlArea{};
  TComPtr<IDispatch> self(AsDispatch());
  if (old) FApp->Fire(DISPID_SheetDeactivate, {old->AsDispatch()});
  // A handler may have closed the workbook or deleted the sheet.
  if (FApp && sheet->Book()) FApp->Fire(DISPID_SheetActivate, {sheet->AsDispatch()});
}

TXlWorksheet* TXlWorkbook::SheetNamed(const WideString& name) const {
  auto it = FNames.find(XlSheetNameKey(name));
  return it == FNames.end() ? nullptr : it->second;
}

void TXlWorkbook::RenameSheet(TXlWorksheet* sheet, const WideString& name) {
  TXlWorksheet* holder = SheetNamed(name);
  // A sheet may be renamed to its own name's key. A name held by another sheet, or one
  // XlValidSheetName refuses, raises the error.
  if (!XlValidSheetName(name) || (holder && holder != sheet))
    XlServerError("Cannot rename a sheet to the same name as another sheet, or to a name that is not valid.");
  FNames.erase(XlSheetNameKey(sheet->Data().Name));
  sheet->Data().Name = name;
  FNames[XlSheetNameKey(name)] = sheet;
}

TComPtr<TXlWorksheet> TXlWorkbook::AddLoadedSheet(TXlSheetData&& data) {
  // Loaded sheets allow names up to XlMaxLoadedSheetName. They fire no events and leave the active
  // index unchanged.
  if (FSheets.size() >= size_t(XlMaxSheets) || !XlValidSheetName(data.Name, XlMaxLoadedSheetName) || SheetNamed(data.Name))
    XlServerError("The sheet '" + WideToAnsi(data.Name) + "' cannot be added to the workbook.");
  auto sheet = MakeAuto<TXlWorksheet>(this, data.Name);
  sheet->Data() = std::move(data);
  FNames[XlSheetNameKey(sheet->Data().Name)] = sheet.Get();
  FSheets.push_back(sheet);
  return sheet;
}

TComPtr<TXlWorksheet> TXlWorkbook::AddSheet(int position) {
  if (FSheets.size() >= size_t(XlMaxSheets)) XlServerError("A workbook holds at most " + IntToStr(XlMaxSheets) + " sheets.");
  WideString name;
  // FNextSheet only grows, and taken names are skipped. So after Sheet2 is made and deleted, the
  // next default name is Sheet3.
  do name = L"Sheet" + std::to_wstring(FNextSheet++); while (SheetNamed(name));
  auto sheet = MakeAuto<TXlWorksheet>(this, name);
  FNames[XlSheetNameKey(name)] = sheet.Get();
  // Positions outside the list are clamped to its ends.
  position = std::clamp(position, 0, int(FSheets.size()));
  FSheets.insert(FSheets.begin() + position, sheet);
  // Only the active book fires WorkbookNewSheet and activates the new sheet with its events.
  // Another book just points FActive at it.
  if (FApp && FApp->ActiveBook() == this) {
    TComPtr<IDispatch> self(AsDispatch());
    FApp->Fire(DISPID_WorkbookNewSheet, {AsDispatch(), OleVariant(sheet->AsDispatch())});
    // A WorkbookNewSheet handler may close the book or delete the sheet, so activation needs both
    // to still be in place.
    if (FApp && sheet->Book()) ActivateSheet(sheet.Get());
  } else {
    FActive = position;
  }
  return sheet;
}

void TXlWorkbook::DeleteSheet(TXlWorksheet* sheet) {
  // The last sheet cannot be deleted.
  if (FSheets.size() <= 1) XlServerError("A workbook must contain at least one visible sheet.");
  TComPtr<TXlWorksheet> keep(sheet);
  bool wasActive = ActiveSheet() == sheet;
  FSheets.erase(std::remove(FSheets.begin(), FSheets.end(), keep), FSheets.end());
  FNames.erase(XlSheetNameKey(sheet->Data().Name));
  sheet->Detach();
  // FActive is clamped into the shorter list. When the deleted sheet was active, SheetActivate
  // reports the sheet now at that index.
  FActive = std::min(FActive, int(FSheets.size()) - 1);
  if (wasActive && FApp) FApp->Fire(DISPID_SheetActivate, {ActiveSheet()->AsDispatch()});
}

TXlWorkbook::~TXlWorkbook() = default;
