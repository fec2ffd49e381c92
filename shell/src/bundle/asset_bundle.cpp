#include "asset_bundle.hpp"

#include <brotli/decode.h>

#include <memory>

#include "path_hash.hpp"

namespace orvane {

const BundleEntry* bundle_find(const AssetBundle& bundle, std::string_view path) {
    if (bundle.entry_count == 0 || bundle.pair_count == 0) return nullptr;
    const PathHash h = path_hash(bundle.hash_key, path);
    const DisplacementPair& pair = bundle.pairs[h.g % bundle.pair_count];
    const BundleEntry& candidate = bundle.entries[displaced(h, pair) % bundle.entry_count];
    // Exactly one candidate: a path that is not in the table lands on some
    // other entry, and only the full byte comparison tells.
    return candidate.path == path ? &candidate : nullptr;
}

namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

// One whole stream, nothing after it; anything else is treated as absent.
std::optional<std::vector<std::uint8_t>> decompress(const std::uint8_t* stream, std::size_t size) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    // Most files compress, so the stored size is a lower bound worth starting at.
    std::vector<std::uint8_t> out(size > 0 ? size : 1);
    const std::uint8_t* next_in = stream;
    std::size_t avail_in = size;
    std::size_t produced = 0;
    for (;;) {
        std::uint8_t* next_out = out.data() + produced;
        std::size_t avail_out = out.size() - produced;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        produced = out.size() - avail_out;
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                if (avail_in != 0) return std::nullopt;  // trailing bytes
                out.resize(produced);
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                out.resize(out.size() * 2);
                break;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream is cut short
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return std::nullopt;
        }
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> bundle_get(const AssetBundle& bundle, std::string_view path) {
    const BundleEntry* entry = bundle_find(bundle, path);
    if (!entry) return std::nullopt;
    return decompress(entry->stream, entry->stream_size);
}

}  // namespace orvane
