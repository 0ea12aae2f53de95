// Cost of the host console's line splitting. The target is a cost linear in
// the input: the same bytes per second for a short line and for a line of
// 16 MB that arrives in 4 KiB reads (dropped as too long), so a player or a
// script pasting a huge line cannot stall the reader.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "engine/host/host_console.h"

namespace {

void BM_ConsoleLineOfLength(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::string read(4096, 'x');
  std::size_t events = 0;
  rw::ConsoleLineSplitter splitter([&](std::string_view) { ++events; }, [&](std::size_t) { ++events; });
  for (auto _ : state) {
    for (std::size_t fed = 0; fed < length; fed += read.size())
      splitter.feed(std::string_view(read).substr(0, std::min(read.size(), length - fed)));
    splitter.feed("\n");
  }
  benchmark::DoNotOptimize(events);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(length + 1));
}
BENCHMARK(BM_ConsoleLineOfLength)->Arg(4000)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20);

// Many short command lines in one read, the common case.
void BM_ConsoleShortLines(benchmark::State& state) {
  std::string input;
  while (input.size() < 4096) input += "custom m50\n";
  std::size_t lines = 0;
  rw::ConsoleLineSplitter splitter([&](std::string_view) { ++lines; }, [](std::size_t) {});
  for (auto _ : state) splitter.feed(input);
  benchmark::DoNotOptimize(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_ConsoleShortLines);

}  // namespace

BENCHMARK_MAIN();
