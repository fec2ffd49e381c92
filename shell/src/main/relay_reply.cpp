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

}  // namespace

std::string write_relay_reply(const RelayReply& reply) {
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

    // The Base64 alphabet needs no escaping, so the body is copied as it is;
    // one exact reservation keeps a 64 MiB body from being copied twice.
    std::string out;
    out.reserve(head.size() + reply.body_b64.size() + 2);
    out += head;
    out += reply.body_b64;
    out += "\"}";
    return out;
}

}  // namespace orvane
