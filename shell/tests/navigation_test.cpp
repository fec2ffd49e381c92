#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "address.hpp"
#include "navigation.hpp"

using orvane::navigation_rule;
using orvane::read_address;

namespace {

enum class Outcome { proceeds, browser, cancelled };

std::ostream& operator<<(std::ostream& out, Outcome o) {
    return out << (o == Outcome::proceeds ? "proceeds" : o == Outcome::browser ? "browser" : "cancelled");
}

struct Case {
    const char* address;  // as the web view hands it over
    Outcome outcome;
    const char* host = nullptr;  // the host read, where it matters
};

// What the window does with an address: read it, then ask the rule; an
// address that cannot be read is cancelled and handed nowhere.
Outcome decide(const std::string& address, std::vector<std::string>& opened) {
    auto url = read_address(address);
    if (!url) return Outcome::cancelled;
    return navigation_rule(*url, [&](const std::string& u) { opened.push_back(u); }) ? Outcome::proceeds
                                                                                       : Outcome::browser;
}

const Case cases[] = {
    {"orvane://app.localhost/orvane-voice-assistant/index.html", Outcome::proceeds, "app.localhost"},
    {"orvane://elsewhere.example/", Outcome::proceeds},
    {"about:blank", Outcome::proceeds},
    {"about:srcdoc", Outcome::proceeds},
    {"data:text/html,hi%zz", Outcome::proceeds},
    {"blob:orvane://app.localhost/1b2c", Outcome::proceeds},
    {"http://localhost:8080/", Outcome::proceeds, "localhost"},
    {"https://localhost/", Outcome::proceeds},
    {"HTTPS://LOCALHOST/", Outcome::proceeds, "localhost"},
    {"http://a.localhost/", Outcome::proceeds},
    {"https://deep.er.app.localhost/x", Outcome::proceeds},
    {"https://user:pass@localhost:9/x", Outcome::proceeds, "localhost"},
    {"http://localhost/echo?q=%", Outcome::proceeds},
    {"tel:+4940123456", Outcome::proceeds},
    {"mailto:info@example.com", Outcome::proceeds},
    {"javascript:void(0)", Outcome::proceeds},
    {"file:///etc/passwd", Outcome::proceeds, ""},
    {"file:///", Outcome::proceeds, ""},
    {"file://", Outcome::proceeds, ""},
    {"file://server/share", Outcome::proceeds, "server"},
    {"ftp://example.com/", Outcome::proceeds},
    {"ws://example.com/", Outcome::proceeds},
    {"https://a{b}.localhost/", Outcome::proceeds, "a{b}.localhost"},
    // Hosts of other schemes are opaque: case kept, anything the parser lets through.
    {"git://Host.Example/", Outcome::proceeds, "Host.Example"},
    {"foo://a{b}\"c`%41!/x", Outcome::proceeds, "a{b}\"c`%41!"},
    {"foo://[::1]:7/", Outcome::proceeds, "[::1]"},
    {"foo://", Outcome::proceeds, ""},
    // Outside: handed to the browser, malformed escapes or not.
    {"https://example.com/", Outcome::browser, "example.com"},
    {"http://127.0.0.1:3000/echo?q=%", Outcome::browser, "127.0.0.1"},
    {"http://127.0.0.1:3000/a%zz", Outcome::browser},
    {"http://127.0.0.1:3000/echo#%", Outcome::browser},
    {"https://outside.example/%zz", Outcome::browser, "outside.example"},
    {"HTTP://Example.COM/Path", Outcome::browser, "example.com"},
    {"http://[::1]/", Outcome::browser, "[::1]"},
    {"http://[::1]:8080/x", Outcome::browser, "[::1]"},
    {"https://xn--bcher-kva.example/", Outcome::browser, "xn--bcher-kva.example"},
    {"https://b\xc3\xbc" "cher.example/", Outcome::browser},
    {"https://user:pw@example.com/", Outcome::browser, "example.com"},
    {"https://localhost@evil.example/", Outcome::browser, "evil.example"},
    {"https://evil.example\\@localhost/", Outcome::browser, "evil.example"},
    {"https://localhost./", Outcome::browser},
    {"https://xlocalhost/", Outcome::browser},
    {"https://alocalhost.com/", Outcome::browser},
    {"https://a.localhost.evil.com/", Outcome::browser},
    {"https://app.localhost./", Outcome::browser},
    {"http://www.bramlin-studios-nord.example", Outcome::browser},
    // Hosts the parser allows though few sites use them.
    {"https://a{b}.example/", Outcome::browser, "a{b}.example"},
    {"https://a\"b.example/", Outcome::browser, "a\"b.example"},
    {"https://a`b.example/x?y#z", Outcome::browser, "a`b.example"},
    {"HTTP://{A}.Example:8080/", Outcome::browser, "{a}.example"},
    // Not readable as an address: never shown, never handed on.
    {"", Outcome::cancelled},
    {"no-scheme-here", Outcome::cancelled},
    {"http:", Outcome::cancelled},
    {"https:example.com", Outcome::cancelled},
    {"https://", Outcome::cancelled},
    {"http://@", Outcome::cancelled},
    {"ws://", Outcome::cancelled},
    {"https://user@/", Outcome::cancelled},
    {"https://:443/", Outcome::cancelled},
    {"foo://@/", Outcome::cancelled},
    {"foo://:1/", Outcome::cancelled},
    {"file://user@server/", Outcome::cancelled},
    {"file://server:21/", Outcome::cancelled},
    {"https://exa mple.com/", Outcome::cancelled},
    {"https://ex%41mple.com/", Outcome::cancelled},
    {"https://a<b.example/", Outcome::cancelled},
    {"https://a^b.example/", Outcome::cancelled},
    {"https://a|b.example/", Outcome::cancelled},
    {"https://a]b.example/", Outcome::cancelled},
    {"https://a\x01b.example/", Outcome::cancelled},
    {"https://a\x7f" "b.example/", Outcome::cancelled},
    {"https://a\tb.example/", Outcome::cancelled},
    {"foo://a b/", Outcome::cancelled},
    {"foo://a<b/", Outcome::cancelled},
    {"foo://a^b/", Outcome::cancelled},
    {"foo://host:x/", Outcome::cancelled},
    {"https://localhost:x/", Outcome::cancelled},
    {"https://[::1/", Outcome::cancelled},
    {"https://[::1]x/", Outcome::cancelled},
    {"https://[]/", Outcome::cancelled},
    {"1http://example.com/", Outcome::cancelled},
};

}  // namespace

TEST(NavigationRule, TableOfAddresses) {
    for (const Case& c : cases) {
        std::vector<std::string> opened;
        const Outcome outcome = decide(c.address, opened);
        EXPECT_EQ(outcome, c.outcome) << c.address;
        if (outcome == Outcome::browser) {
            EXPECT_EQ(opened, std::vector<std::string>{c.address}) << c.address;
        } else {
            EXPECT_TRUE(opened.empty()) << c.address;
        }
        if (c.host) {
            const auto url = read_address(c.address);
            const bool has_host = url && url->host;
            EXPECT_TRUE(has_host) << c.address;
            if (has_host) {
                EXPECT_EQ(*url->host, c.host) << c.address;
            }
        }
    }
}

TEST(NavigationRule, SchemeIsLowered) {
    auto url = read_address("About:Blank");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "about");
    EXPECT_FALSE(url->host);
}
