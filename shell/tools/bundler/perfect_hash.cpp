/*
 * Finds a hash key and one displacement pair per bucket such that every path gets its own table
 * slot. build_perfect_hash rejects repeated paths, then draws keys from a seeded sequence starting
 * at state 0 and hands each to try_key, until one works or 1000 have failed. try_key hashes every
 * path, groups the paths into buckets by g, and places the fullest buckets first. For each bucket
 * it searches pairs (d1, d2) until all its members land on free, distinct slots. The slots found
 * go into slot_of, indexed like the input paths.
 */
#include "perfect_hash.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "path_hash.hpp"

namespace orvane::bundler {

namespace {

// A fixed sequence of candidate keys, so that builds are reproducible.
std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr int max_keys_tried = 1000;

// Tries one key; nothing if some bucket finds no pair that fits.
std::optional<PerfectHash> try_key(std::uint64_t key, const std::vector<std::string>& paths) {
    const std::size_t n = paths.size();
    // One bucket per five paths, rounded up: 12 paths give (12 + 4) / 5 = 3 pairs.
    const std::size_t pair_count = (n + paths_per_pair - 1) / paths_per_pair;

    std::vector<PathHash> hashes;
    hashes.reserve(n);
    for (const std::string& p : paths) hashes.push_back(path_hash(key, p));

    std::vector<std::vector<std::size_t>> buckets(pair_count);
    // Buckets hold path indices, not strings, so slot_of can be filled by index.
    for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % pair_count].push_back(i);
    // Fullest buckets first, while the table is still empty enough to fit them.
    std::vector<std::size_t> order(pair_count);
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps equal-sized buckets in index order, so the same paths always place the
    // same way.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    PerfectHash result{key, std::vector<DisplacementPair>(pair_count, {0, 0}), std::vector<std::size_t>(n)};
    std::vector<bool> taken(n, false);
    std::vector<std::size_t> trial;
    for (std::size_t b : order) {
        const std::vector<std::size_t>& bucket = buckets[b];
        if (bucket.empty()) continue;
        bool placed = false;
        // Each of d1 and d2 runs from 0 to n - 1, so a bucket can try up to n * n pairs, starting
        // with {0, 0}.
        for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                const DisplacementPair pair{d1, d2};
                trial.clear();
                for (std::size_t i : bucket) {
                    const std::size_t slot = displaced(hashes[i], pair) % n;
                    // A break leaves trial shorter than the bucket, which rejects the pair.
                    // Searching trial catches two members of the same bucket that collide with
                    // each other.
                    if (taken[slot] || std::find(trial.begin(), trial.end(), slot) != trial.end()) break;
                    trial.push_back(slot);
                }
                if (trial.size() != bucket.size()) continue;
                for (std::size_t k = 0; k < bucket.size(); ++k) {
                    taken[trial[k]] = true;
                    result.slot_of[bucket[k]] = trial[k];
                }
                // Empty buckets keep the {0, 0} set when result was built.
                result.pairs[b] = pair;
                placed = true;
            }
        }
        // One bucket that fits nowhere discards the whole key, together with the slots it has
        // already claimed.
        if (!placed) return std::nullopt;
    }
    return result;
}

}  // namespace

PerfectHash build_perfect_hash(const std::vector<std::string>& paths) {
    // An empty list returns key 0 with no pairs, so try_key never takes a value modulo a pair
    // count of zero.
    if (paths.empty()) return {};
    // The sorted copy only finds duplicates; try_key gets the original order, so slot_of matches
    // the caller's indices.
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    if (auto dup = std::adjacent_find(sorted.begin(), sorted.end()); dup != sorted.end())
        throw std::runtime_error("path occurs twice: " + *dup);
    std::uint64_t state = 0;
    for (int attempt = 0; attempt < max_keys_tried; ++attempt) {
        if (auto found = try_key(splitmix64(state), paths)) return *found;
    }
    throw std::runtime_error("no hash key places every path on its own slot");
}

}  // namespace orvane::bundler
