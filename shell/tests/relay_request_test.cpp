// Reading the hl_fetch arguments, the address check and the reply text.
#include <gtest/gtest.h>

#include "relay.hpp"

namespace orvane {
namespace {

using shell::Json;

struct BadArgs {
    const char* name;
    Json args;
    const char* member;  // the member the error must name
};

TEST(RelayRequest, EachBadArgumentNamesItsMemberAndTheCommand) {
    const std::vector<BadArgs> cases = {
        {"empty object", Json::object(), "url"},
        {"url null", {{"url", nullptr}, {"method", "GET"}}, "url"},
        {"url number", {{"url", 5}, {"method", "GET"}}, "url"},
        {"array payload", Json::array({"https://x/", "GET"}), "url"},
        {"string payload", Json("https://x/"), "url"},
        {"raw bytes payload", Json::binary({1, 2, 3}), "url"},
        {"url before a wrong method", {{"method", 5}}, "url"},
        {"method missing", {{"url", "https://x/"}}, "method"},
        {"method array", {{"url", "https://x/"}, {"method", Json::array()}}, "method"},
        {"body number", {{"url", "u"}, {"method", "GET"}, {"body", 5}}, "body"},
        {"body object", {{"url", "u"}, {"method", "GET"}, {"body", Json::object()}}, "body"},
        {"headers string", {{"url", "u"}, {"method", "GET"}, {"headers", "a: b"}}, "headers"},
        {"headers array", {{"url", "u"}, {"method", "GET"}, {"headers", Json::array()}}, "headers"},
        {"headers true", {{"url", "u"}, {"method", "GET"}, {"headers", true}}, "headers"},
        {"header value number", {{"url", "u"}, {"method", "GET"}, {"headers", {{"a", 1}}}}, "headers"},
        {"header value null", {{"url", "u"}, {"method", "GET"}, {"headers", {{"a", nullptr}}}}, "headers"},
        {"body checked before headers", {{"url", "u"}, {"method", "GET"}, {"body", 1}, {"headers", 1}}, "body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = read_relay_request(c.args);
        ASSERT_TRUE(std::holds_alternative<std::string>(result));
        const std::string& error = std::get<std::string>(result);
        EXPECT_EQ(error.rfind(std::string("invalid args `") + c.member + "` for command `hl_fetch`: ", 0), 0u)
            << error;
    }
}

TEST(RelayRequest, OptionalMembersAndIgnoredExtras) {
    auto read = [](Json args) { return std::get<RelayRequest>(read_relay_request(args)); };

    RelayRequest bare = read({{"url", "https://x/a"}, {"method", "get"}, {"extra", 1}});
    EXPECT_EQ(bare.url, "https://x/a");
    EXPECT_EQ(bare.method, "get");  // passed on in its own case
    EXPECT_FALSE(bare.body);
    EXPECT_FALSE(bare.headers);

    RelayRequest nulls = read({{"url", "u"}, {"method", "GET"}, {"body", nullptr}, {"headers", nullptr}});
    EXPECT_FALSE(nulls.body);
    EXPECT_FALSE(nulls.headers);

    RelayRequest empty = read({{"url", "u"}, {"method", "GET"}, {"body", ""}, {"headers", Json::object()}});
    ASSERT_TRUE(empty.body);
    EXPECT_EQ(*empty.body, "");
    ASSERT_TRUE(empty.headers);
    EXPECT_TRUE(empty.headers->empty());

    RelayRequest full = read({{"url", "u"}, {"method", "POST"}, {"body", "{\"a\":1}"},
                              {"headers", {{"Content-Type", "application/json"}, {"x-a", "1"}}}});
    EXPECT_EQ(*full.body, "{\"a\":1}");
    EXPECT_EQ(full.headers->at("Content-Type"), "application/json");
    EXPECT_EQ(full.headers->at("x-a"), "1");
}

TEST(RelayRequest, AddressPrefixIsComparedByteForByte) {
    const std::string prefix = "https://hafenlager.example/";
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://hafenlager.example/", true},
        {"https://hafenlager.example/api/calls?x=1", true},
        {"https://hafenlager.example/../etc", true},  // the prefix alone decides
        {"https://hafenlager.example", false},
        {"https://Hafenlager.example/api", false},
        {"HTTPS://hafenlager.example/api", false},
        {"http://hafenlager.example/api", false},
        {"https://hafenlager.example:443/api", false},
        {"https://hafenlager.example.evil.test/", false},
        {"https://hafenlager.example?/", false},
        {"https://hafenlager.example@evil.test/", false},
        {"https://hafenlager%2Eexample/", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(relay_url_allowed(url, prefix), allowed) << url;
}

TEST(RelayReply, MembersInOrderAndEscaped) {
    RelayReply reply;
    reply.status = 404;
    reply.headers = {{"x-q", "say \"hi\" \\ there"}};
    reply.body_b64 = "QUJD";
    EXPECT_EQ(write_relay_reply(reply),
              R"({"status":404,"headers":{"x-q":"say \"hi\" \\ there"},"body":"QUJD"})");

    EXPECT_EQ(write_relay_reply(RelayReply{200, {}, ""}), R"({"status":200,"headers":{},"body":""})");

    RelayReply many{65535, {{"a", "1"}, {"b", "2"}, {"content-type", "text/plain; charset=utf-8"}}, "AA=="};
    const Json parsed = Json::parse(write_relay_reply(many));
    EXPECT_EQ(parsed["status"], 65535);
    EXPECT_EQ(parsed["headers"].size(), 3u);
    EXPECT_EQ(parsed["headers"]["content-type"], "text/plain; charset=utf-8");
    EXPECT_EQ(parsed["body"], "AA==");
}

}  // namespace
}  // namespace orvane
