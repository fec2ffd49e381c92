// The web files compiled into the program: a constant table from absolute path
// to one brotli stream per file. Read-only; safe to use from any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane {

struct BundleEntry {
    std::string_view path;       // "/index.html"
    const std::uint8_t* stream;  // one brotli stream (22-bit window)
    std::size_t stream_size;
};

struct DisplacementPair {
    std::uint32_t d1, d2;
};

// The path table as a perfect hash (SipHash-1-3, 128-bit, displacement pairs),
// plus the script hash list. The per-page hash map is empty and not carried.
struct AssetBundle {
    std::uint64_t hash_key = 0;
    const DisplacementPair* pairs = nullptr;
    std::size_t pair_count = 0;
    const BundleEntry* entries = nullptr;
    std::size_t entry_count = 0;
    const std::string_view* script_hashes = nullptr;  // "'sha256-…'"
    std::size_t script_hash_count = 0;
};

// The bundle made from dist/ when the program was built.
const AssetBundle& embedded_bundle();

// One hash and one comparison; nullptr when the path is not in the table.
const BundleEntry* bundle_find(const AssetBundle& bundle, std::string_view path);

// The file's bytes, decompressed anew into a new buffer on every call; nothing
// when the path is absent or its stream does not decompress.
std::optional<std::vector<std::uint8_t>> bundle_get(const AssetBundle& bundle, std::string_view path);

}  // namespace orvane
