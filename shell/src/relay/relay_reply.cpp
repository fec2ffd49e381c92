// The Relay reply for the page: status and headers as JSON, the Base64 body beside them.
#include <string>

#include "relay.hpp"

namespace orvane {
namespace {

// Header names and values reaching here are printable ASCII; the JSON library
// still does the escaping so that a quote or backslash can never break out.
std::string json_string(const std::string& text) {
    return shell::Json(text).dump(-1, ' ', false, shell::Json::error_handler_t::replace);
}

}  // namespace

std::string relay_reply_head(const RelayReply& reply) {
    std::string head = "{\"status\":" + std::to_string(reply.status) + ",\"headers\":{";
    bool first = true;
    for (const auto& [name, value] : reply.headers) {
        if (!first) head += ',';
        first = false;
        head += json_string(name);
        head += ':';
        head += json_string(value);
    }
    head += "}}";
    return head;
}

std::string write_relay_reply(const RelayReply& reply) {
    return shell::json_with_text_member(relay_reply_head(reply), "body", reply.body_b64);
}

void answer_with_relay_reply(const shell::Reply& answer, RelayReply&& reply) {
    // The Base64 body goes over as it is: it is never written into JSON text.
    shell::resolve_with_text_member(answer, relay_reply_head(reply), "body", std::move(reply.body_b64));
}

}  // namespace orvane
