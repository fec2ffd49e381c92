#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {

// RFC 4648, standard alphabet, "=" padding, no line breaks.
std::string base64_encode(const std::uint8_t* data, std::size_t size);

// The same encoding for bytes that arrive piece by piece: the text grows as
// they come, so the raw bytes never need to be held whole.
struct Base64Stream {
    std::string text;
    std::uint8_t pending[3] = {};
    std::size_t pending_size = 0;

    void add(const std::uint8_t* data, std::size_t size);
    void finish();  // writes out the last one or two bytes with padding
};

}  // namespace orvane
