#include <gtest/gtest.h>

#include <vector>

#include "navigation.hpp"

using orvane::navigation_rule;
using orvane::ParsedUrl;

namespace {

struct Case {
    ParsedUrl url;
    bool proceeds;
};

// Addresses as the parser hands them over (scheme and http(s) host lowered).
const Case cases[] = {
    {{"orvane", "app.localhost", "orvane://app.localhost/orvane-voice-assistant/index.html"}, true},
    {{"orvane", "elsewhere.example", "orvane://elsewhere.example/"}, true},
    {{"about", std::nullopt, "about:blank"}, true},
    {{"about", std::nullopt, "about:srcdoc"}, true},
    {{"data", std::nullopt, "data:text/html,hi"}, true},
    {{"blob", std::nullopt, "blob:orvane://app.localhost/1b2c"}, true},
    {{"http", "localhost", "http://localhost:8080/"}, true},
    {{"https", "localhost", "https://localhost/"}, true},
    {{"http", "a.localhost", "http://a.localhost/"}, true},
    {{"https", "deep.er.app.localhost", "https://deep.er.app.localhost/x"}, true},
    {{"tel", std::nullopt, "tel:+4940123456"}, true},
    {{"mailto", std::nullopt, "mailto:info@example.com"}, true},
    {{"javascript", std::nullopt, "javascript:void(0)"}, true},
    {{"file", "", "file:///etc/passwd"}, true},
    {{"file", std::nullopt, "file:///etc/passwd"}, true},
    {{"file", "server", "file://server/share"}, true},
    {{"ftp", "example.com", "ftp://example.com/"}, true},
    {{"ws", "example.com", "ws://example.com/"}, true},
    // Outside: handed to the browser.
    {{"https", "example.com", "https://example.com/"}, false},
    {{"http", "www.bramlin-studios-nord.example", "http://www.bramlin-studios-nord.example/"}, false},
    {{"http", "127.0.0.1", "http://127.0.0.1:3000/"}, false},
    {{"http", "[::1]", "http://[::1]/"}, false},
    {{"https", "localhost.", "https://localhost./"}, false},
    {{"https", "xlocalhost", "https://xlocalhost/"}, false},
    {{"https", "alocalhost.com", "https://alocalhost.com/"}, false},
    {{"https", "a.localhost.evil.com", "https://a.localhost.evil.com/"}, false},
    {{"https", "localhost.evil.com", "https://localhost.evil.com/"}, false},
    {{"https", "app.localhost.", "https://app.localhost./"}, false},
};

}  // namespace

TEST(NavigationRule, TableOfAddresses) {
    for (const Case& c : cases) {
        std::vector<std::string> opened;
        bool proceeds = navigation_rule(c.url, [&](const std::string& u) { opened.push_back(u); });
        EXPECT_EQ(proceeds, c.proceeds) << c.url.serialized;
        if (c.proceeds) {
            EXPECT_TRUE(opened.empty()) << c.url.serialized;
        } else {
            EXPECT_EQ(opened, std::vector<std::string>{c.url.serialized}) << c.url.serialized;
        }
    }
}
