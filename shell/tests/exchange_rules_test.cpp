// Plain rules of the exchange: Base64, redirect methods, the reply's header map.
#include <gtest/gtest.h>

#include "base64.hpp"
#include "redirect.hpp"
#include "support/wire_server.hpp"

namespace orvane {
namespace {

// Views the string's chars as bytes, so tests can write their input as string literals while
// base64_encode takes a byte pointer and a length.
std::string encode(const std::string& s) {
    return base64_encode(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

TEST(Base64, Rfc4648VectorsAndEveryTailLength) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},           {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"},
    };
    // The input is streamed on failure to name the case; the table covers empty input, both padded
    // tails (one and two bytes past a group of three) and whole groups.
    for (const auto& [in, out] : vectors) EXPECT_EQ(encode(in), out) << in;

    // Lengths around the six-byte fast path, checked by decoding back.
    std::string bytes;
    // Because 37 is odd, the first 256 bytes take every value once, so a dropped, doubled or
    // shifted byte shows up when the text is decoded back.
    for (int i = 0; i < 300; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xFF);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::string text = encode(bytes.substr(0, n));
        // Four characters per started group of three, padding included: n = 4 gives (4 + 2) / 3 *
        // 4 = 8.
        ASSERT_EQ(text.size(), (n + 2) / 3 * 4);
        ASSERT_EQ(test::base64_decode(text), bytes.substr(0, n)) << n;
    }
}

TEST(Base64, PiecesEncodeLikeTheWhole) {
    std::string bytes;
    for (int i = 0; i < 10'000; ++i) bytes += static_cast<char>((i * 131 + (i >> 7)) & 0xFF);
    // Pieces of 1, 2, 4, 5 and 7 bytes split groups of three across add calls in every way; 3072
    // is a multiple of three and 3073 is not, and a total of 0 checks finish with nothing added.
    for (std::size_t piece : {1u, 2u, 4u, 5u, 7u, 3072u, 3073u}) {
        for (std::size_t total : {0u, 1u, 2u, 3u, 10u, 9'999u}) {
            Base64Stream stream;
            for (std::size_t at = 0; at < total; at += piece)
                stream.add(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, std::min(piece, total - at));
            stream.finish();
            // Whatever the split, the text after finish must equal the one-shot encoding, padding
            // included.
            ASSERT_EQ(stream.text, encode(bytes.substr(0, total))) << piece << " " << total;
        }
    }
}

TEST(Redirect, NextMethod) {
    // An empty optional stands for a final response: the redirect is not followed.
    const std::optional<std::string> final;
    // 301 and 302 keep GET and HEAD and turn other methods into GET; 303 turns any method,
    // whatever its case, into GET; 307 and 308 keep a method except POST and the lower-case get,
    // which end the chain.
    const std::vector<std::tuple<long, std::string, std::optional<std::string>>> cases = {
        {301, "GET", "GET"},     {302, "HEAD", "HEAD"}, {303, "POST", "GET"},    {303, "head", "GET"},
        {302, "PUT", "GET"},     {307, "GET", "GET"},   {307, "TRACE", "TRACE"}, {308, "OPTIONS", "OPTIONS"},
        {307, "POST", final},    {308, "get", final},   {300, "GET", final},     {304, "GET", final},
        {305, "GET", final},     {306, "GET", final},   {309, "GET", final},     {398, "GET", final},
    };
    for (const auto& [status, method, next] : cases) EXPECT_EQ(redirected_method(status, method), next) << status << method;
    // 398 still counts as a redirect status though the table treats it as final; 399 and 299 fall
    // outside.
    EXPECT_TRUE(is_redirect_status(398));
    EXPECT_FALSE(is_redirect_status(399));
    EXPECT_FALSE(is_redirect_status(299));
}

TEST(Redirect, LocationResolution) {
    const std::string base = "https://h.example/a/b?c";
    // Relative forms resolve against the base, a blank or non-ASCII byte is percent-encoded, a
    // fragment is dropped, and an empty location gives the base itself.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/x", "https://h.example/x"},
        {"../y z", "https://h.example/y%20z"},
        {"//other.example/p", "https://other.example/p"},
        {"http://other.example:8080/p?q", "http://other.example:8080/p?q"},
        {"?only", "https://h.example/a/b?only"},
        {"", "https://h.example/a/b?c"},
        {"/caf\xC3\xA9#frag", "https://h.example/caf%C3%A9"},
    };
    for (const auto& [location, expected] : cases) {
        const ResolvedLocation r = resolve_location(base, location);
        EXPECT_EQ(r.url, expected) << location << " " << r.error;
    }
    // An unparsable location gives a non-empty error text instead of a URL.
    EXPECT_FALSE(resolve_location(base, "http://[bad").error.empty());
}

TEST(ExchangeHeaders, ReplyMapTakesFirstPrintableValues) {
    // Names come out lower-cased and values trimmed; the first field of a name wins, and when that
    // first value holds a control byte the name is left out although a later value is fine. A tab
    // passes and an empty value is kept.
    const HeaderList fields = {{"Content-Type", " text/plain "}, {"content-type", "second"},
                               {"X-Bin", "\x01"},              {"x-bin", "later fine"},
                               {"X-Tab", "a\tb"},              {"X-Empty", ""}};
    const HeaderMap map = result_headers(fields);
    EXPECT_EQ(map, (HeaderMap{{"content-type", "text/plain"}, {"x-tab", "a\tb"}, {"x-empty", ""}}));
}

}  // namespace
}  // namespace orvane
