// The small bundle the build makes from tests/data/bundle, and helpers for
// comparing bundles with the folders they were made from.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "asset_bundle.hpp"

namespace orvane_test {

const orvane::AssetBundle& fixture_bundle();

inline const std::filesystem::path fixture_folder = std::filesystem::path(ORVANE_TEST_DATA) / "bundle";
inline const std::filesystem::path staged_web_folder = ORVANE_STAGED_WEB;

inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace orvane_test
