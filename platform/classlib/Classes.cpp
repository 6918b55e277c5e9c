/*
 * Implements object copying between persistent objects, the ownership tree of components with
 * their notices and free notifications, and collections that own their items. A component keeps
 * its owned children in FComponents. It keeps the subset that hears notices in FListeners, whose
 * edits FListenerChanges counts, and a two-way FFreeNotifies list that links it to components
 * outside its owner. Destruction marks the subtree, tells free-notification partners, deletes the
 * children from the back and then leaves the owner. A collection owns FItems; items join and leave
 * only through insertItem and removeItem, which raise Notify and Changed, and Changed reaches
 * Update and OnUpdate only when no BeginUpdate is open.
 */
#include "platform/classlib/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace {

// True when the first character is an ASCII letter or underscore and every later one is a letter,
// digit or underscore: "Edit1" and "_x" pass, "1Edit" and "" fail.
bool isIdent(const AnsiString& s) {
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (s.empty() || !alpha(s[0])) return false;
  return std::all_of(s.begin(), s.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

// From the back: lists are emptied from their ends, each erase then costing nothing.
template <class T>
bool eraseOne(std::vector<T*>& v, T* p) {
  // The reverse iterator is turned back with std::next(it).base(), which names the same element.
  // False when p is absent, so callers can tell whether anything changed.
  auto it = std::find(v.rbegin(), v.rend(), p);
  if (it == v.rend()) return false;
  v.erase(std::next(it).base());
  return true;
}

}  // namespace

// ---- TPersistent

void TPersistent::Assign(const TPersistent* source) {
  // The source is asked to copy itself into this object; a null source ends in the "nil"
  // conversion error instead.
  if (source) {
    source->AssignTo(this);
    return;
  }
  throw EConvertError("Cannot assign a %s to a %s", {AnsiString("nil"), ClassName()});
}

// Reached when neither side knows the other, so an Assign with no override on either class always
// ends here; dest is dereferenced and must not be null.
void TPersistent::AssignTo(TPersistent* dest) const {
  throw EConvertError("Cannot assign a %s to a %s", {ClassName(), dest->ClassName()});
}

AnsiString TPersistent::ClassName() const {
  // When demangling fails, the raw name from typeid is returned; std::free of a null pointer does
  // nothing.
  const char* raw = typeid(*this).name();
  int status = 0;
  char* d = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  AnsiString r = (status == 0 && d) ? d : raw;
  std::free(d);
  return r;
}

// ---- TComponent

TComponent::TComponent(TComponent* owner) {
  // Joining through InsertComponent applies the duplicate-name check and sends the owner's
  // opInsert notice.
  if (owner) owner->InsertComponent(this);
}

// Each partner is unlinked before it is told, so the loop shrinks by one per turn whatever
// Notification does. Children are deleted before this one leaves its owner.
TComponent::~TComponent() {
  Destroying();
  while (!FFreeNotifies.empty()) {
    TComponent* c = FFreeNotifies.back();
    unlinkFreeNotification(c);
    c->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const AnsiString& name) {
  if (name == FName) return;
  // An empty name is always allowed and clears the name. The clash check is case-insensitive and
  // skips this component, so renaming "edit1" to "Edit1" finds itself and passes.
  if (!name.empty() && !isIdent(name)) throw EComponentError("''%s'' is not a valid component name", {name});
  if (FOwner && !name.empty()) {
    TComponent* other = FOwner->FindComponent(name);
    if (other && other != this) throw EComponentError("A component named %s already exists", {name});
  }
  FName = name;
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) throw EListError("List index out of bounds (%d)", {index});
  return FComponents[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
  // -1 when there is no owner; otherwise a linear search of the owner's list.
  if (!FOwner) return -1;
  auto& v = FOwner->FComponents;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
  // An empty name never matches, so unnamed components are never found.
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::SetComponentState(TComponentStateFlag f, bool on) {
  if (on) FComponentState |= f;
  else FComponentState &= ~static_cast<TComponentState>(f);
}

void TComponent::SetDesigning(bool value) {
  SetComponentState(csDesigning, value);
  for (TComponent* c : FComponents) c->SetDesigning(value);
}

void TComponent::BeginLoading() {
  SetComponentState(csLoading, true);
  for (TComponent* c : FComponents) c->BeginLoading();
}

void TComponent::EndLoading() {
  // A copy: Loaded may create or free components.
  std::vector<TComponent*> owned = FComponents;
  for (TComponent* c : owned)
    if (std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end()) c->EndLoading();
  if (HasState(csLoading)) Loaded();
}

void TComponent::Loaded() { SetComponentState(csLoading, false); }

void TComponent::insert(TComponent* c) {
  // Both lists are appended at the end, so FListeners keeps the order of FComponents.
  FComponents.push_back(c);
  c->FOwner = this;
  if (c->hearsNotices()) {
    FListeners.push_back(c);
    ++FListenerChanges;
  }
  // A component that owns others hears notices from now on, for them.
  if (FComponents.size() == 1 && !FHearsNotices && FOwner) FOwner->relist();
}

void TComponent::relist() {
  // Rebuilt from FComponents so the order matches; the counter bump tells any running notice that
  // its copy is stale.
  FListeners.clear();
  for (TComponent* c : FComponents)
    if (c->hearsNotices()) FListeners.push_back(c);
  ++FListenerChanges;
}

void TComponent::remove(TComponent* c) {
  eraseOne(FComponents, c);
  // The listener count changes only when c was really listed.
  c->FOwner = nullptr;
  if (eraseOne(FListeners, c)) ++FListenerChanges;
  // The last child has left a component that ignores notices, so the owner relists it to drop it.
  if (FComponents.empty() && !FHearsNotices && FOwner) FOwner->relist();
}

void TComponent::IgnoreNotices() {
  if (!FHearsNotices) return;
  FHearsNotices = false;
  // While it still owns children it stays listed, because it hears notices for them.
  if (FOwner && FComponents.empty() && eraseOne(FOwner->FListeners, this)) ++FOwner->FListenerChanges;
}

void TComponent::InsertComponent(TComponent* component) {
  // A name clash is checked before the component leaves its old owner, so a throw leaves it where
  // it was.
  if (!component || component->FOwner == this) return;
  if (!component->FName.empty() && FindComponent(component->FName))
    throw EComponentError("A component named %s already exists", {component->FName});
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  insert(component);
  if (HasState(csDesigning)) component->SetDesigning(true);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->FOwner != this) return;
  // Listeners are told before the removal, while the component is still owned here.
  Notification(component, opRemove);
  remove(component);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    // Taken from the back so each erase is cheap. The child is detached before delete, so its own
    // destructor finds no owner and does not remove itself a second time.
    TComponent* c = FComponents.back();
    // Siblings hear of a component that asked for free notifications.
    if (c->HasState(csFreeNotification)) RemoveComponent(c);
    else remove(c);
    delete c;
  }
}

void TComponent::Destroying() {
  // Guards against marking the same subtree again when nested destructors call it.
  if (HasState(csDestroying)) return;
  SetComponentState(csDestroying, true);
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  // Siblings are told through their common owner.
  if (!FOwner || component->FOwner != FOwner) {
    // The link is stored on both sides, so whichever component is freed first tells the other.
    // Siblings get only the flag; their owner's opRemove notice reaches them.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
      FFreeNotifies.push_back(component);
    if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this) ==
        component->FFreeNotifies.end())
      component->FFreeNotifies.push_back(this);
  }
  SetComponentState(csFreeNotification, true);
}

