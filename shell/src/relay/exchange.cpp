// One relayed HTTP exchange over libcurl. Redirections are followed here, not
// by libcurl, because the relay's rules for methods, carried headers and the
// redirect limit differ from libcurl's own.
#include "exchange.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "exchange_headers.hpp"
#include "redirect.hpp"
#include "response_body.hpp"
#include "response_head.hpp"

extern "C" const unsigned char orvane_ca_roots[];
extern "C" const unsigned long long orvane_ca_roots_size;

namespace orvane {
namespace {

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderLines = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

constexpr long kConnectTimeoutMs = 30'000;
constexpr long kReceiveBuffer = 512 * 1024;  // fewer, larger writes for bodies up to 64 MiB

// One request of the exchange; a redirection makes the next one.
struct Hop {
    std::string method;
    std::string url;
    std::optional<std::string> body;
    HeaderList headers;  // the page's, after the filter
};

// What one request's response brought, filled by libcurl's callbacks.
struct Transfer {
    const Hop* hop = nullptr;
    int redirects_followed = 0;
    ResponseHead head;
    ResponseBody body;
    std::optional<Hop> next;  // set when the response is a redirection to follow
    std::string error;        // set by the callbacks to end the exchange
};

const std::string& user_agent() {
    static const std::string agent = std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
    return agent;
}

void init_client_library() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body length a response announces, or 0 when it names none or no number.
std::size_t announced_length(const HeaderList& fields) {
    const std::string text = first_value(fields, "content-length");
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return (ec == std::errc() && end == text.data() + text.size()) ? value : 0;
}

// The header block of a final response has ended: decide whether to follow a
// redirection (and read no body) or to read this response's body.
bool on_head_complete(Transfer& t) {
    const Hop& hop = *t.hop;
    if (is_redirect_status(t.head.status)) {
        if (t.redirects_followed == kMaxRedirects) {
            t.error = "error following redirect: too many redirects (4 followed)";
            return false;
        }
        const std::string location = first_value(t.head.fields, "location");
        const bool has_location = std::any_of(t.head.fields.begin(), t.head.fields.end(),
                                              [](const auto& f) { return same_name(f.first, "location"); });
        const auto method = has_location ? redirected_method(t.head.status, hop.method) : std::nullopt;
        if (method) {
            ResolvedLocation target = resolve_location(hop.url, location);
            if (!target.error.empty()) {
                t.error = target.error;
                return false;
            }
            t.next = Hop{*method, target.url, std::nullopt, carried_headers(hop.headers)};
            return false;  // its body is of no use: stop here
        }
    }
    const std::string coding = first_value(t.head.fields, "content-encoding");
    if (coding == "gzip" || coding == "x-gzip") {
        t.body = ResponseBody(true, 0);
        // The page gets the decoded bytes, so these no longer describe them.
        remove_fields(t.head.fields, "content-encoding");
        remove_fields(t.head.fields, "content-length");
    } else if (!same_name(hop.method, "HEAD") && t.head.status != 204 && t.head.status != 304) {
        t.body = ResponseBody(false, announced_length(t.head.fields));
    }
    return true;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    const bool was_complete = t.head.complete;
    if (!t.head.take_line(std::string_view(data, length))) {
        t.error = t.head.error;
        return 0;
    }
    if (!was_complete && t.head.complete && !on_head_complete(t)) return 0;
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Stopping the transfer is how the rest past the limit stays unread.
    return t.body.take(data, length) ? length : 0;
}

// What libcurl knows of how far one request got.
struct Progress {
    bool request_sent = false;  // connected, and the request is on its way
    long stall_seconds = 0;
};

// libcurl's own description, prefixed with the stage the exchange had reached.
std::string client_error(CURLcode code, const char* detail, const ResponseHead& head, const Progress& progress) {
    const char* stage = head.complete  ? "error reading response body: "
                        : head.started || progress.request_sent ? "error reading response: "
                                                                : "error sending request: ";
    // libcurl reports a line above its own size bound as out of memory; before
    // any header line that can only be the status line.
    if (code == CURLE_OUT_OF_MEMORY && !head.complete && progress.request_sent) {
        return head.started ? "error reading response: response header too large"
                            : "error reading response: the status line is longer than libcurl reads (102399 bytes)";
    }
    if (code == CURLE_OPERATION_TIMEDOUT && progress.request_sent) {
        return stage + std::string("no data from the server for ") + std::to_string(progress.stall_seconds) + " s";
    }
    return stage + std::string(detail[0] ? detail : curl_easy_strerror(code));
}

// Sets every option anew for one request on the exchange's handle.
bool configure(CURL* h, const Hop& hop, CURLU* url, curl_slist* lines, Transfer& t, char* error_buffer,
               const ExchangeOptions& options) {
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK; };
    set(CURLOPT_ERRORBUFFER, error_buffer);
    set(CURLOPT_CURLU, url);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    // A server that accepts and then falls silent must not hold the page's
    // promise and this thread for ever.
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, options.stall_seconds);
    // No proxy, and none taken from the environment either.
    set(CURLOPT_PROXY, "");
    set(CURLOPT_NOPROXY, "*");
    set(CURLOPT_TCP_NODELAY, 1L);
    set(CURLOPT_SSLVERSION, long{CURL_SSLVERSION_TLSv1_2} | long{CURL_SSLVERSION_MAX_TLSv1_3});
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // Only the roots built into the program: the system's file and folder
    // defaults that libcurl was built with are switched off.
    set(CURLOPT_CAPATH, static_cast<char*>(nullptr));
    if (options.ca_file_for_tests) {
        set(CURLOPT_CAINFO, options.ca_file_for_tests->c_str());
    } else {
        set(CURLOPT_CAINFO, static_cast<char*>(nullptr));
        curl_blob roots{const_cast<unsigned char*>(orvane_ca_roots), static_cast<size_t>(orvane_ca_roots_size),
                        CURL_BLOB_NOCOPY};
        set(CURLOPT_CAINFO_BLOB, &roots);
    }
    set(CURLOPT_USERAGENT, user_agent().c_str());
    set(CURLOPT_HTTP_CONTENT_DECODING, 0L);  // gzip is undone here, other codings left alone
    set(CURLOPT_BUFFERSIZE, kReceiveBuffer);
    set(CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    if (same_name(hop.method, "HEAD")) set(CURLOPT_NOBODY, 1L);  // no body follows, whatever the length says
    if (hop.body) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body->size()));
        set(CURLOPT_POSTFIELDS, hop.body->data());
    }
    set(CURLOPT_HTTPHEADER, lines);
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&t));
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    return ok;
}

