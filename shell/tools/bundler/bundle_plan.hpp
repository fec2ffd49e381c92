// Everything the generated bundle holds, worked out from the web files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "asset_bundle.hpp"
#include "web_files.hpp"

namespace orvane::bundler {

struct PlannedEntry {
    std::string path;
    std::size_t offset;  // of its stream in BundlePlan::streams
    std::size_t size;
};

struct BundlePlan {
    std::vector<std::uint8_t> streams;  // every distinct stream once, back to back
    std::size_t stream_count = 0;
    std::vector<PlannedEntry> table;    // in path-table order
    std::uint64_t hash_key = 0;
    std::vector<DisplacementPair> pairs;
    std::vector<std::string> script_hashes;  // one per ".js" file, by path
};

// Files with identical bytes share one stream. Throws std::runtime_error when
// there is no "/index.html" (the window's first page) or a file fails.
BundlePlan plan_bundle(const std::vector<WebFile>& files);

}  // namespace orvane::bundler
