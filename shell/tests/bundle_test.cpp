/*
 * Checks the built asset bundles through bundle_find and bundle_get. Every file of a source folder
 * must be found under its exact path and decode back to its bytes, and identical files must share
 * a stream. Damaged streams read as absent, and the script hash list must match the fixture. The
 * broad test runs against both the small fixture bundle and the embedded one, each compared with
 * the folder it was built from.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "asset_bundle.hpp"
#include "bundle_fixture.hpp"
#include "web_files.hpp"

namespace {

using orvane::AssetBundle;
using orvane::BundleEntry;
using orvane_test::fixture_bundle;

struct Bundled {
    const char* name;
    const AssetBundle& (*bundle)();
    std::filesystem::path folder;
};

// Pairs each bundle with the folder it was made from, so the same assertions cover the test
// fixture and the staged web output.
const Bundled bundles[] = {
    {"fixture", fixture_bundle, orvane_test::fixture_folder},
    {"dist", orvane::embedded_bundle, orvane_test::staged_web_folder},
};

// Every file of the folder, and nothing else, comes back byte for byte, from
// a stream that names the 22-bit window; identical files share one stream and
// different files never do.
TEST(Bundle, HoldsExactlyTheFolderItWasMadeFrom) {
    for (const Bundled& b : bundles) {
        SCOPED_TRACE(b.name);
        const AssetBundle& bundle = b.bundle();
        const auto files = orvane::bundler::read_web_folder(b.folder);
        ASSERT_EQ(bundle.entry_count, files.size());
        // There is one pair for every five entries, rounded up: 11 files give (11+4)/5 = 3 pairs.
        EXPECT_EQ(bundle.pair_count, (files.size() + 4) / 5);

        std::vector<const BundleEntry*> found;
        for (const auto& file : files) {
            const BundleEntry* entry = orvane::bundle_find(bundle, file.path);
            ASSERT_NE(entry, nullptr) << file.path;
            ASSERT_GT(entry->stream_size, 0u) << file.path;
            EXPECT_EQ(entry->stream[0] & 0x0F, 0x0B) << file.path;
            EXPECT_EQ(orvane::bundle_get(bundle, file.path), file.bytes) << file.path;
            found.push_back(entry);
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            for (std::size_t j = i + 1; j < files.size(); ++j) {
                // Streams are compared by pointer, so sharing means both entries point at the same
                // bytes. The check runs both ways: equal content must share, and different content
                // must not.
                const bool same_stream = found[i]->stream == found[j]->stream;
                EXPECT_EQ(same_stream, files[i].bytes == files[j].bytes) << files[i].path << " / " << files[j].path;
            }
        }
    }
}

TEST(Bundle, SharedStreamGivesIdenticalFiles) {
    const AssetBundle& bundle = fixture_bundle();
    const BundleEntry* first = orvane::bundle_find(bundle, "/assets/icons/first.json");
    const BundleEntry* second = orvane::bundle_find(bundle, "/assets/icons/second.json");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->stream, second->stream);
    EXPECT_EQ(orvane::bundle_get(bundle, "/assets/icons/first.json"),
              orvane::bundle_get(bundle, "/assets/icons/second.json"));
}

// An incompressible file is one uncompressed meta-block plus the empty last
// one: a few bytes of framing, never a stored file bigger than that.
TEST(Bundle, IncompressibleFileCostsOnlyFraming) {
    const BundleEntry* noise = orvane::bundle_find(fixture_bundle(), "/assets/noise.png");
    ASSERT_NE(noise, nullptr);
    const std::size_t size = orvane_test::file_bytes(orvane_test::fixture_folder / "assets/noise.png").size();
    // Worked through, a 1000-byte file must have a stream of 1004 or 1005 bytes.
    EXPECT_GE(noise->stream_size, size + 4);
    EXPECT_LE(noise->stream_size, size + 5);
}

TEST(Bundle, OnlyTheExactWholePathIsFound) {
    const AssetBundle& bundle = fixture_bundle();
    EXPECT_NE(orvane::bundle_find(bundle, "/index.html"), nullptr);
    // The near misses cover case, a missing or doubled slash, a trailing slash or blank, a shorter
    // suffix, the empty path and an embedded NUL. The last one is built with an explicit length of
    // 12 so the NUL stays in the string.
    for (const std::string& path : std::vector<std::string>{"/INDEX.html", "/Index.html", "index.html", "/index.htm", "/index.html/",
                                   "/index.html ", "//index.html", "", "/", std::string("/index.html\0", 12)}) {
        EXPECT_EQ(orvane::bundle_find(bundle, path), nullptr) << path;
        EXPECT_FALSE(orvane::bundle_get(bundle, path).has_value()) << path;
    }
}

TEST(Bundle, EmptyTableFindsNothing) {
    // A default AssetBundle has no entries, and lookup on it must give null.
    EXPECT_EQ(orvane::bundle_find(AssetBundle{}, "/index.html"), nullptr);
}

// A copy of the fixture's table with one stream swapped for damaged bytes:
// the path still lands on its entry, but get reports it as absent.
TEST(Bundle, DamagedStreamCountsAsNotFound) {
    const AssetBundle& original = fixture_bundle();
    const BundleEntry* entry = orvane::bundle_find(original, "/orvane-voice-assistant/index.html");
    ASSERT_NE(entry, nullptr);
    const std::vector<std::uint8_t> good(entry->stream, entry->stream + entry->stream_size);

    auto with_trailing = good;
    with_trailing.push_back(0);
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> damaged = {
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"trailing byte", with_trailing},
        {"empty", {}},
        {"not brotli", orvane_test::bytes_of("<!DOCTYPE html>")},
    };

    // The entries are copied into a local vector and the bundle copy is pointed at it, so the
    // shared fixture table is never changed. slot is found from the entry's offset in the original
    // array.
    std::vector<BundleEntry> entries(original.entries, original.entries + original.entry_count);
    AssetBundle bundle = original;
    bundle.entries = entries.data();
    BundleEntry& slot = entries[static_cast<std::size_t>(entry - original.entries)];
    for (const auto& [what, bytes] : damaged) {
        slot.stream = bytes.data();
        slot.stream_size = bytes.size();
        EXPECT_FALSE(orvane::bundle_get(bundle, slot.path).has_value()) << what;
        // /index.html is read every round to show that the damage stays inside the one entry.
        EXPECT_TRUE(orvane::bundle_get(bundle, "/index.html").has_value()) << what;
    }
    // Putting the good bytes back on the same slot shows the failures came from the stream, not
    // from the copied table.
    slot.stream = good.data();
    slot.stream_size = good.size();
    EXPECT_TRUE(orvane::bundle_get(bundle, slot.path).has_value());
}

TEST(Bundle, ScriptHashListHasOneHashPerScript) {
    const AssetBundle& bundle = fixture_bundle();
    // The fixture holds one script, so exactly one hash is expected, in the quoted 'sha256-…'
    // form.
    ASSERT_EQ(bundle.script_hash_count, 1u);
    // openssl dgst -sha256 -binary assets/app.js | base64
    EXPECT_EQ(bundle.script_hashes[0], "'sha256-M4VFWn2B944Yl46Hf4QBLtvyRxthNiDI3/AfFU5ex9Q='");
}

}  // namespace
