// Extraction of an archive of 65,535 small items into a folder on a real disk, by the zip engine and
// by the unzip program in the same run, in wall time: what a user waits for, the file system's
// work and any flushes included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/rtl/Files.h"
#include "zip/engine/ZpUnzipItem.h"
#include "zip/engine/ZpZipArchive.h"

namespace {

namespace fs = std::filesystem;

constexpr int Items = 65535;
constexpr int ItemBytes = 100;

// Under the build folder, which lies on a disk: /dev/shm or a tmpfs /tmp would hide the cost of
// creating files and of flushing them.
class TDiskScratch {
public:
  TDiskScratch() {
    const fs::path root = fs::path(QUORVEX_BINARY_DIR) / "bench_scratch";
    fs::create_directories(root);
    std::string tmpl = (root / "extract_XXXXXX").string();
    if (const char* made = ::mkdtemp(tmpl.data())) FPath = made;
  }
  ~TDiskScratch() {
    std::error_code ec;
    if (!FPath.empty()) fs::remove_all(FPath, ec);
  }
  TDiskScratch(const TDiskScratch&) = delete;
  TDiskScratch& operator=(const TDiskScratch&) = delete;
  const fs::path& Path() const { return FPath; }

private:
  fs::path FPath;
};

TDiskScratch& Scratch() {
  static TDiskScratch dir;
  return dir;
}

// Python's zipfile writes the archive: quick, and a peer's view of the format.
const fs::path& ManyItems() {
  static const fs::path zip = [] {
    const fs::path z = Scratch().Path() / "many.zip";
    const std::string cmd = "python3 -c \"import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                            " for i in range(" + std::to_string(Items) + "): z.writestr('many/%05d.txt' % i, "
                            "('item %d ' % i).ljust(" + std::to_string(ItemBytes) + ", 'x'))\" '" + z.string() + "'";
    if (std::system(cmd.c_str()) != 0) fs::remove(z);
    return z;
  }();
  return zip;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::size_t CountFiles(const fs::path& dir) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) ++n;
  return n;
}

// range(0): 0 the engine, 1 the unzip program. Each run extracts into a new folder; the best run counts.
void BM_ExtractManyOnDisk(benchmark::State& state) {
  const bool peer = state.range(0) == 1;
  if (peer && std::system("command -v unzip >/dev/null 2>&1") != 0) {
    state.SkipWithError("unzip not installed");
    for (auto _ : state) {
    }
    return;
  }
  const fs::path& zip = ManyItems();
  double best = 1e9;
  int run = 0;
  for (auto _ : state) {
    if (!fs::exists(zip)) {
      state.SkipWithError("python3 could not write the archive");
      break;
    }
    const fs::path out = Scratch().Path() / ((peer ? "unzip_" : "engine_") + std::to_string(++run));
    fs::create_directories(out);
    // What earlier runs left dirty is written out first, so that it is not charged to this one.
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    if (peer) {
      ok = std::system(("unzip -q '" + zip.string() + "' -d '" + out.string() + "'").c_str()) == 0;
    } else {
      auto a = std::make_unique<TZpZipArchive>(zip.string(), fmOpenRead | fmShareDenyWrite);
      a->SetBaseDirectory(out.string());
      a->SetExtractOptions(eoCreateDirs | eoRestorePath);
      a->ExtractHelper = ZpExtractToFile;
      a->OnProcessItemFailure = [&ok](TZpArchive&, TZpArchiveItem*, TZpProcessType, TZpErrorClass, int) { ok = false; };
      a->Load();
      a->ExtractFiles("*.*");
    }
    best = std::min(best, Seconds(start));
    state.PauseTiming();
    if (!ok || CountFiles(out) != std::size_t(Items)) state.SkipWithError("items went missing");
    std::error_code ec;
    fs::remove_all(out, ec);
    state.ResumeTiming();
  }
  state.counters["seconds"] = best;
}

BENCHMARK(BM_ExtractManyOnDisk)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// Keeps each row's best time for the closing comparison.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto s = r.counters.find("seconds");
      if (s == r.counters.end() || r.error_occurred) continue;
      (r.benchmark_name().find("/1/") != std::string::npos ? FPeer : FOurs) = s->second.value;
    }
  }
  void PrintSummary() const {
    if (FOurs <= 0 || FPeer <= 0) return;
    std::printf("extract_65535_disk_s=%.2f unzip_65535_disk_s=%.2f\n", FOurs, FPeer);
    std::printf("%-34s ours %9.2f s  %-10s %9.2f s  ratio %.2f\n", "65,535 small items extract, disk", FOurs, "unzip",
                FPeer, FPeer / FOurs);
  }

private:
  double FOurs = 0, FPeer = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
