#include "base64.hpp"

#include <algorithm>

#include <openssl/evp.h>

namespace orvane {
namespace {

// Encodes whole groups of three bytes through a small buffer that stays in
// cache, so the text's own pages are written once and never zero-filled first.
void append_groups(std::string& text, const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kStep = 3 * 4096;
    unsigned char buffer[kStep / 3 * 4 + 1];  // OpenSSL adds a terminating NUL
    for (std::size_t at = 0; at < size; at += kStep) {
        const std::size_t n = std::min(kStep, size - at);
        const int written = EVP_EncodeBlock(buffer, data + at, static_cast<int>(n));
        text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(written));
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
    while (pending_size > 0 && size > 0) {
        pending[pending_size++] = *data++;
        --size;
        if (pending_size == 3) {
            append_groups(text, pending, 3);
            pending_size = 0;
        }
    }
    const std::size_t whole = size / 3 * 3;
    append_groups(text, data, whole);
    for (std::size_t i = whole; i < size; ++i) pending[pending_size++] = data[i];
}

void Base64Stream::finish() {
    // The last one or two bytes, with "=" padding.
    append_groups(text, pending, pending_size);
    pending_size = 0;
}

}  // namespace orvane
