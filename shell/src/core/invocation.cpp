#include "invocation.hpp"

#include <algorithm>

namespace shell {

std::string json_with_text_member(std::string json_object, const std::string& member, const std::string& text) {
    // Written into the text, not through a JSON value, so the members keep
    // their order.
    const auto dump = [](const std::string& s) { return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace); };
    // Text that needs no escaping (a Base64 body) is copied as it is.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x80 && c != '"' && c != '\\';
    });
    const auto close = json_object.rfind('}');
    std::string out = json_object.substr(0, close);
    out.reserve(json_object.size() + member.size() + text.size() + 8);
    if (!Json::parse(json_object).empty()) out += ',';
    out += dump(member);
    out += ':';
    if (plain) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += dump(text);
    }
    out += json_object.substr(close);
    return out;
}

void resolve_with_text_member(const Reply& reply, std::string json_object, const std::string& member,
                              std::string text) {
    if (reply.resolve_with_text) reply.resolve_with_text(std::move(json_object), member, std::move(text));
    else reply.resolve(json_with_text_member(std::move(json_object), member, text));
}

}  // namespace shell
