#include "response_body.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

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

namespace {

// A large body's text is written once, front to back: in 2 MiB pages it costs
// a few hundred page faults instead of tens of thousands.
void prefer_huge_pages(std::string& text) {
    constexpr std::uintptr_t kHuge = 2u << 20;
    if (text.capacity() < 2 * kHuge) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + text.capacity()) & ~(kHuge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

constexpr std::size_t text_size(std::size_t body_size) { return (body_size + 2) / 3 * 4; }

// Untouched reserved pages cost no memory, and a body that fills them is
// never copied while it grows; a shorter body just leaves them unused.
void reserve_text(std::string& text, std::size_t body_size) {
    text.reserve(text_size(std::min(body_size, kBodyLimit)));
    prefer_huge_pages(text);
}

// A body of unknown length (chunked, or gzip-coded) starts with this much
// room; one that outgrows it moves once, to room for the largest body, instead
// of being copied at every doubling.
constexpr std::size_t kFirstRoom = 1u << 20;

}  // namespace

ResponseBody::ResponseBody(bool gzip_coded, std::size_t expected_size) {
    if (gzip_coded) gzip = std::make_shared<GzipState>();
    reserve_text(base64.text, expected_size > 0 ? expected_size : kFirstRoom);
}

namespace {

// Encodes what still fits below the limit; true when the limit is reached.
bool add_capped(ResponseBody& body, const char* data, std::size_t size) {
    const std::size_t n = std::min(kBodyLimit - body.size, size);
    if (text_size(body.size + n) > body.base64.text.capacity()) reserve_text(body.base64.text, kBodyLimit);
    body.base64.add(reinterpret_cast<const std::uint8_t*>(data), n);
    body.size += n;
    return body.size == kBodyLimit;
}

}  // namespace

bool ResponseBody::take(const char* data, std::size_t length) {
    if (full || !error.empty()) return false;
    if (!gzip) {
        full = add_capped(*this, data, length);
        return !full;
    }
    z_stream& z = gzip->stream;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(length);
    if (length) gzip->started = true;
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
        full = add_capped(*this, out, sizeof out - z.avail_out);
        if (full) return false;
        if (rc == Z_STREAM_END) gzip->ended = true;
    } while (z.avail_in > 0 || (z.avail_out == 0 && !gzip->ended));
    return true;
}

void ResponseBody::finish() {
    if (gzip && gzip->started && !gzip->ended && !full && error.empty())
        error = "error decoding response body: unexpected end of gzip stream";
    base64.finish();
}

}  // namespace orvane
