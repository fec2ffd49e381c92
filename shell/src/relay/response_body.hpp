// The body of a relayed response as it arrives: gzip undone when the response
// says so, encoded to Base64 on the way in, and everything past 64 MiB
// (counted after decompression) left unread.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "base64.hpp"

namespace orvane {

inline constexpr std::size_t kBodyLimit = 67'108'864;

struct GzipState;  // zlib's stream, kept out of this header

struct ResponseBody {
    Base64Stream base64;     // the body as the page gets it
    std::size_t size = 0;    // bytes taken so far, at most kBodyLimit
    bool full = false;       // the limit was reached: stop reading
    std::string error;       // a read failure (corrupt gzip stream)
    std::shared_ptr<GzipState> gzip;  // set when the body is gzip-coded

    ResponseBody();
    // `expected_size`: the length the response announces for an uncoded body,
    // or 0. Only address space is set aside for it, and never past the limit.
    ResponseBody(bool gzip_coded, std::size_t expected_size);

    // Takes the next received bytes; false once the body wants no more
    // (limit reached or a decoding error).
    bool take(const char* data, std::size_t size);
    // After the last byte: pads the Base64 text; a gzip stream that stopped
    // short is a read failure.
    void finish();
};

}  // namespace orvane
