/*
 * Turns the list of web files into a bundle plan: one concatenated block of brotli streams, a
 * table of entries, script hashes, and perfect-hash data for looking up paths. Byte-identical
 * files share a single stream, recorded as an offset and a size within plan.streams. Entries are
 * first built in file order and then moved to the slot the perfect hash gives each path. A missing
 * "/index.html" or a failed compression throws std::runtime_error.
 */
#include "bundle_plan.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "brotli_stream.hpp"
#include "perfect_hash.hpp"
#include "script_hash.hpp"

namespace orvane::bundler {

BundlePlan plan_bundle(const std::vector<WebFile>& files) {
    const bool has_entry_page =
        std::any_of(files.begin(), files.end(), [](const WebFile& f) { return f.path == "/index.html"; });
    if (!has_entry_page) throw std::runtime_error("the web folder has no index.html, the window's first page");

    BundlePlan plan;
    std::vector<std::string> paths;
    std::vector<PlannedEntry> by_file;
    // Keyed by the whole content, so only byte-identical files share.
    std::map<std::vector<std::uint8_t>, std::pair<std::size_t, std::size_t>> stream_of;
    for (const WebFile& file : files) {
        // try_emplace inserts only for content not yet seen. A repeat reuses the stored offset and
        // size, so plan.stream_count counts distinct contents.
        auto [it, fresh] = stream_of.try_emplace(file.bytes);
        if (fresh) {
            std::vector<std::uint8_t> stream;
            try {
                stream = brotli_stream(file.bytes);
            } catch (const std::runtime_error& e) {
                // The rethrown message is prefixed with the file's path.
                throw std::runtime_error(file.path + ": " + e.what());
            }
            it->second = {plan.streams.size(), stream.size()};
            plan.streams.insert(plan.streams.end(), stream.begin(), stream.end());
            ++plan.stream_count;
        }
        paths.push_back(file.path);
        by_file.push_back({file.path, it->second.first, it->second.second});
        // A hash is added for every ".js" file, even when its bytes share a stream with an earlier
        // file.
        if (file.path.ends_with(".js")) plan.script_hashes.push_back(script_hash(file.bytes));
    }

    PerfectHash hash = build_perfect_hash(paths);
    plan.hash_key = hash.hash_key;
    plan.pairs = std::move(hash.pairs);
    plan.table.resize(by_file.size());
    // slot_of[i] is the table slot for the i-th path, so each entry lands where a lookup of its
    // path will hash.
    for (std::size_t i = 0; i < by_file.size(); ++i) plan.table[hash.slot_of[i]] = std::move(by_file[i]);
    return plan;
}

}  // namespace orvane::bundler
