// Time to turn a stored introduction's text into its QR symbol and SVG picture.

#include <benchmark/benchmark.h>

#include <string>

#include "introductions/qr_svg.h"

namespace {

void encode_and_draw(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), '{');
    for (auto _ : state) {
        auto symbol = tavrin::encode_qr(text);
        benchmark::DoNotOptimize(tavrin::qr_svg(*symbol));
    }
    state.SetLabel("bytes=" + std::to_string(state.range(0)));
}

}  // namespace

// A typical signed introduction is about 500 bytes; 2331 is the most a code can hold.
BENCHMARK(encode_and_draw)->Arg(500)->Arg(1000)->Arg(2331)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
