// Benchmarks: a whole pass on the scripted host, from the first key to the
// blinking prompt, and the longest day counts.
#include <benchmark/benchmark.h>

#include "app/calendar.hpp"
#include "app/kalvendo.hpp"
#include "pc/graph.hpp"
#include "support/virtual_host.hpp"

namespace {

using namespace kalvendo;

void BM_WholePass(benchmark::State& state) {
  for (auto _ : state) {
    hosts::VirtualHost host;
    host.SetToday({2026, 12, 22});
    // The prompt is answered at once: the pass ends as soon as it is drawn.
    host.Type("1975\r").Type("17/11\r").Key('n').Type("1/1\r").Type("2000\r").Key(27);
    benchmark::DoNotOptimize(Run(host));
  }
}
BENCHMARK(BM_WholePass)->Unit(benchmark::kMillisecond);

void BM_LongestDayCount(benchmark::State& state) {
  const CalendarDate from{1, 1, 1900};
  CalendarDate to = from;
  for (int i = 0; i < 65535; ++i) NextDay(to);
  for (auto _ : state) benchmark::DoNotOptimize(DaysBetween(from, to));
}
BENCHMARK(BM_LongestDayCount)->Unit(benchmark::kMicrosecond);

void BM_UnreachableDayCount(benchmark::State& state) {
  const CalendarDate from{1, 1, 2001};
  const CalendarDate to{29, 2, 2001};  // never reached: the count gives up after 65535 steps
  for (auto _ : state) benchmark::DoNotOptimize(DaysBetween(from, to));
}
BENCHMARK(BM_UnreachableDayCount)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
