// The body of a relayed response as it arrives: gzip undone when the response
// says so, and everything past 64 MiB (counted after decompression) left unread.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

inline constexpr std::size_t kBodyLimit = 67'108'864;

struct GzipState;  // zlib's stream, kept out of this header

struct ResponseBody {
    std::string bytes;       // what the page gets, at most kBodyLimit
    bool full = false;       // the limit was reached: stop reading
    std::string error;       // a read failure (corrupt gzip stream)
    std::shared_ptr<GzipState> gzip;  // set when the body is gzip-coded

    ResponseBody();
    explicit ResponseBody(bool gzip_coded);

    // Takes the next received bytes; false once the body wants no more
    // (limit reached or a decoding error).
    bool take(const char* data, std::size_t size);
    // After the last byte: a gzip stream that stopped short is a read failure.
    void finish();
};

}  // namespace orvane
