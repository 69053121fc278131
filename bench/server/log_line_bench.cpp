// What one request line of the log costs its loop: formatted into the round's batch, handed to the writer's slot.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "log.h"
#include "log_sink.h"

namespace {

using namespace tollix_server;

// A good fetch's line, as the service writes it.
void fetch_line(std::string& batch, std::chrono::steady_clock::time_point start) {
  const auto now = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - start).count();
  LogRecord line(LogLevel::info, batch, now);
  line.str("client", "127.0.0.1").str("method", "GET").str("route", "/tollix/getscores.php");
  line.num("status", 200).ms("duration_ms", ms);
}

void BM_RequestLine(benchmark::State& state) {
  set_log_format(state.range(0) == 0 ? LogFormat::text : LogFormat::json);
  std::string batch;
  batch.reserve(1 << 16);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    fetch_line(batch, start);
    if (batch.size() > 60000) batch.clear();
    benchmark::DoNotOptimize(batch.data());
  }
  set_log_format(LogFormat::text);
}
BENCHMARK(BM_RequestLine)->Arg(0)->Arg(1)->ArgName("json");

// Eight lines a round, the round's batch then handed to the writer (which writes to /dev/null here).
void BM_RequestLineToSink(benchmark::State& state) {
  LogSink sink;
  sink.start();
  LogSink::Slot& slot = sink.slot();
  std::string batch;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < 8; ++i) fetch_line(batch, start);
    sink.take(slot, batch);
  }
  sink.stop();
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_RequestLineToSink);

}  // namespace
