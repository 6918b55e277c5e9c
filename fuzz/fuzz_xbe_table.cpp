// Fuzz target for the table engine: the first line of an input is an expression, the rest a DBF
// table, followed after a line "#MEMO#" by its memo file when it has one. The table is opened,
// walked with its memos read, filtered with the expression and indexed on it, and written to.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engines/XbeEntries.h"

#define XBE_ENTRY(kind, result, name, params) extern "C" result name params;
XBE_ENTRIES
#undef XBE_ENTRY

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

constexpr const char* kMemoMark = "\n#MEMO#\n";

// Every memo of the current record, read both ways the table layer reads them.
void ReadMemos() {
  for (int32_t f = 1; f <= xb_FieldCount(); ++f) {
    std::string name = xb_FieldName(f);
    const char* type = xb_FieldType(name.c_str());
    if (!type || !type[0] || !std::strchr("MGPB", type[0])) continue;
    xb_MemDealloc(xb_GetMemo(name.c_str(), 0));
    int32_t length = xb_GetBlobLength(name.c_str());
    if (length < 0 || length > (1 << 24)) continue;
    std::vector<char> blob(static_cast<std::size_t>(length) + 1);
    xb_GetBlob(name.c_str(), blob.data());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/fuzz_xbe_table_XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t nl = input.find('\n');
  std::string expr = nl == std::string::npos ? input : input.substr(0, nl);
  std::string table = nl == std::string::npos ? "" : input.substr(nl + 1);
  std::size_t mark = table.find(kMemoMark);
  if (mark != std::string::npos) {
    std::string memo = table.substr(mark + std::strlen(kMemoMark));
    table.resize(mark);
    WriteFile(dir + "/t.dbt", memo);
    WriteFile(dir + "/t.fpt", memo);
  } else {
    std::remove((dir + "/t.dbt").c_str());
    std::remove((dir + "/t.fpt").c_str());
  }
  WriteFile(dir + "/t.dbf", table);
  WriteFile(dir + "/t.cdx", "XBEINDEX 1\nK\t" + expr + "\n");
  int32_t area = xb_UseEx((dir + "/t.dbf").c_str(), "", 0, 1, 2);
  if (area < 1) return 0;
  std::vector<char> record(static_cast<std::size_t>(xb_RecSize()));
  xb_EvalString(expr.c_str());
  xb_Query(expr.c_str());
  for (int i = 0; i < 64 && !xb_Eof(); ++i) {
    xb_GetRecord(record.data());
    ReadMemos();
    xb_Skip(1);
  }
  xb_SetOrder(xb_IndexOpen((dir + "/t.cdx").c_str()));
  xb_Seek(expr.c_str());
  xb_GoBottom();
  xb_Skip(-3);
  // A second work area on the same file writes; the first must take its changes in.
  int32_t other = xb_UseEx((dir + "/t.dbf").c_str(), "OTHER", 0, 1, 2);
  if (other > 0) {
    xb_AppendBlank();
    // Every field takes the expression's text: memos go to the memo file.
    for (int32_t f = 1; f <= xb_FieldCount() && f <= 8; ++f) xb_Replace(xb_FieldName(f), 1, expr.c_str());
    xb_Commit();
    ReadMemos();
    xb_GoTop();
    xb_Delete();
    xb_Select(area);
    xb_GoTop();
    xb_Skip(2);
    xb_OrderPosSet(0.5);
    xb_OrderPosGet();
    xb_Select(other);
    xb_Close();
    xb_Select(area);
  }
  xb_Close();
  return 0;
}
