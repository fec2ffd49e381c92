// The content-security-policy source expression that allows one script file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::bundler {

// "'sha256-" + standard Base64 (with padding) of the SHA-256 digest + "'".
std::string script_hash(const std::vector<std::uint8_t>& file);

}  // namespace orvane::bundler