// The request's header lines for libcurl, with the lines that keep libcurl
// from adding headers the page did not ask for.
std::variant<HeaderLines, std::string> header_lines(const Hop& hop) {
    HeaderLines list(nullptr, &curl_slist_free_all);
    std::vector<std::string> lines = request_header_lines(hop.headers);
    auto names = [&](std::string_view name) {
        return std::any_of(hop.headers.begin(), hop.headers.end(), [&](const auto& h) { return same_name(h.first, name); });
    };
    // "Name:" with nothing after it removes a header libcurl would add itself.
    if (hop.body && !names("content-type")) lines.push_back("Content-Type:");
    if (!names("expect")) lines.push_back("Expect:");
    for (const std::string& line : lines) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) return std::string("out of memory");
        list.release();
        list.reset(grown);
    }
    return list;
}

}  // namespace

std::variant<RelayReply, std::string> hl_fetch_exchange(std::string method, std::string url,
                                                        std::optional<std::string> body,
                                                        std::optional<HeaderMap> headers,
                                                        const ExchangeOptions& options) {
    // A method that is not a token could rewrite the request line itself.
    if (!is_token(method)) return std::string("builder error: invalid HTTP method");
    Hop hop{std::move(method), encode_address(url), std::move(body), filter_page_headers(headers)};
    url.clear();
    headers.reset();
    if (auto error = check_request_headers(hop.headers)) return *error;

    init_client_library();
    Easy easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) return std::string("error sending request: cannot create an HTTP client");

    for (int redirects = 0;; ++redirects) {
        std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> address(curl_url(), &curl_url_cleanup);
        if (!address) return std::string("out of memory");
        if (CURLUcode rc = curl_url_set(address.get(), CURLUPART_URL, hop.url.c_str(), 0); rc != CURLUE_OK)
            return std::string("builder error: ") + curl_url_strerror(rc);
        auto lines = header_lines(hop);
        if (auto* error = std::get_if<std::string>(&lines)) return *error;

        Transfer t;
        t.hop = &hop;
        t.redirects_followed = redirects;
        char error_buffer[CURL_ERROR_SIZE] = {};
        curl_easy_reset(easy.get());  // keeps this exchange's connection, clears every option
        if (!configure(easy.get(), hop, address.get(), std::get<HeaderLines>(lines).get(), t, error_buffer, options))
            return std::string("error sending request: the HTTP client refused a setting");

        const CURLcode rc = curl_easy_perform(easy.get());
        if (!t.error.empty()) return t.error;
        if (t.next) {
            hop = std::move(*t.next);
            continue;
        }
        if (!t.body.error.empty()) return t.body.error;
        const bool cut_at_limit = rc == CURLE_WRITE_ERROR && t.body.full;
        if (rc != CURLE_OK && !cut_at_limit) {
            long sent = 0;
            curl_easy_getinfo(easy.get(), CURLINFO_REQUEST_SIZE, &sent);
            return client_error(rc, error_buffer, t.head, Progress{sent > 0, options.stall_seconds});
        }
        t.body.finish();
        if (!t.body.error.empty()) return t.body.error;

        RelayReply reply;
        reply.status = static_cast<std::uint16_t>(t.head.status);
        reply.headers = result_headers(t.head.fields);
        reply.body_b64 = std::move(t.body.base64.text);
        return reply;
    }
}

}  // namespace orvane
