// Deflate streams built symbol by symbol, so that a test can put the inflater's output at a chosen
// place when a given run of symbols starts: where no compressor would put it on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace crafted {

using TBytes = std::vector<uint8_t>;

class TBitWriter {
public:
  void Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (FBits == 0) FOut.push_back(0);
      FOut.back() |= static_cast<uint8_t>(((value >> i) & 1) << FBits);
      FBits = (FBits + 1) & 7;
    }
  }
  // Huffman codes go first bit first.
  void PutCode(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Put((code >> i) & 1, 1);
  }
  void Align() { FBits = 0; }
  TBytes& Bytes() { return FOut; }

private:
  TBytes FOut;
  int FBits = 0;
};

// The canonical codes of a set of code lengths.
inline std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
  int count[16] = {};
  for (int l : lengths) ++count[l];
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int l = 1; l < 16; ++l) {
    code = (code + static_cast<uint32_t>(count[l - 1])) << 1;
    next[l] = code;
  }
  std::vector<uint32_t> codes(lengths.size());
  for (std::size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
  return codes;
}

// One dynamic block whose literal/length code gives sixteen symbols four bits each: the literals
// 'a' to 'f' (short enough to pair up in one table entry), the end of block, the lengths 3 to 10
// and 258. Distances 1 and 17 have a bit each. The expected output is kept alongside.
class TCraftedBlock {
public:
  static constexpr int MatchDistance = 17;  // far enough back for the widest copy

  explicit TCraftedBlock(TBitWriter& w) : FW(w) {
    FLitLen.assign(286, 0);
    for (int s : std::initializer_list<int>{'a', 'b', 'c', 'd', 'e', 'f', 256, 257, 258, 259, 260, 261, 262, 263, 264, 285}) FLitLen[s] = 4;
    FDist.assign(9, 0);
    FDist[0] = FDist[8] = 1;
    FLitCodes = CanonicalCodes(FLitLen);
    FDistCodes = CanonicalCodes(FDist);
    FW.Put(0, 1);  // not the last block
    FW.Put(2, 2);
    FW.Put(286 - 257, 5);
    FW.Put(9 - 1, 5);
    FW.Put(19 - 4, 4);
    // Code lengths 0-15 get four bits each, repeat codes none.
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int sym : order) FW.Put(sym < 16 ? 4 : 0, 3);
    std::vector<int> clLen(19, 0);
    for (int i = 0; i < 16; ++i) clLen[i] = 4;
    const std::vector<uint32_t> clCodes = CanonicalCodes(clLen);
    for (int l : FLitLen) FW.PutCode(clCodes[l], 4);
    for (int l : FDist) FW.PutCode(clCodes[l], 4);
  }

  void Literal(uint8_t c) {
    FW.PutCode(FLitCodes[c], 4);
    FOutput.push_back(c);
  }
  // A length from {3..10, 258}.
  void Match(int length, int distance) {
    FW.PutCode(FLitCodes[length == 258 ? 285 : 254 + length], 4);
    if (distance == 1) {
      FW.PutCode(FDistCodes[0], 1);
    } else {
      FW.PutCode(FDistCodes[8], 1);
      FW.Put(static_cast<uint32_t>(distance - MatchDistance), 3);
    }
    if (distance == 1) {
      FOutput.insert(FOutput.end(), static_cast<std::size_t>(length), FOutput.back());
      return;
    }
    for (int i = 0; i < length; ++i) FOutput.push_back(FOutput[FOutput.size() - static_cast<std::size_t>(distance)]);
  }
  // Matches at distance 1 that add exactly n bytes (n = 0 or at least 3): each starts a run of
  // the fast loop of its own.
  void Matches(std::size_t n) {
    while (n > 0) {
      int take = 0;
      for (int len : {258, 10, 9, 8, 7, 6, 5, 4, 3})
        if (static_cast<std::size_t>(len) == n || static_cast<std::size_t>(len) + 3 <= n) {
          take = len;
          break;
        }
      Match(take, 1);
      n -= static_cast<std::size_t>(take);
    }
  }
  void End() { FW.PutCode(FLitCodes[256], 4); }
  const TBytes& Output() const { return FOutput; }

private:
  TBitWriter& FW;
  std::vector<int> FLitLen, FDist;
  std::vector<uint32_t> FLitCodes, FDistCodes;
  TBytes FOutput;
};

struct TCraftedStream {
  TBytes Packed;
  TBytes Data;
};

// Data of total bytes in which the output stands at turnAt when six literals in three pairs and a
// match of 258 bytes begin: the most one run of the inflater's fast loop can store. Empty stored
// blocks follow, so that the input does not run low first, and give the block time to pair
// literals. turnAt must be at least 18.
inline TCraftedStream CraftTurnAt(std::size_t turnAt, std::size_t total) {
  TBitWriter w;
  TCraftedBlock block(w);
  block.Literal('c');
  block.Matches(turnAt - 1);
  for (int i = 0; i < 3; ++i) {
    block.Literal('a');
    block.Literal('b');
  }
  block.Match(258, TCraftedBlock::MatchDistance);
  std::size_t rest = total > turnAt + 264 ? total - turnAt - 264 : 0;
  while (rest > 0 && rest < 3) {
    block.Literal('d');
    --rest;
  }
  block.Matches(rest);
  block.End();
  for (int i = 0; i < 450; ++i) {
    w.Put(i == 449 ? 1 : 0, 1);
    w.Put(0, 2);
    w.Align();
    w.Put(0x0000, 16);
    w.Put(0xFFFF, 16);
  }
  return {w.Bytes(), block.Output()};
}

}  // namespace crafted
