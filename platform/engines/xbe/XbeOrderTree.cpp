/*
 * Keeps one order's entries in a treap stored in FNodes, where nodes link by index and -1 means
 * none. Nodes are sorted by key, then by record number, and a parent's Prio is always above its
 * children's. Each node caches its subtree's size and its counted and live counted totals. update
 * rebuilds these from the children and must run bottom up on every node whose links or First flag
 * change. Build sorts the entries and makes a balanced tree in one go, while Insert and Erase go
 * through the recursive insert, erase and merge. FNodeOf maps record numbers to nodes and is
 * refilled lazily after Build, and freed slots wait in FFree for reuse.
 */
#include "platform/engines/xbe/XbeOrderTree.h"

#include <algorithm>

#include "platform/engines/xbe/XbeExpr.h"

namespace xbe {

int CompareKeys(const TKey& a, const TKey& b) {
  // When either side is numeric, both compare by Num, so a text key met against a numeric one is
  // compared by its Num.
  if (a.Numeric || b.Numeric) return a.Num < b.Num ? -1 : a.Num > b.Num ? 1 : 0;
  return CompareText(a.Str, b.Str);
}

namespace {
// Below this many entries a comparison sort is as quick.
constexpr std::size_t kRadixFrom = 4096;

int CompareEntries(const TKey& a, uint32_t ra, const TKey& b, uint32_t rb) {
  int c = CompareKeys(a, b);
  // Equal keys fall back to the record number, so entries of distinct records never compare equal
  // and each has one place in the order.
  return c ? c : (ra < rb ? -1 : ra > rb ? 1 : 0);
}
}  // namespace

// A xorshift step on the 64-bit seed. Its nonzero start keeps it nonzero, and the high half is
// returned as a priority.
uint32_t TOrderTree::nextPrio() {
  FSeed ^= FSeed << 13;
  FSeed ^= FSeed >> 7;
  FSeed ^= FSeed << 17;
  return static_cast<uint32_t>(FSeed >> 32);
}

void TOrderTree::Clear() {
  FNodes.clear();
  FFree.clear();
  FNodeOf.clear();
  FNodeOfMade = true;
  FRoot = -1;
}

int32_t TOrderTree::nodeOf(uint32_t recNo) {
  // After Build the map is stale, so one walk over the whole tree refills it before answering.
  if (!FNodeOfMade) {
    FNodeOfMade = true;
    FNodeOf.clear();
    std::vector<int32_t> stack;
    if (FRoot >= 0) stack.push_back(FRoot);
    while (!stack.empty()) {
      int32_t t = stack.back();
      stack.pop_back();
      const TNode& n = FNodes[std::size_t(t)];
      setNodeOf(n.E.RecNo, t);
      if (n.L >= 0) stack.push_back(n.L);
      if (n.R >= 0) stack.push_back(n.R);
    }
  }
  // Records past the map's end have no entry.
  return recNo < FNodeOf.size() ? FNodeOf[recNo] : -1;
}

void TOrderTree::setNodeOf(uint32_t recNo, int32_t node) {
  if (recNo >= FNodeOf.size()) {
    // Clearing a record past the end needs no growth, since those slots already read -1.
    if (node < 0) return;
    // Grows by at least half again, so rising record numbers resize only now and then; new slots
    // read -1.
    FNodeOf.resize(std::max<std::size_t>(std::size_t(recNo) + 1, FNodeOf.size() + FNodeOf.size() / 2), -1);
  }
  FNodeOf[recNo] = node;
}

void TOrderTree::update(int32_t t) {
  TNode& n = FNodes[std::size_t(t)];
  // First stays true outside a unique order, so there every entry counts.
  bool counts = n.First;
  n.Size = uint32_t(1 + size(n.L) + size(n.R));
  n.NAll = uint32_t((counts ? 1 : 0) + counted(n.L, false) + counted(n.R, false));
  n.NLive = uint32_t((counts && !n.E.Deleted ? 1 : 0) + counted(n.L, true) + counted(n.R, true));
}

bool TOrderTree::less(const TEntry& a, const TKey& key, uint32_t recNo) const {
  return CompareEntries(a.Key, a.RecNo, key, recNo) < 0;
}

void TOrderTree::Build(std::vector<TEntry> entries) {
  Clear();
  // Sorted by the first eight bytes of a text key, blank padded as compared; the whole key and
  // the record number only where those tie.
  struct TItem {
    uint64_t Prefix;
    uint32_t At;
  };
  // Prefixes are used only when every key is text. With any numeric key all prefixes stay 0 and
  // byEntry alone decides.
  bool texts = std::none_of(entries.begin(), entries.end(), [](const TEntry& e) { return e.Key.Numeric; });
  std::vector<TItem> items(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    uint64_t p = 0;
    if (texts) {
      const std::string& k = entries[i].Key.Str;
      // The first byte lands highest, so comparing prefixes as integers follows the bytes in
      // order: "AB" packs to 0x4142202020202020.
      for (std::size_t b = 0; b < 8; ++b) p = (p << 8) | (b < k.size() ? static_cast<unsigned char>(k[b]) : uint8_t(' '));
    }
    items[i] = {p, uint32_t(i)};
  }
  auto byEntry = [&](const TItem& a, const TItem& b) {
    if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
    const TEntry& x = entries[a.At];
    const TEntry& y = entries[b.At];
    return CompareEntries(x.Key, x.RecNo, y.Key, y.RecNo) < 0;
  };
  if (!texts || items.size() < kRadixFrom) {
    std::sort(items.begin(), items.end(), byEntry);
  } else {
    // Many text keys: by prefix a byte at a time, the bytes every key shares passed over; then
    // each run of one prefix by whole key and record number.
    std::vector<TItem> spare(items.size());
    std::vector<uint32_t> counts(8 * 256, 0);
    for (const TItem& it : items)
      for (int b = 0; b < 8; ++b) ++counts[std::size_t(b * 256 + ((it.Prefix >> (8 * b)) & 0xFF))];
    for (int b = 0; b < 8; ++b) {
      uint32_t* c = counts.data() + b * 256;
      // If items[0]'s value here covers every item, all share this byte and the pass would move
      // nothing.
      if (c[(items[0].Prefix >> (8 * b)) & 0xFF] == items.size()) continue;
      uint32_t at = 0;
      // Counts become start offsets: counts 3, 0, 2 turn into 0, 3, 3.
      for (int v = 0; v < 256; ++v) {
        uint32_t n = c[v];
        c[v] = at;
        at += n;
      }
      // A stable scatter. Passes from the lowest byte up leave the items ordered by the whole
      // prefix.
      for (const TItem& it : items) spare[c[(it.Prefix >> (8 * b)) & 0xFF]++] = it;
      items.swap(spare);
    }
    for (std::size_t i = 0; i < items.size();) {
      std::size_t j = i + 1;
      while (j < items.size() && items[j].Prefix == items[i].Prefix) ++j;
      // Only runs of equal prefix need the full key and record number.
      if (j - i > 1) std::sort(items.begin() + std::ptrdiff_t(i), items.begin() + std::ptrdiff_t(j), byEntry);
      i = j;
    }
  }
  FNodes.resize(entries.size());
  std::vector<int32_t> order(entries.size());
  // The record map is refilled on first use rather than here.
  FNodeOfMade = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FNodes[i].E = std::move(entries[items[i].At]);
    // In a unique order, only an entry whose key differs from the one before it counts.
    FNodes[i].First = !FUnique || i == 0 || CompareKeys(FNodes[i - 1].E.Key, FNodes[i].E.Key) != 0;
    order[i] = int32_t(i);
  }
  FRoot = build(order, 0, order.size(), 0);
}

