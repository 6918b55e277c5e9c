// The database-server client on collections of a server's making: a statement of 20,000 fields
// opened and closed over the loopback server, and a procedure answer of 320,000 parameters read
// and freed. Each should grow linearly with its count: the half-size run is there for the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "tables/LoopbackServer.h"
#include "core/TempDir.h"
#include "platform/engines/Modules.h"
#include "tables/XbConnection.h"
#include "tables/XbQuery.h"
#include "tables/XbServerDLL.h"

namespace {

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void BM_StatementOpenClose(benchmark::State& state) {
  int fields = int(state.range(0));
  TempDir dir;
  std::string engines = LibraryFolders().back();
  TLoopbackServer server({"sql", engines + "/XBE7.so", engines + "/xbesql7.so", dir.path + "log",
                          "fields:0802:" + std::to_string(fields)});
  TXbConnection connection(nullptr);
  connection.SetPort(server.Port());
  connection.SetPolling(false);
  connection.SetActive(true);
  TXbQuery query(nullptr);
  query.SetDatabaseName(dir.path.substr(0, dir.path.size() - 1));
  query.SetXbConnection(&connection);
  query.SetAccessMethod(amServer);
  query.SetSQL("SELECT 1 AS F1");
  double opening = 0, closing = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    query.Open();
    opening = Since(t);
    if (query.FieldCount() != fields) state.SkipWithError("the statement did not open with its fields");
    t = std::chrono::steady_clock::now();
    query.Close();
    closing = Since(t);
  }
  state.counters["open_s"] = opening;
  state.counters["close_s"] = closing;
}
BENCHMARK(BM_StatementOpenClose)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// An answer of integer outputs, as a procedure server sends it.
AnsiString ProcAnswer(int count) {
  AnsiString a = "0000" + AnsiString(255, ' ');
  a.reserve(a.size() + size_t(count) * 36);
  char entry[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(entry, sizeof entry, "000000040302P%-19d", i);
    a += entry;
    a.append(4, char(i & 0x7F));
  }
  return a;
}

void BM_ProcAnswerReadAndFreed(benchmark::State& state) {
  int count = int(state.range(0));
  AnsiString answer = ProcAnswer(count);
  double reading = 0, freeing = 0;
  for (auto _ : state) {
    auto params = std::make_unique<TParams>(nullptr);
    auto t = std::chrono::steady_clock::now();
    ReadProcAnswer(answer, *params);
    reading = Since(t);
    if (params->Count() != count) state.SkipWithError("the answer did not read whole");
    t = std::chrono::steady_clock::now();
    params.reset();
    freeing = Since(t);
  }
  state.counters["read_s"] = reading;
  state.counters["free_s"] = freeing;
}
BENCHMARK(BM_ProcAnswerReadAndFreed)->Arg(160000)->Arg(320000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
