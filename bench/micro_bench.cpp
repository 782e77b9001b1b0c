// Micro-benchmarks of the engine on the long benchmark document of the shared
// corpus: opening it with every page selected, and one page text request in
// mode 0 (the direct extractor) and in modes 3, 7 and 8 (the interpreter).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "engine/engine.h"

namespace {

using pagelore::TEngine;

std::string LongDocument() {
  std::ifstream f(PAGELORE_SHARED_DIR "/corpus/bench/long_text_reportlab.pdf", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void BM_LoadAndSelectEveryPage(benchmark::State& state) {
  std::string bytes = LongDocument();
  if (bytes.empty()) {
    state.SkipWithError("the shared corpus is not here");
    return;
  }
  for (auto _ : state) {
    TEngine engine;
    engine.LoadBytes(bytes, u"");
    for (int p = 1; p <= engine.PageCount(); ++p) engine.SelectPage(p);
    benchmark::DoNotOptimize(engine.PageCount());
  }
}
BENCHMARK(BM_LoadAndSelectEveryPage)->Unit(benchmark::kMillisecond);

void PageTextRequest(benchmark::State& state, int Mode) {
  std::string bytes = LongDocument();
  if (bytes.empty()) {
    state.SkipWithError("the shared corpus is not here");
    return;
  }
  TEngine engine;
  engine.LoadBytes(bytes, u"");
  int page = 1;
  std::u16string text;
  for (auto _ : state) {
    engine.SelectPage(page);
    engine.GetPageText(Mode, text);
    benchmark::DoNotOptimize(text.data());
    page = page % engine.PageCount() + 1;
  }
}

void BM_PageTextMode0(benchmark::State& state) {
  PageTextRequest(state, 0);
}
void BM_PageTextMode3(benchmark::State& state) {
  PageTextRequest(state, 3);
}
void BM_PageTextMode7(benchmark::State& state) {
  PageTextRequest(state, 7);
}
void BM_PageTextMode8(benchmark::State& state) {
  PageTextRequest(state, 8);
}
BENCHMARK(BM_PageTextMode0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageTextMode3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageTextMode7)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageTextMode8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
