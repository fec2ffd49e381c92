#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Semantic Versioning 2.0.0.
struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;    // pre-release identifiers, empty when absent
    std::vector<std::string> build;  // build identifiers, empty when absent
};

// Strict parse; nothing when the text is not a semantic version.
std::optional<SemVer> parse_semver(std::string_view text);

}  // namespace orvane
