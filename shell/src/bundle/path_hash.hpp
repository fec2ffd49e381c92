// Where a path lands in the path table. Shared by the build step that places
// the entries and the lookup that finds them, so the two cannot drift apart.
#pragma once
#include <cstdint>
#include <string_view>

#include "asset_bundle.hpp"
#include "siphash.hpp"

namespace orvane {

struct PathHash {
    std::uint32_t g;   // picks the displacement pair
    std::uint32_t f1;  // scaled by d1
    std::uint32_t f2;  // added as is
};

inline PathHash path_hash(std::uint64_t hash_key, std::string_view path) {
    const SipHash128 h = sip_hash_13_128(0, hash_key, path);
    return {std::uint32_t(h.first >> 32), std::uint32_t(h.first), std::uint32_t(h.second)};
}

// The entry index, before reduction modulo the entry count; arithmetic is
// modulo 2^32 by the unsigned type.
constexpr std::uint32_t displaced(const PathHash& h, const DisplacementPair& d) {
    return d.d2 + h.f1 * d.d1 + h.f2;
}

}  // namespace orvane
