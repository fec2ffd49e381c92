#include "response_body.hpp"

#include <algorithm>

#include <zlib.h>

namespace orvane {

struct GzipState {
    z_stream stream{};
    bool started = false;  // some compressed input has arrived
    bool ended = false;    // the last member ended at a member boundary
    GzipState() { inflateInit2(&stream, 16 + MAX_WBITS); }  // gzip wrapper only
    ~GzipState() { inflateEnd(&stream); }
    GzipState(const GzipState&) = delete;
    GzipState& operator=(const GzipState&) = delete;
};

ResponseBody::ResponseBody() = default;
ResponseBody::ResponseBody(bool gzip_coded) {
    if (gzip_coded) gzip = std::make_shared<GzipState>();
}

namespace {

// Appends what still fits below the limit; true when the limit is reached.
bool append_capped(std::string& bytes, const char* data, std::size_t size) {
    const std::size_t room = kBodyLimit - bytes.size();
    bytes.append(data, std::min(room, size));
    return bytes.size() == kBodyLimit;
}

}  // namespace

bool ResponseBody::take(const char* data, std::size_t size) {
    if (full || !error.empty()) return false;
    if (!gzip) {
        full = append_capped(bytes, data, size);
        return !full;
    }
    z_stream& z = gzip->stream;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    if (size) gzip->started = true;
    char out[65536];
    // Each round consumes input or produces output; it goes on while input is
    // left or zlib may still hold output.
    do {
        if (gzip->ended && z.avail_in > 0) {
            inflateReset(&z);  // another gzip member follows
            gzip->ended = false;
        }
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            error = std::string("error decoding response body: ") + (z.msg ? z.msg : "corrupt gzip stream");
            return false;
        }
        full = append_capped(bytes, out, sizeof out - z.avail_out);
        if (full) return false;
        if (rc == Z_STREAM_END) gzip->ended = true;
    } while (z.avail_in > 0 || (z.avail_out == 0 && !gzip->ended));
    return true;
}

void ResponseBody::finish() {
    if (gzip && gzip->started && !gzip->ended && !full && error.empty())
        error = "error decoding response body: unexpected end of gzip stream";
}

}  // namespace orvane
