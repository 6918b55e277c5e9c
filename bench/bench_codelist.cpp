// Building the split's code list from a pasted memo: one pass over the lines, so the time grows
// with the lines and not with their square. Rows of 100,000 to 700,000 airline codes.
#include <benchmark/benchmark.h>

#include <string>

#include "core/uSplitRequest.h"

namespace {

void BM_BuildCodeList(benchmark::State& state) {
  TStringList memo;
  for (int64_t i = 0; i < state.range(0); ++i) memo.Add(std::to_string(i % 1000));
  std::size_t size = 0;
  for (auto _ : state) {
    const AnsiString list = TSplitRequest::BuildCodeList(&memo, ValidAirlineCode, 3);
    size = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["list_bytes"] = double(size);
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_BuildCodeList)
    ->Arg(100000)
    ->Arg(300000)
    ->Arg(700000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
