// Placing paths in the path table: a hash key and one displacement pair per
// five paths such that every path lands on its own slot (hash, displace and
// compress; the lookup side is path_hash.hpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "asset_bundle.hpp"

namespace orvane::bundler {

constexpr std::size_t paths_per_pair = 5;

struct PerfectHash {
    std::uint64_t hash_key = 0;
    std::vector<DisplacementPair> pairs;
    std::vector<std::size_t> slot_of;  // slot_of[i]: the table slot of paths[i]
};

// Deterministic: the same paths give the same key and pairs. Throws
// std::runtime_error for a repeated path, or if no key works (not seen for
// distinct paths).
PerfectHash build_perfect_hash(const std::vector<std::string>& paths);

}  // namespace orvane::bundler