// A balanced tree whose priorities fall with depth, so later inserts keep the heap order.
int32_t TOrderTree::build(std::vector<int32_t>& order, std::size_t lo, std::size_t hi, int depth) {
  if (lo >= hi) return -1;
  std::size_t mid = lo + (hi - lo) / 2;
  int32_t t = order[mid];
  // The top six bits hold 31 minus depth and the low 26 are random, so a parent always outranks
  // its children. For example, depth 0 starts at 31<<26, above depth 1's largest value of
  // (30<<26)+0x3FFFFFF. Inserted nodes take full 32-bit priorities and may rise above built ones.
  FNodes[std::size_t(t)].Prio = (uint32_t(std::max(0, 31 - depth)) << 26) | (nextPrio() & 0x3FFFFFF);
  int32_t l = build(order, lo, mid, depth + 1);
  int32_t r = build(order, mid + 1, hi, depth + 1);
  FNodes[std::size_t(t)].L = l;
  FNodes[std::size_t(t)].R = r;
  update(t);
  return t;
}

int32_t TOrderTree::insert(int32_t t, int32_t n) {
  if (t < 0) return n;
  TNode& nn = FNodes[std::size_t(n)];
  if (less(nn.E, FNodes[std::size_t(t)].E.Key, FNodes[std::size_t(t)].E.RecNo)) {
    int32_t l = insert(FNodes[std::size_t(t)].L, n);
    FNodes[std::size_t(t)].L = l;
    // A child with the higher priority rotates up. t is updated before l because t is now l's
    // child.
    if (FNodes[std::size_t(l)].Prio > FNodes[std::size_t(t)].Prio) {
      FNodes[std::size_t(t)].L = FNodes[std::size_t(l)].R;
      update(t);
      FNodes[std::size_t(l)].R = t;
      update(l);
      return l;
    }
  } else {
    int32_t r = insert(FNodes[std::size_t(t)].R, n);
    FNodes[std::size_t(t)].R = r;
    if (FNodes[std::size_t(r)].Prio > FNodes[std::size_t(t)].Prio) {
      FNodes[std::size_t(t)].R = FNodes[std::size_t(r)].L;
      update(t);
      FNodes[std::size_t(r)].L = t;
      update(r);
      return r;
    }
  }
  update(t);
  return t;
}

