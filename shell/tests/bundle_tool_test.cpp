/*
 * Tests the offline bundler. plan_bundle must give the same output for the same folder, and
 * build_perfect_hash must give every path its own slot, exactly where the runtime lookup computes
 * it. Input it cannot bundle must throw runtime_error.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bundle_fixture.hpp"
#include "bundle_plan.hpp"
#include "path_hash.hpp"
#include "perfect_hash.hpp"
#include "web_files.hpp"

namespace {

using orvane::bundler::WebFile;

TEST(BundleTool, SameInputSameOutput) {
    const auto files = orvane::bundler::read_web_folder(orvane_test::fixture_folder);
    const auto a = orvane::bundler::plan_bundle(files);
    const auto b = orvane::bundler::plan_bundle(files);
    EXPECT_EQ(a.streams, b.streams);
    EXPECT_EQ(a.hash_key, b.hash_key);
    ASSERT_EQ(a.table.size(), b.table.size());
    for (std::size_t i = 0; i < a.table.size(); ++i) {
        EXPECT_EQ(a.table[i].path, b.table[i].path);
        EXPECT_EQ(a.table[i].offset, b.table[i].offset);
    }
}

// Far more paths than any bundle holds, with near-identical names: each must
// land on its own slot, exactly where the lookup will look for it.
TEST(BundleTool, PerfectHashPlacesManyPathsOnTheirOwnSlots) {
    std::vector<std::string> paths;
    for (int i = 0; i < 2000; ++i) paths.push_back("/assets/icons/icon-" + std::to_string(i) + ".png");
    const auto hash = orvane::bundler::build_perfect_hash(paths);
    // 2000 paths at five per pair give 400 displacement pairs.
    ASSERT_EQ(hash.pairs.size(), 400u);
    std::set<std::size_t> slots;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const orvane::PathHash h = orvane::path_hash(hash.hash_key, paths[i]);
        // Recomputes the slot the way lookup does: g picks a pair, displaced combines the hash
        // with that pair, and the result is taken modulo the path count. The result must equal the
        // slot the builder recorded.
        const std::size_t slot = orvane::displaced(h, hash.pairs[h.g % hash.pairs.size()]) % paths.size();
        EXPECT_EQ(slot, hash.slot_of[i]) << paths[i];
        slots.insert(slot);
    }
    // 2000 distinct slots for 2000 paths show that no two paths collide.
    EXPECT_EQ(slots.size(), paths.size());
}

TEST(BundleTool, RefusesFoldersItCannotBundle) {
    // A folder with only a nested index page is refused. The repeated "/a" makes a perfect hash
    // impossible, and a file given in place of a folder cannot be read as one.
    const std::vector<WebFile> without_entry_page = {{"/orvane-voice-assistant/index.html", {'x'}}};
    EXPECT_THROW(orvane::bundler::plan_bundle(without_entry_page), std::runtime_error);
    EXPECT_THROW(orvane::bundler::build_perfect_hash({"/a", "/b", "/a"}), std::runtime_error);
    EXPECT_THROW(orvane::bundler::read_web_folder(orvane_test::fixture_folder / "index.html"), std::runtime_error);
}

}  // namespace
