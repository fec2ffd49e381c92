// The relayed HTTP exchange against a loopback server that answers crafted
// bytes and echoes what came on the wire.
#include <gtest/gtest.h>

#include "exchange.hpp"
#include "support/wire_server.hpp"

namespace orvane {
namespace {

// The body size the exchange is expected to stop at; the body-limit test checks replies at, just
// under and over it.
constexpr std::size_t kLimit = 67'108'864;

// Holds either a reply or an error text; body is filled from body_b64 only when fetch is asked to
// decode.
struct Outcome {
    std::optional<RelayReply> reply;
    std::string error;
    std::string body;  // decoded

    // Dereferences reply, so callers check it first; a null result for an absent name lets
    // EXPECT_FALSE test absence directly.
    const std::string* header(const std::string& name) const {
        auto it = reply->headers.find(name);
        return it == reply->headers.end() ? nullptr : &it->second;
    }
};

// Runs one exchange and trusts the loopback server's test CA unless told not to; the body-limit
// test passes decode = false and decodes only the tail of its very large texts.
Outcome fetch(std::string method, std::string url, std::optional<std::string> body = std::nullopt,
              std::optional<HeaderMap> headers = std::nullopt, bool trust_test_ca = true, bool decode = true) {
    ExchangeOptions options;
    if (trust_test_ca) options.ca_file_for_tests = test::wire_server().ca_file;
    auto result = hl_fetch_exchange(std::move(method), std::move(url), std::move(body), std::move(headers), options);
    Outcome out;
    if (auto* error = std::get_if<std::string>(&result)) {
        out.error = *error;
    } else {
        out.reply = std::get<RelayReply>(std::move(result));
        if (decode) out.body = test::base64_decode(out.reply->body_b64);
    }
    return out;
}

// Collects lines up to the first empty one, which ends the head, or until no CRLF is left:
// "A\r\nB\r\n\r\nx" gives {"A", "B"}.
std::vector<std::string> head_lines(const std::string& raw) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (;;) {
        const auto end = raw.find("\r\n", at);
        if (end == std::string::npos || end == at) break;
        lines.push_back(raw.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The /echo reply carries the raw request, so what follows the first blank line is the body as it
// went on the wire, chunk framing included.
std::string request_body(const std::string& raw) { return raw.substr(raw.find("\r\n\r\n") + 4); }

// A reference to the function, so each server() call goes through test::wire_server.
const auto& server = test::wire_server;

// Pins the exact order: Host, the client's User-Agent, Accept, the page's headers, then the
// lower-case accept-encoding and Content-Length last.
TEST(ExchangeWire, RequestLinesInTheirOrder) {
    const Outcome out = fetch("POST", server().http("/echo"), "abc", HeaderMap{{"X-One", "1"}});
    ASSERT_TRUE(out.reply) << out.error;
    const auto lines = head_lines(out.body);
    const std::vector<std::string> expected = {
        "POST /echo HTTP/1.1",
        "Host: 127.0.0.1:" + std::to_string(server().http_port),
        lines.size() > 2 ? lines[2] : "",
        "Accept: */*",
        "X-One: 1",
        "accept-encoding: gzip",
        "Content-Length: 3",
    };
    EXPECT_EQ(lines, expected);
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(lines.at(2).rfind("User-Agent: libcurl/", 0), 0u);
    EXPECT_EQ(request_body(out.body), "abc");
}

TEST(ExchangeWire, WhatTheRequestCarries) {
    struct Case {
        const char* name;
        std::string method;
        std::string path;
        std::optional<std::string> body;
        HeaderMap headers;
        std::vector<std::string> present;  // lines that must be there
        std::vector<std::string> absent;   // line starts that must not
        std::string sent_body;
    };
    // The Host line the client builds from the URL; the case that sends HOST from the page must
    // still show exactly this line.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server().http_port);
    const std::vector<Case> cases = {
        {"no body: no length", "POST", "/echo", std::nullopt, {}, {"POST /echo HTTP/1.1"},
         {"Content-Length", "Content-Type", "Transfer-Encoding"}, ""},
        {"empty body: length 0", "POST", "/echo", "", {}, {"Content-Length: 0"}, {"Content-Type", "Expect"}, ""},
        {"method case kept, body with GET", "get", "/echo", "x", {}, {"get /echo HTTP/1.1", "Content-Length: 1"}, {}, "x"},
        {"host and content-length from the page are dropped", "PUT", "/echo", "abcd",
         {{"HOST", "evil.test"}, {"content-LENGTH", "99"}}, {host, "Content-Length: 4"}, {"HOST", "content-LENGTH"},
         "abcd"},
        {"page's user-agent and accept replace the client's", "GET", "/echo", std::nullopt,
         {{"user-agent", "page/1"}, {"accept", "application/json"}}, {"user-agent: page/1", "accept: application/json"},
         {"User-Agent", "Accept:"}, ""},
        {"range: no gzip asked", "GET", "/echo", std::nullopt, {{"Range", "bytes=0-1"}}, {"Range: bytes=0-1"},
         {"accept-encoding"}, ""},
        {"page's accept-encoding only", "GET", "/echo", std::nullopt, {{"Accept-Encoding", "br"}},
         {"Accept-Encoding: br"}, {"accept-encoding"}, ""},
        {"blanks trimmed, empty value sent", "GET", "/echo", std::nullopt, {{"X-Pad", " \tpadded \t"}, {"X-Empty", ""}},
         {"X-Pad: padded", "X-Empty:"}, {}, ""},
        {"names differing in case both go", "GET", "/echo", std::nullopt, {{"x-twice", "a"}, {"X-Twice", "b"}},
         {"x-twice: a", "X-Twice: b"}, {}, ""},
        {"page's content-type kept", "POST", "/echo", "{}", {{"Content-Type", "application/json"}},
         {"Content-Type: application/json", "Content-Length: 2"}, {}, "{}"},
        {"dot segments resolved, blanks encoded", "GET", "/a/../echo?q=a b", std::nullopt, {},
         {"GET /echo?q=a%20b HTTP/1.1"}, {}, ""},
        {"chunked when the page says so", "POST", "/echo", "hello", {{"Transfer-Encoding", "chunked"}},
         {"Transfer-Encoding: chunked"}, {"Content-Length"}, "5\r\nhello\r\n0\r\n\r\n"},
    };
    // SCOPED_TRACE labels every failure below with the case name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = fetch(c.method, server().http(c.path), c.body, c.headers);
        ASSERT_TRUE(out.reply) << out.error;
        const auto lines = head_lines(out.body);
        for (const auto& line : c.present)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line;
        // Prefix checks are case-sensitive, so "User-Agent" catches only the client's own line and
        // not the page's lower-case one, and "Accept:" does not match an Accept-Encoding line.
        for (const auto& start : c.absent)
            for (const auto& line : lines) EXPECT_NE(line.rfind(start, 0), 0u) << "unexpected: " << line;
        // Exactly one Host line in every case, even when the page sent its own.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("Host:", 0) == 0; }), 1);
        EXPECT_EQ(request_body(out.body), c.sent_body);
    }
}

TEST(ExchangeWire, BadHeaderOrMethodFailsBeforeAnythingIsSent) {
    // The address refuses connections: a check that came too late would
    // report the connection error instead.
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(test::closed_port()) + "/x";
    // Non-ASCII bytes, CR LF, DEL, an empty name, a blank or a colon in a name are each refused
    // with a named error.
    const std::vector<std::pair<HeaderMap, std::string>> cases = {
        {{{"X-Name", "M\xC3\xBCller"}}, "invalid HTTP header value"},
        {{{"X-Split", "a\r\nInjected: 1"}}, "invalid HTTP header value"},
        {{{"X-Del", "a\x7F"}}, "invalid HTTP header value"},
        {{{"", "empty name"}}, "invalid HTTP header name"},
        {{{"Bad Name", "x"}}, "invalid HTTP header name"},
        {{{"X:Colon", "x"}}, "invalid HTTP header name"},
    };
    for (const auto& [headers, error] : cases) {
        const Outcome out = fetch("GET", nowhere, std::nullopt, headers);
        EXPECT_NE(out.error.find(error), std::string::npos) << out.error;
    }
    // A method holding a blank and CR LF, and an empty method, are refused before any connection
    // is tried.
    EXPECT_NE(fetch("GET / HTTP/1.1\r\nX:", nowhere).error.find("invalid HTTP method"), std::string::npos);
    EXPECT_NE(fetch("", nowhere).error.find("invalid HTTP method"), std::string::npos);
    // A tab is allowed in a value.
    EXPECT_TRUE(fetch("GET", server().http("/echo"), std::nullopt, HeaderMap{{"X-Tab", "a\tb"}}).reply);
}

TEST(ExchangeWire, GzipIsUndoneOtherCodingsAreLeftAsReceived) {
    // Both coding names are undone; the body's length and coding headers are removed since they no
    // longer describe the decoded body, while other headers such as x-kept stay.
    for (const char* coding : {"gzip", "x-gzip"}) {
        const Outcome out = fetch("GET", server().http(std::string("/gzip?coding=") + coding));
        ASSERT_TRUE(out.reply) << out.error;
        EXPECT_EQ(out.body, "hello gzip");
        EXPECT_FALSE(out.header("content-encoding"));
        EXPECT_FALSE(out.header("content-length"));
        EXPECT_TRUE(out.header("x-kept"));
    }
    // Not exactly "gzip": left alone, with its header.
    const Outcome upper = fetch("GET", server().http("/gzip?coding=GZIP"));
    ASSERT_TRUE(upper.reply);
    EXPECT_EQ(upper.body.substr(0, 2), "\x1f\x8b");
    EXPECT_EQ(*upper.header("content-encoding"), "GZIP");

    // A coding other than gzip passes through untouched, so the 9 body bytes match the
    // content-length of 9.
    const Outcome br = fetch("GET", server().http("/coded"));
    ASSERT_TRUE(br.reply) << br.error;
    EXPECT_EQ(br.body, std::string("\x0b\x02\x80hello\x03"));
    EXPECT_EQ(*br.header("content-encoding"), "br");
    EXPECT_EQ(*br.header("content-length"), "9");

    // A gzip body that cannot be decoded turns the whole exchange into an error text with this
    // prefix.
    const Outcome corrupt = fetch("GET", server().http("/badgzip"));
    EXPECT_EQ(corrupt.error.rfind("error decoding response body", 0), 0u) << corrupt.error;
}

TEST(ExchangeWire, BodyLimitCountsDecodedBytesAndCutsSilently) {
    struct Case {
        const char* path;
        std::size_t expected;
    };
    // The cases are exactly the limit, 1000 bytes over, one byte under, and a gzip body that
    // decodes to 100,000 bytes over the limit, so the cut applies to decoded bytes.
    for (const Case& c : {Case{"/size/67108864", kLimit}, Case{"/size/67109864", kLimit},
                          Case{"/size/67108863", kLimit - 1}, Case{"/gzip?size=67208864", kLimit}}) {
        SCOPED_TRACE(c.path);
        // decode = false keeps the multi-megabyte text encoded; only its tail is decoded below.
        const Outcome out = fetch("GET", server().http(c.path), std::nullopt, std::nullopt, true, false);
        ASSERT_TRUE(out.reply) << out.error;
        EXPECT_EQ(out.reply->status, 200);
        const std::string& text = out.reply->body_b64;
        // The cut is silent: status 200, no error, and a text of exactly the encoded length of
        // expected bytes.
        ASSERT_EQ(text.size(), (c.expected + 2) / 3 * 4);
        // The server's bytes count up modulo 251: the cut keeps the first bytes.
        const std::size_t tail_from = c.expected / 3 * 3 - 3;
        const std::string tail = test::base64_decode(text.substr(tail_from / 3 * 4));
        ASSERT_EQ(tail.size(), c.expected - tail_from);
        // Byte 67,108,863 of the server's pattern is 67,108,863 % 251 = 248; an earlier or later
        // cut would end on another value.
        EXPECT_EQ(static_cast<unsigned char>(tail.back()), (c.expected - 1) % 251);
        if (std::string(c.path) == "/size/67109864") {
            // The reply keeps the server's content-length though fewer bytes were delivered.
            EXPECT_EQ(*out.header("content-length"), "67109864");  // headers as received
        }
    }
}

TEST(ExchangeWire, ResponsesWithoutBodyAndErrorStatuses) {
    // HEAD gets no body though content-length says 10; the lower-case method is treated the same.
    const Outcome head = fetch("HEAD", server().http("/size/10"));
    ASSERT_TRUE(head.reply) << head.error;
    EXPECT_EQ(head.reply->body_b64, "");
    EXPECT_EQ(*head.header("content-length"), "10");

    const Outcome lower_head = fetch("head", server().http("/size/10"));
    ASSERT_TRUE(lower_head.reply) << lower_head.error;
    EXPECT_EQ(lower_head.reply->body_b64, "");

    const Outcome no_content = fetch("GET", server().http("/status/204"));
    ASSERT_TRUE(no_content.reply) << no_content.error;
    EXPECT_EQ(no_content.reply->status, 204);
    EXPECT_EQ(no_content.reply->body_b64, "");

    // Error statuses are ordinary replies with their body, not error texts.
    for (int status : {404, 500}) {
        const Outcome out = fetch("GET", server().http("/status/" + std::to_string(status) + "?body=gone"));
        ASSERT_TRUE(out.reply) << out.error;
        EXPECT_EQ(out.reply->status, status);
        EXPECT_EQ(out.body, "gone");
    }

    // A reply with no header fields whose body runs until the connection closes yields an empty
    // header map and an empty body.
    const Outcome until_close = fetch("GET", server().http("/empty"));
    ASSERT_TRUE(until_close.reply) << until_close.error;
    EXPECT_TRUE(until_close.reply->headers.empty());
    EXPECT_EQ(until_close.reply->body_b64, "");
}

TEST(ExchangeWire, FirstValueOfPrintableHeadersOnly) {
    // Of several set-cookie fields only the first value comes back, and values are trimmed.
    const Outcome cookies = fetch("GET", server().http("/cookies"));
    ASSERT_TRUE(cookies.reply) << cookies.error;
    EXPECT_EQ(*cookies.header("set-cookie"), "a=1");
    EXPECT_EQ(*cookies.header("x-spaced"), "padded");

    const Outcome odd = fetch("GET", server().http("/nonascii"));
    ASSERT_TRUE(odd.reply) << odd.error;
    EXPECT_FALSE(odd.header("x-name"));   // UTF-8 but not ASCII
    EXPECT_FALSE(odd.header("x-latin"));  // not even UTF-8
    // The name is dropped entirely instead of falling back to a later usable value.
    EXPECT_FALSE(odd.header("x-dup"));    // an unusable first value removes the name
    EXPECT_EQ(*odd.header("x-ok"), "fine");
}

TEST(ExchangeWire, HeadLimits) {
    struct Case {
        const char* path;
        bool ok;
        const char* error;
    };
    // 100 fields pass and 101 fail; a line of 102,399 bytes passes and one of 102,401 fails; a
    // hundred 3000-byte fields, about 300,000 bytes of head, still pass.
    for (const Case& c : {Case{"/fields/100", true, ""}, Case{"/fields/101", false, "more than 100 header fields"},
                          Case{"/longline/102399", true, ""}, Case{"/longline/102401", false, "too"},
                          Case{"/fields/100?width=3000", true, ""}}) {
        SCOPED_TRACE(c.path);
        const Outcome out = fetch("GET", server().http(c.path));
        EXPECT_EQ(bool(out.reply), c.ok) << out.error;
        if (!c.ok) {
            EXPECT_NE(out.error.find(c.error), std::string::npos) << out.error;
        }
    }
}

TEST(ExchangeWire, OverlongStatusLineAndNulBytesAreNamed) {
    // libcurl keeps lines below 102,400 bytes; a longer status line is named as such.
    const Outcome fits = fetch("GET", server().http("/longstatus/102399"));
    ASSERT_TRUE(fits.reply) << fits.error;
    EXPECT_EQ(fits.reply->status, 200);
    // Both the first length that no longer fits and a far longer one get the same fixed error
    // text.
    for (const char* path : {"/longstatus/102400", "/longstatus/1000000"}) {
        const Outcome out = fetch("GET", server().http(path));
        EXPECT_EQ(out.error, "error reading response: the status line is longer than libcurl reads (102399 bytes)")
            << path;
    }
    // libcurl itself refuses a response with a NUL byte in its head, and says so.
    const Outcome nul = fetch("GET", server().http("/nulheader"));
    EXPECT_EQ(nul.error, "error reading response: Nul byte in header");
}

TEST(ExchangeWire, SilentServerEndsAfterTheStallBound) {
    // A one-second stall bound keeps the test short; it covers a server that never answers and a
    // body that stops midway.
    ExchangeOptions options;
    options.stall_seconds = 1;
    for (const char* path : {"/silent", "/stallbody"}) {
        auto result = hl_fetch_exchange("GET", server().http(path), std::nullopt, std::nullopt, options);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << path;
        const std::string& error = std::get<std::string>(result);
        EXPECT_NE(error.find("no data from the server for 1 s"), std::string::npos) << path << ": " << error;
    }
}

TEST(ExchangeWire, TransportAndReadFailuresAreErrorTexts) {
    // A refused connection is reported as a sending error.
    const Outcome refused = fetch("GET", "http://127.0.0.1:" + std::to_string(test::closed_port()) + "/");
    EXPECT_EQ(refused.error.rfind("error sending request: ", 0), 0u) << refused.error;

    // A broken chunk and a body shorter than announced fail while reading the body, not the head.
    for (const char* path : {"/brokenchunk", "/shortbody"}) {
        const Outcome out = fetch("GET", server().http(path));
        EXPECT_EQ(out.error.rfind("error reading response body: ", 0), 0u) << path << ": " << out.error;
    }

    // An unparsable address and an ftp URL give some error text; its wording is not pinned.
    const Outcome bad_address = fetch("GET", "not an address");
    EXPECT_FALSE(bad_address.error.empty());
    EXPECT_FALSE(fetch("GET", "ftp://127.0.0.1/").error.empty());
}

TEST(ExchangeWire, EnvironmentProxiesAreIgnored) {
    // Every proxy variable points at a port that refuses connections, so a fetch that used one
    // would fail.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(test::closed_port());
    const char* names[] = {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"};
    for (const char* name : names) setenv(name, proxy.c_str(), 1);
    const Outcome plain = fetch("GET", server().http("/status/200?body=direct"));
    const Outcome secure = fetch("GET", server().https("/status/200?body=direct"));
    // Unset before any ASSERT, so an early return cannot leave the variables set for later tests.
    for (const char* name : names) unsetenv(name);
    ASSERT_TRUE(plain.reply) << plain.error;
    EXPECT_EQ(plain.body, "direct");
    ASSERT_TRUE(secure.reply) << secure.error;
}

TEST(ExchangeWire, CertificatesAreVerified) {
    const Outcome trusted = fetch("GET", server().https("/status/200?body=tls"));
    ASSERT_TRUE(trusted.reply) << trusted.error;
    EXPECT_EQ(trusted.body, "tls");

    // Without the test CA only the built-in public roots count.
    const Outcome untrusted = fetch("GET", server().https("/status/200"), std::nullopt, std::nullopt, false);
    EXPECT_EQ(untrusted.error.rfind("error sending request: ", 0), 0u) << untrusted.error;
    EXPECT_NE(untrusted.error.find("certificate"), std::string::npos) << untrusted.error;
}

TEST(ExchangeWire, RedirectionChainAndLimit) {
    // The /hop/4 chain reaches its end; /hop/5 stops with a redirect-count error.
    const Outcome four = fetch("GET", server().http("/hop/4"));
    ASSERT_TRUE(four.reply) << four.error;
    EXPECT_EQ(four.reply->status, 200);
    EXPECT_EQ(four.body, "arrived");

    const Outcome five = fetch("GET", server().http("/hop/5"));
    EXPECT_NE(five.error.find("too many redirects"), std::string::npos) << five.error;
}

TEST(ExchangeWire, RedirectionMethodsAndFinalResponses) {
    struct Case {
        const char* name;
        std::string method;
        int status;
        int final_status;         // the status the page gets
        std::string echoed_line;  // the request line that reached /echo, when followed
    };
    // Followed cases reach /echo and show the request line it received; final cases return the
    // redirect response itself.
    const std::vector<Case> cases = {
        {"303 after POST: GET without body", "POST", 303, 200, "GET /echo HTTP/1.1"},
        {"301 after POST", "POST", 301, 200, "GET /echo HTTP/1.1"},
        {"302 after lower-case post", "post", 302, 200, "GET /echo HTTP/1.1"},
        {"302 keeps HEAD", "HEAD", 302, 200, ""},
        {"307 after POST is final", "POST", 307, 307, ""},
        {"308 after DELETE is final", "DELETE", 308, 308, ""},
        {"307 keeps OPTIONS", "OPTIONS", 307, 200, "OPTIONS /echo HTTP/1.1"},
        {"300 is final", "GET", 300, 300, ""},
        {"304 is final", "GET", 304, 304, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sends a body and a content type, to show what survives the hop.
        const Outcome out = fetch(c.method, server().http("/status/" + std::to_string(c.status) + "?location=/echo"),
                                  "payload", HeaderMap{{"Content-Type", "text/plain"}});
        ASSERT_TRUE(out.reply) << out.error;
        EXPECT_EQ(out.reply->status, c.final_status);
        // A final redirect passes its Location through unresolved.
        if (c.final_status != 200) {
            EXPECT_EQ(*out.header("location"), "/echo");
            continue;
        }
        // A HEAD that was followed has no echoed body to inspect.
        if (c.echoed_line.empty()) continue;
        const auto lines = head_lines(out.body);
        EXPECT_EQ(lines.at(0), c.echoed_line);
        // After a method change to GET the page's Content-Type is still sent, but the body and its
        // length are not.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Content-Type: text/plain"), lines.end());
        for (const auto& line : lines) EXPECT_NE(line.rfind("Content-Length", 0), 0u) << line;
        EXPECT_EQ(request_body(out.body), "");
    }

    // A 302 without Location is final and keeps its body.
    const Outcome no_location = fetch("GET", server().http("/status/302?body=stay"));
    ASSERT_TRUE(no_location.reply) << no_location.error;
    EXPECT_EQ(no_location.reply->status, 302);
    EXPECT_EQ(no_location.body, "stay");

    // A redirect to an ftp URL ends the exchange with an error.
    EXPECT_FALSE(fetch("GET", server().http("/status/302?location=ftp://127.0.0.1/x")).error.empty());
}

TEST(ExchangeWire, RedirectionToAnotherHostLeavesCredentialsBehind) {
    // The same server under another host name, so the hop counts as going to another host.
    const std::string other = "http://localhost:" + std::to_string(server().http_port) + "/echo";
    const Outcome out = fetch("GET", server().http("/status/302?location=" + other), std::nullopt,
                              HeaderMap{{"Cookie", "s=1"}, {"AUTHORIZATION", "Bearer t"}, {"X-Keep", "yes"}});
    ASSERT_TRUE(out.reply) << out.error;
    const auto lines = head_lines(out.body);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Host: localhost:" + std::to_string(server().http_port)),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "X-Keep: yes"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "accept-encoding: gzip"), lines.end());
    // Cookie and AUTHORIZATION are dropped although the page sent them in these casings, while
    // X-Keep and the client's own accept-encoding stay.
    for (const auto& line : lines) {
        EXPECT_NE(line.rfind("Cookie", 0), 0u) << line;
        EXPECT_NE(line.rfind("AUTHORIZATION", 0), 0u) << line;
    }
}

}  // namespace
}  // namespace orvane
