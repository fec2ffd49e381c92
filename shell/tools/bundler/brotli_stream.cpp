/*
 * Produces each bundled file's compressed bytes as one brotli stream at top quality with a 22-bit
 * window, and verifies that stream before returning it. The streaming encoder is driven to finish
 * while its output is collected piece by piece. The first byte's low four bits must name the
 * 22-bit window, and a one-shot decode must give back exactly the input. Any failure throws
 * std::runtime_error.
 */
#include "brotli_stream.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace orvane::bundler {

namespace {

// Lets unique_ptr free the encoder on every path, including the throws.
struct EncoderDeleter {
    void operator()(BrotliEncoderState* s) const { BrotliEncoderDestroyInstance(s); }
};

// The spare byte makes an output one byte too long show up as a size mismatch. Anything longer
// does not fit the buffer, so the decode fails and throws.
std::vector<std::uint8_t> decompress_whole(const std::vector<std::uint8_t>& stream, std::size_t expected) {
    std::vector<std::uint8_t> out(expected + 1);  // one spare byte shows an overlong result
    std::size_t out_size = out.size();
    if (BrotliDecoderDecompress(stream.size(), stream.data(), &out_size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS)
        throw std::runtime_error("brotli stream does not decompress");
    out.resize(out_size);
    return out;
}

}  // namespace

std::vector<std::uint8_t> brotli_stream(const std::vector<std::uint8_t>& file) {
    // The streaming encoder always writes the window we ask for; the one-shot
    // BrotliEncoderCompress writes a different header for empty input and for
    // its uncompressed fallback.
    std::unique_ptr<BrotliEncoderState, EncoderDeleter> encoder(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
    if (!encoder) throw std::runtime_error("out of memory for the brotli encoder");
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, BROTLI_MAX_QUALITY);
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, window_bits);
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT,
                              static_cast<std::uint32_t>(std::min<std::size_t>(file.size(), 1u << 30)));

    std::vector<std::uint8_t> stream;
    const std::uint8_t* next_in = file.data();
    std::size_t avail_in = file.size();
    // With no output buffer given, the encoder keeps its output internally, and
    // BrotliEncoderTakeOutput hands over whatever is ready on each pass until it reports finished.
    while (!BrotliEncoderIsFinished(encoder.get())) {
        std::size_t avail_out = 0;
        if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &avail_in, &next_in, &avail_out,
                                         nullptr, nullptr))
            throw std::runtime_error("brotli compression failed");
        std::size_t size = 0;
        const std::uint8_t* chunk = BrotliEncoderTakeOutput(encoder.get(), &size);
        stream.insert(stream.end(), chunk, chunk + size);
    }

    // First four bits: 1 then 22 - 17 = 5 in three bits, least significant first.
    if (stream.empty() || (stream[0] & 0x0F) != 0x0B)
        throw std::runtime_error("brotli stream does not name a 22-bit window");
    // Round-trips through the decoder with the file's size as the limit, so both truncated and
    // extended results are rejected.
    if (decompress_whole(stream, file.size()) != file)
        throw std::runtime_error("brotli stream does not give back the file");
    return stream;
}

}  // namespace orvane::bundler
