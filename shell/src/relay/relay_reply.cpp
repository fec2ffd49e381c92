// Writing the Relay reply as one JSON text.
#include <string>

#include "relay.hpp"

namespace orvane {
namespace {

// Header names and values reaching here are printable ASCII; the JSON library
// still does the escaping so that a quote or backslash can never break out.
std::string json_string(const std::string& text) {
    return shell::Json(text).dump(-1, ' ', false, shell::Json::error_handler_t::replace);
}

// Everything in front of the Base64 body.
std::string reply_head(const RelayReply& reply) {
    std::string head = "{\"status\":" + std::to_string(reply.status) + ",\"headers\":{";
    bool first = true;
    for (const auto& [name, value] : reply.headers) {
        if (!first) head += ',';
        first = false;
        head += json_string(name);
        head += ':';
        head += json_string(value);
    }
    head += "},\"body\":\"";
    return head;
}

}  // namespace

// The Base64 alphabet needs no escaping, so the body goes in as it is.
std::string write_relay_reply(const RelayReply& reply) {
    RelayReply copy = reply;
    return write_relay_reply(std::move(copy));
}

std::string write_relay_reply(RelayReply&& reply) {
    const std::string head = reply_head(reply);
    std::string out = std::move(reply.body_b64);
    out.reserve(out.size() + head.size() + 2);  // no-op when the exchange left room
    out.insert(0, head);
    out += "\"}";
    return out;
}

}  // namespace orvane
