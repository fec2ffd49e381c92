// Reading the `hl_fetch` argument object and checking its address.
#include <string>

#include "relay.hpp"

namespace orvane {
namespace {

using shell::Json;

std::string invalid(std::string_view member, const std::string& complaint) {
    return "invalid args `" + std::string(member) + "` for command `hl_fetch`: " + complaint;
}

std::string wrong_type(const Json& value, std::string_view expected) {
    return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected);
}

// A missing member and a member that is not an object's member read the same.
const Json* member(const Json& args, const char* name) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(name);
    return it == args.end() ? nullptr : &*it;
}

// url and method: present and a string; on a fault, `error` gets the text.
bool read_text(const Json& args, const char* name, std::string& out, std::string& error) {
    const Json* v = member(args, name);
    if (!v) {
        error = invalid(name, std::string("missing field `") + name + "`");
        return false;
    }
    if (!v->is_string()) {
        error = invalid(name, wrong_type(*v, "a string"));
        return false;
    }
    out = v->get<std::string>();
    return true;
}

}  // namespace

std::variant<RelayRequest, std::string> read_relay_request(const Json& args) {
    // Raw bytes are no argument object at all: nothing can be read from them.
    if (args.is_binary()) return invalid("url", wrong_type(args, "a JSON object"));

    RelayRequest request;
    std::string error;
    if (!read_text(args, "url", request.url, error)) return error;
    if (!read_text(args, "method", request.method, error)) return error;

    if (const Json* body = member(args, "body"); body && !body->is_null()) {
        if (!body->is_string()) return invalid("body", wrong_type(*body, "a string or null"));
        request.body = body->get<std::string>();
    }

    if (const Json* headers = member(args, "headers"); headers && !headers->is_null()) {
        if (!headers->is_object()) return invalid("headers", wrong_type(*headers, "a map or null"));
        HeaderMap map;
        for (const auto& [name, value] : headers->items()) {
            if (!value.is_string())
                return invalid("headers", wrong_type(value, "a string") + " (header `" + name + "`)");
            map[name] = value.get<std::string>();
        }
        request.headers = std::move(map);
    }
    return request;
}

bool relay_url_allowed(std::string_view url, std::string_view prefix) {
    // Bytes only: no parsing, decoding or case folding may widen what passes.
    return url.size() >= prefix.size() && url.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace orvane
