/*
 * Checks how a request path finds a file in an asset bundle and which content type the file gets.
 * serve_request tries the path as given, then with ".html", then with "/index.html", and falls
 * back to the entry page. One trailing slash is removed before percent escapes are decoded, and
 * the decoded text is made valid UTF-8. The fixture bundle covers the lookup rules, and the
 * embedded bundle is compared with the staged web folder. Two further tests check
 * utf8_replace_invalid and percent_decode directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundle_fixture.hpp"
#include "path_decoding.hpp"
#include "serving.hpp"

namespace {

using orvane_test::bytes_of;

// Each case gives a request path and the bundle path whose file must answer it.
struct Case {
    std::string request;
    std::string served;  // the bundle path that answers
};

// Compares both the chosen path and the bytes, so a request answered by the right name but another
// file's content still fails.
void expect_served(const orvane::AssetBundle& bundle, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const auto file = orvane::serve_request(bundle, c.request);
        ASSERT_TRUE(file.has_value()) << c.request;
        EXPECT_EQ(file->path, c.served) << c.request;
        EXPECT_EQ(file->bytes, orvane::bundle_get(bundle, c.served)) << c.request;
    }
}

const std::string entry = "/index.html";
const std::string inbox = "/orvane-voice-assistant/index.html";

// Lookups are exact byte matches on the path, so case differences and a doubled slash fall back to
// the entry page.
TEST(Serving, LookupOrderOnFixture) {
    expect_served(orvane_test::fixture_bundle(), {
        {"/", entry},
        {"", entry},
        {"/index.html", entry},
        {"/index", entry},                        // path + ".html"
        {"/about", "/about.html"},
        {"/about/", "/about.html"},               // one trailing "/" goes
        {"/orvane-voice-assistant/", inbox},      // path + "/index.html"
        {"/orvane-voice-assistant", inbox},
        {"/orvane-voice-assistant//", entry},     // only one "/" goes
        {"/assets/icons/first.json", "/assets/icons/first.json"},
        {"/calls", entry},                        // unknown: the entry page
        {"/assets/missing.js", entry},
        {"/About", entry},                        // letters must match
    });
}

TEST(Serving, DecodesPercentEscapesAsUtf8) {
    // Escapes are decoded into bytes first, and the bytes are then checked as UTF-8. An escaped
    // slash therefore becomes a real path separator, and invalid bytes become the replacement
    // character's three bytes.
    expect_served(orvane_test::fixture_bundle(), {
        {"/gr%C3%BC%C3%9Fe", "/grüße.html"},
        {"/gr%c3%bc%c3%9fe.html", "/grüße.html"},
        {"/grüße", "/grüße.html"},
        {"/%69ndex.html", entry},
        {"/assets%2Fapp.js", "/assets/app.js"},
        {"/orvane-voice-assistant%2F", entry},    // decoded after the trailing "/" is removed
        {"/about%", entry},                       // a lone "%" stays
        {"/%FF", "/\xEF\xBF\xBD.html"},           // invalid UTF-8: replaced
        {"/%E2%82", "/\xEF\xBF\xBD.html"},        // a cut-off sequence is one replacement
        {"/%ED%A0%80", entry},                    // a surrogate: three replacements
    });
}

// Uses the bundle built into the program, so the staged index.html and the served entry page must
// be the same bytes.
TEST(Serving, RealBundleAnswersThePagesEntryPoints) {
    const auto& bundle = orvane::embedded_bundle();
    expect_served(bundle, {
        {"/", entry},
        {"/index", entry},
        {"/orvane-voice-assistant/", inbox},
        {"/orvane-voice-assistant", inbox},
        {"/calls", entry},
    });
    const auto page = orvane::serve_request(bundle, "/");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->content_type, "text/html");
    EXPECT_EQ(page->bytes, orvane_test::file_bytes(orvane_test::staged_web_folder / "index.html"));
}

TEST(Serving, ContentTypes) {
    // Twelve bytes: a PNG signature followed by four filler bytes, so content sniffing sees an
    // image whatever the name.
    const std::vector<std::uint8_t> png = bytes_of(std::string_view("\x89PNG\r\n\x1a\n....", 12));
    const auto text = bytes_of("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    struct TypeCase {
        const char* path;
        std::vector<std::uint8_t> bytes;
        const char* type;
    };
    // Sniffed leading bytes win over the extension except for ".svg". An unknown or missing
    // extension gives "text/html". Empty bytes give the sniffer nothing, so the extension decides.
    const TypeCase cases[] = {
        {"/index.html", text, "text/html"},
        {"/a/app.js", text, "text/javascript"},
        {"/a/list.json", text, "application/json"},
        {"/a/manifest.webmanifest", text, "application/manifest+json"},
        {"/a/logo.svg", text, "image/svg+xml"},
        {"/a/icon.png", png, "image/png"},
        {"/a/icon", png, "image/png"},               // leading bytes decide
        {"/a/page.html", png, "image/png"},
        {"/a/odd.svg", png, "image/svg+xml"},        // but never for ".svg"
        {"/a/benzin-400.woff", bytes_of("wOFF\0\1\0\0"), "font/woff"},
        {"/a/font", bytes_of("wOF2\0\1\0\0"), "font/woff2"},
        {"/a/notes.txt", text, "text/html"},         // unknown counts as HTML
        {"/a/noextension", text, "text/html"},
        {"/a.js/file", text, "text/html"},           // only the last name's extension
        {"/a/empty.json", {}, "application/json"},
    };
    for (const TypeCase& c : cases) EXPECT_EQ(orvane::content_type_for(c.path, c.bytes), c.type) << c.path;

    // Checks that serve_request fills content_type through the same rules.
    const auto served = orvane::serve_request(orvane_test::fixture_bundle(), "/assets/noise.png");
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->content_type, "image/png");
}

TEST(PathDecoding, Utf8ReplacesEachMaximalInvalidPart) {
    const std::string r = "\xEF\xBF\xBD";
    // Each maximal invalid run becomes one replacement. Byte sequences that no valid character can
    // start, such as overlong forms, surrogates and values above the Unicode range, get one
    // replacement per byte.
    const std::pair<std::string, std::string> cases[] = {
        {"plain/ascii", "plain/ascii"},
        {"gr\xC3\xBC\xC3\x9F" "e", "gr\xC3\xBC\xC3\x9F" "e"},
        {"\xF0\x9F\x93\x9E", "\xF0\x9F\x93\x9E"},   // four bytes
        {"\xFF", r},
        {"a\xC3", "a" + r},                          // cut off at the end
        {"\xE2\x82" "a", r + "a"},                   // cut off before a letter
        {"\xC0\xAF", r + r},                         // overlong
        {"\xED\xA0\x80", r + r + r},                 // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},         // beyond U+10FFFF
        {"\x80\x80", r + r},                         // lone continuation bytes
        {"\xE2\x28\xA1", r + "(" + r},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(orvane::utf8_replace_invalid(in), out) << in;
}

TEST(PathDecoding, PercentEscapes) {
    // Only "%" followed by two hex digits of either case is decoded. Anything else is kept as it
    // stands, so "%%41" keeps the first "%" and decodes the rest. A decoded "%25" is not decoded
    // again, and "%00" yields a real NUL byte.
    const std::pair<std::string, std::string> cases[] = {
        {"a%20b", "a b"},
        {"%2f%2F", "//"},
        {"%", "%"},
        {"%4", "%4"},
        {"%zz", "%zz"},
        {"100%25", "100%"},
        {"%%41", "%A"},
        {"%00", std::string(1, '\0')},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(orvane::percent_decode(in), out) << in;
}

}  // namespace