void TComponent::unlinkFreeNotification(TComponent* c) {
  // Cleared in both directions so neither side keeps a pointer to the other.
  eraseOne(FFreeNotifies, c);
  eraseOne(c->FFreeNotifies, this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (component) unlinkFreeNotification(component);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  // A removed component's free-notification links are dropped before the notice spreads, so it is
  // not told twice.
  if (operation == opRemove && component) RemoveFreeNotification(component);
  if (FListeners.empty()) return;
  // A copy: a notified component may free others. While the list is unchanged every copied
  // component is still there; once it changes, each is looked for before it is told.
  std::vector<TComponent*> listeners = FListeners;
  uint64_t changes = FListenerChanges;
  // Listeners are told from the last to the first. While the counter is unchanged, the find is
  // skipped.
  for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
    if (changes == FListenerChanges || std::find(FListeners.begin(), FListeners.end(), *it) != FListeners.end())
      (*it)->Notification(component, operation);
}

// ---- TCollectionItem

TCollectionItem::TCollectionItem(TCollection* collection) {
  if (collection) SetCollection(collection);
}

TCollectionItem::~TCollectionItem() {
  if (FCollection) FCollection->removeItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
  // Leaving the old collection comes first; the item then joins the new one at the end (index
  // Count()).
  if (collection == FCollection) return;
  if (FCollection) FCollection->removeItem(this);
  if (collection) collection->insertItem(this, collection->Count());
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  auto& v = FCollection->FItems;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TCollectionItem::SetIndex(int index) {
  int cur = Index();
  // An item outside any collection, or already at the index, does nothing. Out-of-range targets
  // are clamped: with 5 items, SetIndex(9) moves the item to 4.
  if (cur < 0 || index == cur) return;
  auto& v = FCollection->FItems;
  index = std::clamp(index, 0, static_cast<int>(v.size()) - 1);
  v.erase(v.begin() + cur);
  v.insert(v.begin() + index, this);
  Changed(true);
}

AnsiString TCollectionItem::DisplayName() const { return ClassName(); }

void TCollectionItem::Changed(bool allItems) {
  // Nothing is sent inside BeginUpdate; the outermost EndUpdate sends one update for all items.
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(allItems ? nullptr : this);
}

// ---- TCollection

TCollection::TCollection(TItemFactory factory, TPersistent* owner)
    : FItemFactory(std::move(factory)), FOwner(owner) {}

TCollection::~TCollection() {
  // Each item's destructor calls removeItem, which shrinks FItems, so the loop ends; the count of
  // 1 keeps those removals from calling Update.
  FUpdateCount = 1;  // no updates while the items go
  while (!FItems.empty()) delete FItems.back();
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (%d)", {index});
  return FItems[static_cast<std::size_t>(index)];
}

std::unique_ptr<TCollectionItem> TCollection::makeItem() const {
  // Without a factory, plain TCollectionItem objects are made.
  return FItemFactory ? FItemFactory() : std::make_unique<TCollectionItem>();
}

TCollectionItem* TCollection::Add() { return Insert(Count()); }

TCollectionItem* TCollection::Insert(int index) {
  // index == Count() is allowed and appends.
  if (index < 0 || index > Count()) throw EListError("List index out of bounds (%d)", {index});
  auto item = makeItem();
  // Ownership passes to FItems here.
  TCollectionItem* p = item.release();
  insertItem(p, index);
  return p;
}

void TCollection::insertItem(TCollectionItem* item, int index) {
  FItems.insert(FItems.begin() + index, item);
  item->FCollection = this;
  // IDs come from a counter that only rises, so an ID is not reused within one collection and
  // FindItemID finds at most one item.
  item->FID = FNextID++;
  Notify(item, cnAdded);
  Changed();
}

void TCollection::removeItem(TCollectionItem* item) {
  // Notify runs while the item is still in the list.
  Notify(item, cnExtracting);
  eraseOne(FItems, item);
  item->FCollection = nullptr;
  Changed();
}

void TCollection::Delete(int index) {
  // Items throws on a bad index. The item's destructor then removes it, sending cnExtracting after
  // cnDeleting.
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  // The bracket turns one update per deleted item into a single update at the end.
  BeginUpdate();
  while (!FItems.empty()) delete FItems.back();
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* i : FItems)
    if (i->FID == id) return i;
  return nullptr;
}

void TCollection::Assign(const TPersistent* source) {
  // Anything that is not a collection goes through TPersistent::Assign, which gives the source's
  // AssignTo a chance.
  auto* other = dynamic_cast<const TCollection*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // Assigning to itself would clear the items before copying them, so it is skipped.
  if (other == this) return;
  BeginUpdate();
  // EndUpdate also runs on a throw, keeping the update count balanced.
  try {
    Clear();
    for (TCollectionItem* i : other->FItems) Add()->Assign(i);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::EndUpdate() {
  // Surplus EndUpdate calls are ignored; only the call that brings the count to 0 sends Changed.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem* item) {
  // A null item means every item changed.
  if (OnUpdate) OnUpdate(item);
}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}
