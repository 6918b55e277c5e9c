#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ZipTestSupport.h"
#include "platform/rtl/Files.h"
#include "zip/engine/ZpUnzipItem.h"
#include "zip/engine/ZpZipArchive.h"

namespace {

using ziptest::Quote;
using ziptest::ReadFile;
using ziptest::Shell;
using ziptest::TempDir;
using ziptest::WriteFile;
namespace fs = std::filesystem;

struct TFailure {
  std::string Name;
  int Class, Code;
};

// Extracts every item of zip into out, paths kept and folders made; the item failures reported.
std::vector<TFailure> ExtractAll(const std::string& zip, const std::string& out) {
  std::vector<TFailure> failures;
  fs::create_directories(out);
  TZpZipArchive a(zip, fmOpenRead | fmShareDenyWrite);
  a.SetBaseDirectory(out);
  a.SetExtractOptions(eoRestorePath | eoCreateDirs);
  a.ExtractHelper = ZpExtractToFile;
  a.OnProcessItemFailure = [&](TZpArchive&, TZpArchiveItem* item, TZpProcessType, TZpErrorClass c, int code) {
    failures.push_back({item ? item->FileName() : "", int(c), code});
  };
  a.Load();
  a.ExtractFiles("*");
  return failures;
}

std::vector<std::string> FilesBelow(const std::string& dir) {
  std::vector<std::string> found;
  for (auto& e : fs::recursive_directory_iterator(dir)) found.push_back(fs::relative(e.path(), dir).string());
  return found;
}

// Writes archives by hand, header by header, so that local and central records can say what no
// writer would.
const char* const HandMade = R"PY(
import struct, sys, zlib
def local(name, data, crc=None, method=0, packed=None, usize=None):
    packed = data if packed is None else packed
    crc = zlib.crc32(data) if crc is None else crc
    usize = len(data) if usize is None else usize
    return struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, method, 0, 0x5A21, crc, len(packed), usize,
                       len(name), 0) + name + packed
def central(name, data, offset, method=0, packed=None):
    packed = data if packed is None else packed
    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, method, 0, 0x5A21, zlib.crc32(data),
                       len(packed), len(data), len(name), 0, 0, 0, 0, 0, offset) + name
def archive(path, body, entries):
    cd = b''.join(entries)
    with open(path, 'wb') as f:
        f.write(body + cd + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries), len(cd),
                                        len(body), 0))
def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()
d = sys.argv[1]
# Two hundred entries over one deflated item of 2 MB: one local header, expanded again and again.
big = b'\0' * (2 << 20)
packed = deflate(big)
archive(d + '/bomb.zip', local(b'b000.bin', big, method=8, packed=packed),
        [central(b'b%03d.bin' % i, big, 0, method=8, packed=packed) for i in range(200)])
# An item whose stored data holds another item whole: each is sound alone, and they overlap.
inner = local(b'sub/inner.txt', b'inner data')
outer = local(b'outer.txt', inner)
archive(d + '/nested.zip', outer, [central(b'outer.txt', inner, 0),
                                   central(b'sub/inner.txt', b'inner data', 30 + len(b'outer.txt'))])
# Local headers that name another item, or give other sizes or another CRC than the directory.
good = local(b'fine.txt', b'fine')
items = [(b'sub/victim.txt', local(b'other.txt', b'payload')),
         (b'size.txt', local(b'size.txt', b'payload', usize=99)),
         (b'crc.txt', local(b'crc.txt', b'payload', crc=1))]
body, entries = good, [central(b'fine.txt', b'fine', 0)]
for name, rec in items:
    entries.append(central(name, b'payload', len(body)))
    body += rec
archive(d + '/lying.zip', body, entries)
# A name holding a NUL beside a plain one.
nul = local(b'evil.txt\0.sh', b'x')
archive(d + '/nul.zip', nul + local(b'plain.txt', b'y'),
        [central(b'evil.txt\0.sh', b'x', 0), central(b'plain.txt', b'y', len(nul))])
# "caf" and 0x82, e acute in the DOS code page 437, without the UTF-8 flag.
archive(d + '/dos.zip', local(b'caf\x82.txt', b'dos'), [central(b'caf\x82.txt', b'dos', 0)])
)PY";

void MakeArchives(const TempDir& dir) {
  WriteFile(dir / "make.py", HandMade);
  ASSERT_EQ(Shell("python3 " + Quote(dir / "make.py") + " " + Quote(dir.Path())), 0);
}

}  // namespace

