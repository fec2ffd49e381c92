#include "invocation.hpp"

namespace shell {

std::string json_with_text_member(std::string json_object, const std::string& member, const std::string& text) {
    // Written into the text, not through a JSON value, so the members keep
    // their order.
    const auto dump = [](const std::string& s) { return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace); };
    std::string addition = Json::parse(json_object).empty() ? "" : ",";
    addition += dump(member);
    addition += ':';
    addition += dump(text);
    json_object.insert(json_object.rfind('}'), addition);
    return json_object;
}

void resolve_with_text_member(const Reply& reply, std::string json_object, const std::string& member,
                              std::string text) {
    if (reply.resolve_with_text) reply.resolve_with_text(std::move(json_object), member, std::move(text));
    else reply.resolve(json_with_text_member(std::move(json_object), member, text));
}

}  // namespace shell
