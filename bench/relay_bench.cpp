// Relays one large body through hl_fetch (router, exchange, Base64, reply
// text) and prints wall times and memory; then Base64 throughput beside memcpy.
//   relay_bench <address> <runs> [relay-only]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "base64.hpp"
#include "relay.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the number after the first /proc/self/status line that starts with the key (the kB
// value, since stol skips the spaces and stops at " kB"), or -1 when no line matches.
long status_kib(const char* key) {
    std::ifstream file("/proc/self/status");
    std::string line;
    while (std::getline(file, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return -1;
}

// Shared by the reply callbacks and the waiting thread, written only under the mutex; answered is
// the wait predicate, so an answer given before the wait starts is not lost.
struct Wait {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    bool ok = false;
    std::size_t size = 0;
    std::string error;
};

// Times one hl_fetch from the call to its first answer; the callbacks hold wait by reference, so
// the function returns only after answered is set, and a rejection ends the program.
double relay_once(const std::string& url, std::size_t& reply_size) {
    Wait wait;
    shell::Invocation inv;
    inv.command = "hl_fetch";
    inv.args = {{"url", url}, {"method", "GET"}};
    auto finish = [&](bool ok, std::string text) {
        std::lock_guard lock(wait.mutex);
        wait.ok = ok;
        wait.size = text.size();
        if (!ok) wait.error = std::move(text);
        wait.answered = true;
        wait.done.notify_all();
    };
    inv.reply.resolve = [&](std::string json) { finish(true, std::move(json)); };
    // As the window's bridge takes it: the Base64 body beside the JSON.
    inv.reply.resolve_with_text = [&](std::string, std::string, std::string body) { finish(true, std::move(body)); };
    inv.reply.reject = [&](std::string error) { finish(false, std::move(error)); };

    // Everything up to the scheme, host and port is the allowed prefix.
    const std::string prefix = url.substr(0, url.find('/', url.find("://") + 3) + 1);
    const auto start = Clock::now();
    orvane::invoke_handler(inv, orvane::RelaySetup{prefix, {}});
    // The lock is taken after invoke_handler, so a callback that answers on this same thread does
    // not block on the mutex.
    std::unique_lock lock(wait.mutex);
    wait.done.wait(lock, [&] { return wait.answered; });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!wait.ok) {
        std::fprintf(stderr, "relay failed: %s\n", wait.error.c_str());
        std::exit(1);
    }
    reply_size = wait.size;
    return seconds;
}

// Takes a copy so the caller's order stays; for an even count it picks the upper middle, index 2
// of 4, and needs at least one value.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void base64_throughput() {
    const std::size_t size = 64u << 20;
    std::vector<std::uint8_t> input(size);
    for (std::size_t i = 0; i < size; ++i) input[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    std::vector<std::uint8_t> copy(size);
    // Output pages touched beforehand, as memcpy's are: this measures the encoder.
    orvane::Base64Stream warm;
    // Padded Base64 length: 64 MiB, 67108864 bytes, rounds up to 22369622 groups, 89478488
    // characters; clear keeps this capacity, so later runs write into pages already touched.
    warm.text.resize((size + 2) / 3 * 4);
    std::vector<double> b64, fresh, mem;
    std::size_t sink = 0;
    for (int run = 0; run < 5; ++run) {
        warm.text.clear();
        auto t0 = Clock::now();
        warm.add(input.data(), size);
        warm.finish();
        auto t1 = Clock::now();
        std::memcpy(copy.data(), input.data(), size);
        auto t2 = Clock::now();
        std::string text = orvane::base64_encode(input.data(), size);
        auto t3 = Clock::now();
        // Folding the outputs into a printed value keeps all three operations from being removed.
        sink += text.size() + warm.text.size() + copy[run];
        // Input bytes over seconds, divided by 1e9, gives GB/s.
        b64.push_back(size / std::chrono::duration<double>(t1 - t0).count() / 1e9);
        mem.push_back(size / std::chrono::duration<double>(t2 - t1).count() / 1e9);
        fresh.push_back(size / std::chrono::duration<double>(t3 - t2).count() / 1e9);
    }
    std::printf("base64 encode: %.2f GB/s of input (median of 5, 64 MiB, output memory reused)  [target >= 1 GB/s: %s]\n",
                median(b64), median(b64) >= 1.0 ? "met" : "MISSED");
    std::printf("base64 encode into a new string: %.2f GB/s (its page faults included)\n", median(fresh));
    std::printf("memcpy:        %.2f GB/s (same size, destination reused)  (%zu)\n", median(mem), sink % 10);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: relay_bench <address> <runs>\n");
        return 2;
    }
    const std::string url = argv[1];
    // A missing or non-numeric count reads as 0 and becomes 1, so median always has a value.
    const int runs = std::max(1, std::atoi(argv[2]));

    const long rss_before = status_kib("VmRSS:");
    std::vector<double> times;
    std::size_t reply_size = 0;
    for (int i = 0; i < runs; ++i) times.push_back(relay_once(url, reply_size));
    // VmHWM is the resident high-water mark, so peak minus the RSS before gives the growth across
    // all runs.
    const long peak = status_kib("VmHWM:");

    std::printf("relay wall time: median %.3f s, best %.3f s over %d runs (reply text %zu bytes)\n",
                median(times), *std::min_element(times.begin(), times.end()), runs, reply_size);
    std::printf("relay peak RSS growth: %.1f MiB (before %.1f MiB, peak %.1f MiB)\n", (peak - rss_before) / 1024.0,
                rss_before / 1024.0, peak / 1024.0);
    // The same figures as NAME=value lines for scripts to read.
    std::printf("RELAY_MEDIAN_S=%.6f\nRELAY_PEAK_GROWTH_KIB=%ld\n", median(times), peak - rss_before);
    // A third argument of "relay-only" skips the Base64 and memcpy measurements.
    if (argc < 4 || std::string(argv[3]) != "relay-only") base64_throughput();
    return 0;
}