// Overlapping items, local headers that disagree with the directory and names holding a NUL are
// each an item failure with its own code, and nothing is written for them: no file, no
// temporary, no folder. The other items of the archive come out.
TEST(ExtractRefusal, OverlapsLyingLocalHeadersAndNulNamesWriteNothing) {
  TempDir dir;
  MakeArchives(dir);
  auto failures = ExtractAll(dir / "bomb.zip", dir / "bomb");
  ASSERT_EQ(failures.size(), 200u);
  for (const auto& f : failures) {
    EXPECT_EQ(f.Class, ecZpEngineError);
    EXPECT_EQ(f.Code, ZpText::ZipOverlapped) << f.Name;
  }
  EXPECT_TRUE(FilesBelow(dir / "bomb").empty());
  // The peer refuses the same archive.
  EXPECT_NE(Shell("unzip -o -q " + Quote(dir / "bomb.zip") + " -d " + Quote(dir / "bomb_unzip")), 0);

  failures = ExtractAll(dir / "nested.zip", dir / "nested");
  ASSERT_EQ(failures.size(), 2u);
  for (const auto& f : failures) EXPECT_EQ(f.Code, ZpText::ZipOverlapped) << f.Name;
  EXPECT_TRUE(FilesBelow(dir / "nested").empty());

  failures = ExtractAll(dir / "lying.zip", dir / "lying");
  ASSERT_EQ(failures.size(), 3u);
  for (const auto& f : failures) EXPECT_EQ(f.Code, ZpText::ZipInvalidLFH) << f.Name;
  EXPECT_EQ(FilesBelow(dir / "lying"), std::vector<std::string>{"fine.txt"});
  EXPECT_EQ(ReadFile(dir / "lying/fine.txt"), "fine");

  failures = ExtractAll(dir / "nul.zip", dir / "nul");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].Code, ZpText::ZipNulInName);
  EXPECT_EQ(FilesBelow(dir / "nul"), std::vector<std::string>{"plain.txt"});

  // Into a stream, and in a test, the same items fail the same way.
  TZpZipArchive a(dir / "lying.zip", fmOpenRead | fmShareDenyWrite);
  a.Load();
  TMemoryStream out;
  EXPECT_THROW(ZpExtractToStream(a, *a.ZipItems(1), &out), EZpZipInvalidLFH);
  EXPECT_EQ(out.Size(), 0);
  TZpZipArchive b(dir / "bomb.zip", fmOpenRead | fmShareDenyWrite);
  b.Load();
  EXPECT_THROW(ZpTestItem(b, *b.ZipItems(7)), EZpZipOverlapped);
  EXPECT_THROW(ZpExtractToStream(b, *b.ZipItems(0), &out), EZpZipOverlapped);
  EXPECT_EQ(out.Size(), 0);
}

// Info-ZIP's zip stores names in UTF-8 without the flag that says so; they are read as UTF-8, so
// an accented name comes out as the same name. A name in the DOS code page, unflagged and not
// UTF-8, is still read in that code page.
TEST(ExtractRefusal, UnflaggedUtf8NamesFromZipKeepTheirAccents) {
  TempDir dir;
  const std::string name = "HOT \xC3\xA9t\xC3\xA9.txt";
  WriteFile(dir / ("src/" + name), "BFH01");
  ASSERT_EQ(Shell("cd " + Quote(dir / "src") + " && zip -q ../linux.zip " + Quote(name)), 0);
  const std::string stored = ReadFile(dir / "linux.zip");
  ASSERT_NE(stored.find(name), std::string::npos);
  EXPECT_TRUE(ExtractAll(dir / "linux.zip", dir / "out").empty());
  EXPECT_EQ(FilesBelow(dir / "out"), std::vector<std::string>{name});
  EXPECT_EQ(ReadFile(dir / ("out/" + name)), "BFH01");
  {
    TZpZipArchive a(dir / "linux.zip", fmOpenRead | fmShareDenyWrite);
    a.Load();
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Items(0)->FileName(), name);
    EXPECT_EQ(a.ZipItems(0)->GeneralPurposeBitFlag() & ZpFlagUtf8Name, 0);
  }
  // The system's page has e acute as 0xE9.
  MakeArchives(dir);
  TZpZipArchive d(dir / "dos.zip", fmOpenRead | fmShareDenyWrite);
  d.Load();
  EXPECT_EQ(d.Items(0)->FileName(), "caf\xE9.txt");
}
