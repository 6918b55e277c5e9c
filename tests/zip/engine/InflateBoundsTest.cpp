#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/rtl/Streams.h"
#include "tests/zip/engine/CraftedDeflate.h"
#include "tests/zip/engine/ZlibPeer.h"
#include "zip/engine/ZpCrc32.h"
#include "zip/engine/ZpExceptions.h"
#include "zip/engine/ZpInflater.h"
#include "zip/engine/ZpUnzipHelper.h"

namespace {

// Into a memory stream the inflater decodes in place, within a region it sizes: up to the declared
// size where the stream holds bytes after the item, else a mebibyte at a time and at most a few
// hundred bytes past the declared size. One run of its fast loop stores up to six literals and a
// match of 258 bytes, 16 bytes at a time; runs that start anywhere near a region's end must store
// nothing past it.
constexpr int64_t GrowthStep = int64_t{1} << 20;
constexpr int64_t FreshSpare = 320;
constexpr int NearestTurn = 268;
constexpr int FarthestTurn = 283;
constexpr uint8_t Fill = 0xA5;

struct TCase {
  const char* Name;
  int64_t Held;      // bytes the stream holds before decoding, all Fill
  int64_t At;        // where the item goes
  int64_t Declared;  // the size the header gives
  int64_t Total;     // what the data decodes to
  int64_t RegionEnd;
};

// Decodes packed into out at c.At; true when the call succeeded.
bool Decode(const crafted::TBytes& packed, const TCase& c, TMemoryStream& out, uint32_t& crc) {
  TMemoryStream in;
  in.WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
  in.SetPosition(0);
  if (c.Held) {
    out.SetSize(c.Held);
    std::memset(out.Memory(), Fill, static_cast<std::size_t>(c.Held));
  }
  out.SetPosition(c.At);
  TZpUnzipHelper u(&in, &out, nullptr);
  u.SetCompressedSize(static_cast<int64_t>(packed.size()));
  u.SetUncompressedSize(c.Declared);
  u.SetMethod(ZpMethodInflate);
  try {
    crc = u.Execute();
    return true;
  } catch (const EZpException&) {
    return false;
  }
}

class TWideShifts {
public:
  explicit TWideShifts(bool on) : FWas(TZpInflater::AllowWideShifts) { TZpInflater::AllowWideShifts = on; }
  ~TWideShifts() { TZpInflater::AllowWideShifts = FWas; }

private:
  bool FWas;
};

}  // namespace

// Valid data and data whose declared size lies, with a fast-loop run starting 268 to 283 bytes
// before the end of each region the inflater sizes: the stream's bytes around the item stay as
// they were, no store leaves the stream's memory (the sanitizers see to that), and valid data
// comes out whole.
TEST(InflateBounds, NoRunOfTheFastLoopStoresPastItsRegion) {
  const int64_t n = 4000;
  const TCase cases[] = {
      {"bytes after, valid", n + 64, 3, n, n, 3 + n},
      {"bytes after, longer than declared", n + 64, 3, n, n + 700, 3 + n},
      {"fresh, valid past the first step", 0, 0, GrowthStep + 3000, GrowthStep + 3000, GrowthStep},
      {"fresh, longer than declared", 0, 0, n, n + 1500, n + FreshSpare},
      {"fresh, shorter than declared", 0, 0, 2 * GrowthStep, GrowthStep + 3000, GrowthStep},
  };
  for (const TCase& c : cases) {
    for (int before = NearestTurn; before <= FarthestTurn; ++before) {
      const std::size_t turnAt = static_cast<std::size_t>(c.RegionEnd - c.At - before);
      const crafted::TCraftedStream s = crafted::CraftTurnAt(turnAt, static_cast<std::size_t>(c.Total));
      SCOPED_TRACE(std::string(c.Name) + ", run starts " + std::to_string(before) + " bytes before the end");
      ASSERT_EQ(static_cast<int64_t>(s.Data.size()), c.Total);
      TBytes peer;
      ASSERT_TRUE(ZlibInflate(s.Packed, peer, s.Data.size()));
      ASSERT_TRUE(peer == s.Data);
      const bool valid = c.Declared == c.Total;
      for (bool wide : {true, false}) {
        TWideShifts shifts(wide);
        TMemoryStream out;
        uint32_t crc = 0;
        ASSERT_EQ(Decode(s.Packed, c, out, crc), valid) << "wide " << wide;
        const uint8_t* m = out.Memory();
        for (int64_t i = 0; i < std::min(c.At, c.Held); ++i) ASSERT_EQ(m[i], Fill) << i;
        for (int64_t i = c.At + c.Declared; i < c.Held; ++i) ASSERT_EQ(m[i], Fill) << i;
        if (valid) {
          EXPECT_EQ(crc, ZpCrc32(s.Data.data(), s.Data.size()));
          EXPECT_EQ(out.Size(), std::max(c.Held, c.At + c.Declared));
          EXPECT_TRUE(std::equal(s.Data.begin(), s.Data.end(), m + c.At));
        } else {
          EXPECT_LE(out.Size(), std::max(c.Held, c.At + c.Declared));
        }
      }
    }
  }
}
