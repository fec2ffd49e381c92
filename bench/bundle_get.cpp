// Cost of serving the inbox page from the bundle: the lookup alone, and the
// lookup with the decompression that every request pays.
#include <benchmark/benchmark.h>

#include "asset_bundle.hpp"

namespace {

constexpr const char* inbox = "/orvane-voice-assistant/index.html";

void find_inbox(benchmark::State& state) {
    const orvane::AssetBundle& bundle = orvane::embedded_bundle();
    for (auto _ : state) benchmark::DoNotOptimize(orvane::bundle_find(bundle, inbox));
}

void get_inbox(benchmark::State& state) {
    const orvane::AssetBundle& bundle = orvane::embedded_bundle();
    const orvane::BundleEntry* entry = orvane::bundle_find(bundle, inbox);
    if (!entry) {
        state.SkipWithError("the bundle has no inbox page");
        return;
    }
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = orvane::bundle_get(bundle, inbox);
        size = bytes ? bytes->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["stored_bytes"] = static_cast<double>(entry->stream_size);
    state.counters["file_bytes"] = static_cast<double>(size);
}

}  // namespace

BENCHMARK(find_inbox);
BENCHMARK(get_inbox);
BENCHMARK_MAIN();
