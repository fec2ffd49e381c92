#include "base64.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace orvane {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12 input bits: half the lookups of the
// plain six-bit table, which keeps a large relayed body well above 1 GB/s.
constexpr std::array<std::array<char, 2>, 4096> kPairs = [] {
    std::array<std::array<char, 2>, 4096> t{};
    for (std::size_t i = 0; i < 4096; ++i) t[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
    return t;
}();

// Encodes whole groups of three bytes through a small buffer that stays in
// cache, so the text's own pages are written once and never zero-filled first.
void append_groups(std::string& text, const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kStep = 3 * 4096;
    char buffer[kStep / 3 * 4];
    for (std::size_t at = 0; at < size; at += kStep) {
        const std::size_t n = std::min(kStep, size - at);
        const std::uint8_t* in = data + at;
        char* out = buffer;
        for (std::size_t i = 0; i < n; i += 3, in += 3, out += 4) {
            const std::uint32_t v = std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
            std::memcpy(out, kPairs[v >> 12].data(), 2);
            std::memcpy(out + 2, kPairs[v & 0xFFF].data(), 2);
        }
        text.append(buffer, static_cast<std::size_t>(out - buffer));
    }
}

}  // namespace

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
    Base64Stream stream;
    stream.text.reserve((size + 2) / 3 * 4);
    stream.add(data, size);
    stream.finish();
    return std::move(stream.text);
}

void Base64Stream::add(const std::uint8_t* data, std::size_t size) {
    // Complete a group begun by the previous piece.
    if (pending_size > 0) {
        while (pending_size < 3 && size > 0) {
            pending[pending_size++] = *data++;
            --size;
        }
        if (pending_size < 3) return;
        append_groups(text, pending, 3);
        pending_size = 0;
    }
    const std::size_t whole = size / 3 * 3;
    append_groups(text, data, whole);
    for (std::size_t i = whole; i < size; ++i) pending[pending_size++] = data[i];
}

void Base64Stream::finish() {
    // The last one or two bytes, with "=" padding.
    if (pending_size > 0) {
        const std::uint32_t v = std::uint32_t(pending[0]) << 16 | (pending_size > 1 ? pending[1] << 8 : 0);
        text.push_back(kAlphabet[v >> 18]);
        text.push_back(kAlphabet[(v >> 12) & 63]);
        text.push_back(pending_size > 1 ? kAlphabet[(v >> 6) & 63] : '=');
        text.push_back('=');
    }
    pending_size = 0;
}

}  // namespace orvane