void TOrderTree::Insert(TEntry entry) {
  // This also refills a pending record map, so the setNodeOf below writes into a current one.
  EraseRecord(entry.RecNo);
  int32_t n;
  if (!FFree.empty()) {
    n = FFree.back();
    FFree.pop_back();
    FNodes[std::size_t(n)] = TNode{};
  } else {
    n = int32_t(FNodes.size());
    FNodes.emplace_back();
  }
  TNode& node = FNodes[std::size_t(n)];
  node.Prio = nextPrio();
  // The rank is taken before inserting, so At(rank) is the entry that will follow the new one.
  std::size_t rank = RankOf(entry.Key, entry.RecNo);
  bool samePrev = FUnique && rank > 0 && CompareKeys(At(rank - 1).Key, entry.Key) == 0;
  bool sameNext = FUnique && rank < Size() && CompareKeys(At(rank).Key, entry.Key) == 0;
  setNodeOf(entry.RecNo, n);
  node.E = std::move(entry);
  node.First = !samePrev;
  update(n);
  FRoot = insert(FRoot, n);
  // The new entry takes over as first of its key, so the former first entry, now at rank+1, stops
  // counting.
  if (FUnique && !samePrev && sameNext) setFirst(rank + 1, false);
}

// Joins two treaps where every entry of a precedes every entry of b. The root with the higher
// priority stays on top.
int32_t TOrderTree::merge(int32_t a, int32_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  if (FNodes[std::size_t(a)].Prio > FNodes[std::size_t(b)].Prio) {
    int32_t r = merge(FNodes[std::size_t(a)].R, b);
    FNodes[std::size_t(a)].R = r;
    update(a);
    return a;
  }
  int32_t l = merge(a, FNodes[std::size_t(b)].L);
  FNodes[std::size_t(b)].L = l;
  update(b);
  return b;
}

int32_t TOrderTree::erase(int32_t t, const TKey& key, uint32_t recNo, bool& found) {
  if (t < 0) return -1;
  TNode& n = FNodes[std::size_t(t)];
  int c = CompareEntries(key, recNo, n.E.Key, n.E.RecNo);
  if (c == 0) {
    found = true;
    int32_t rest = merge(n.L, n.R);
    // Only a made map is touched, since a pending one is rebuilt from the tree anyway.
    if (FNodeOfMade && recNo < FNodeOf.size() && FNodeOf[recNo] == t) FNodeOf[recNo] = -1;
    FFree.push_back(t);
    // Clearing the entry releases its key while the slot waits in FFree.
    FNodes[std::size_t(t)].E = TEntry{};
    return rest;
  }
  if (c < 0) {
    int32_t l = erase(n.L, key, recNo, found);
    FNodes[std::size_t(t)].L = l;
  } else {
    int32_t r = erase(n.R, key, recNo, found);
    FNodes[std::size_t(t)].R = r;
  }
  update(t);
  return t;
}

