/*
 * Keeps a data set's column definitions in a collection, with a case-blind map from name to index.
 * IndexOf trusts the map only while it is marked valid and its hit still names the same
 * definition; otherwise it rebuilds the map. Add keeps the map whole, while renames and collection
 * notices mark it stale.
 */
#include "platform/classlib/FieldDefs.h"

#include "platform/classlib/DataSet.h"

void TFieldDef::Assign(const TPersistent* source) {
  if (auto* d = dynamic_cast<const TFieldDef*>(source)) {
    // Copies every property, the field number included, so the copy answers to the same column.
    FName = d->FName, FDataType = d->FDataType, FSize = d->FSize, FPrecision = d->FPrecision;
    FRequired = d->FRequired, FFieldNo = d->FFieldNo;
    return;
  }
  // Sources of any other class go to the base class's Assign.
  TCollectionItem::Assign(source);
}

void TFieldDef::SetName(const AnsiString& v) {
  FName = v;
  // The new name may clash with or replace an indexed one, so the owning collection's name map
  // must be rebuilt.
  if (auto* defs = dynamic_cast<TFieldDefs*>(Collection())) defs->FIndexValid = false;
}

TFieldDefs::TFieldDefs(TDataSet* owner) : TCollection(ItemClass<TFieldDef>(), owner), FDataSet(owner) {}

TFieldDef* TFieldDefs::Add(const AnsiString& name, TFieldType type, int size, bool required) {
  // IndexOf also brings the map up to date here, so it holds every older name before the emplace
  // below.
  if (IndexOf(name) >= 0) throw EDatabaseError("Duplicate field name '%s'", {name});
  TFieldDef* d = AddFieldDef();
  d->SetName(name);
  d->SetDataType(type);
  d->SetSize(size);
  d->SetRequired(required);
  // Numbers start at 1: the first definition added sees a count of 1.
  d->SetFieldNo(Count());
  // The index held every name but this one, which comes last: it stays whole.
  FIndex.emplace(UpperCase(name), Count() - 1);
  // SetName above marked the map stale; it is whole again after the emplace, so it is marked valid
  // to spare a rebuild.
  FIndexValid = true;
  return d;
}

void TFieldDefs::Notify(TCollectionItem* item, TCollectionNotification action) {
  TCollection::Notify(item, action);
  FIndexValid = false;
}

int TFieldDefs::IndexOf(const AnsiString& name) const {
  // Checked on every hit as well: moving a definition changes indexes without a notice.
  auto find = [&]() -> int {
    auto it = FIndex.find(UpperCase(name));
    if (it == FIndex.end()) return -1;
    return it->second < Count() && SameText(Items(it->second)->Name(), name) ? it->second : -2;
  };
  // -2 means the map is stale or gave a wrong hit: it is rebuilt from every item in order, and
  // emplace keeps the first of a duplicated name.
  int i = FIndexValid ? find() : -2;
  if (i != -2) return i;
  FIndex.clear();
  for (int k = 0; k < Count(); ++k) FIndex.emplace(UpperCase(Items(k)->Name()), k);
  FIndexValid = true;
  return find();
}

TFieldDef* TFieldDefs::Find(const AnsiString& name) const {
  int i = IndexOf(name);
  if (i < 0) throw EDatabaseError("Field '%s' not found", {name});
  return Items(i);
}

void TFieldDefs::Update() {
  if (FDataSet) FDataSet->InitFieldDefs();
}