bool TOrderTree::Erase(const TKey& key, uint32_t recNo) {
  std::size_t rank = RankOf(key, recNo);
  // The entry at this rank must be this record's; otherwise the record has no entry at (key,
  // recNo).
  if (rank >= Size() || At(rank).RecNo != recNo) return false;
  bool wasFirst = FUnique && Counted(rank, false);
  bool found = false;
  // A copy is taken because erase clears the node's entry, yet the key is still compared
  // afterwards.
  TKey stored = At(rank).Key;  // the key it was filed under
  FRoot = erase(FRoot, stored, recNo, found);
  // The next entry of the same key takes the place of the first one.
  if (wasFirst && rank < Size() && CompareKeys(At(rank).Key, stored) == 0) setFirst(rank, true);
  return found;
}

bool TOrderTree::EraseRecord(uint32_t recNo) {
  int32_t n = nodeOf(recNo);
  if (n < 0) return false;
  TKey key = FNodes[std::size_t(n)].E.Key;
  return Erase(key, recNo);
}

// Descends by left subtree sizes; rank must be below Size().
const TOrderTree::TEntry& TOrderTree::At(std::size_t rank) const {
  int32_t t = FRoot;
  for (;;) {
    std::size_t l = size(FNodes[std::size_t(t)].L);
    if (rank < l) {
      t = FNodes[std::size_t(t)].L;
    } else if (rank == l) {
      return FNodes[std::size_t(t)].E;
    } else {
      rank -= l + 1;
      t = FNodes[std::size_t(t)].R;
    }
  }
}

void TOrderTree::setFirst(std::size_t rank, bool first) {
  std::vector<int32_t> path;
  int32_t t = FRoot;
  for (;;) {
    path.push_back(t);
    std::size_t l = size(FNodes[std::size_t(t)].L);
    if (rank < l) {
      t = FNodes[std::size_t(t)].L;
    } else if (rank == l) {
      break;
    } else {
      rank -= l + 1;
      t = FNodes[std::size_t(t)].R;
    }
  }
  FNodes[std::size_t(t)].First = first;
  // Counts are refreshed bottom up along the path, so every ancestor reflects the new flag.
  for (auto it = path.rbegin(); it != path.rend(); ++it) update(*it);
}

std::size_t TOrderTree::RankOf(const TKey& key, uint32_t recNo) const {
  // The entries ordering before (key, recNo) form a prefix, so their count is the rank.
  return PartitionPoint([&](const TEntry& e) { return less(e, key, recNo); });
}

bool TOrderTree::Counted(std::size_t rank, bool live) const {
  const TEntry& e = At(rank);
  if (live && e.Deleted) return false;
  // This is judged from the preceding entry's key, not from the First flag.
  return !FUnique || rank == 0 || CompareKeys(At(rank - 1).Key, e.Key) != 0;
}

std::size_t TOrderTree::CountBefore(std::size_t rank, bool live) const {
  std::size_t n = 0;
  for (int32_t t = FRoot; t >= 0 && rank > 0;) {
    const TNode& node = FNodes[std::size_t(t)];
    std::size_t l = size(node.L);
    // The node at rank l is not before rank, so it and everything to its right are skipped.
    if (rank <= l) {
      t = node.L;
    } else {
      // The left subtree and this node all lie before rank.
      n += counted(node.L, live) + (node.First && !(live && node.E.Deleted) ? 1 : 0);
      rank -= l + 1;
      t = node.R;
    }
  }
  return n;
}

std::size_t TOrderTree::SelectCounted(std::size_t k, bool live) const {
  // For example, with entries A (deleted), B and C and live set, k = 0 skips A and returns rank 1.
  if (k >= CountedTotal(live)) return npos;
  std::size_t rank = 0;
  for (int32_t t = FRoot; t >= 0;) {
    const TNode& node = FNodes[std::size_t(t)];
    std::size_t l = counted(node.L, live);
    if (k < l) {
      t = node.L;
      continue;
    }
    bool self = node.First && !(live && node.E.Deleted);
    // This node is the k-th counted entry when k equals its left subtree's count.
    if (self && k == l) return rank + size(node.L);
    k -= l + (self ? 1 : 0);
    rank += size(node.L) + 1;
    t = node.R;
  }
  return npos;
}

}  // namespace xbe
