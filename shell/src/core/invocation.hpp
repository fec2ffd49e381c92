// A page's call of a native command, as the bridge hands it to native code.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace shell {

using Json = nlohmann::json;

// Where the invoking document comes from. The shell decides this itself from
// the web view's committed address, never from anything the message claims.
struct PageOrigin {
    bool local = false;  // served by the shell under the private origin
    std::string url;     // the document's address
};

// Answers an invocation exactly once. Both functions may be called from any
// thread; the shell delivers the answer to the page on the main thread.
struct Reply {
    std::function<void(std::string json_text)> resolve;  // a JSON text
    std::function<void(std::string error)> reject;       // a plain error text
    // Optional: resolves with a JSON object to which the receiver adds one
    // more string member, given as its plain text. A large text (a relayed
    // body) then never has to be written into JSON or parsed out of it.
    std::function<void(std::string json_object, std::string member, std::string text)> resolve_with_text;
};

// `json_object` (an object's JSON text) with the string member `member`
// holding `text` added last.
std::string json_with_text_member(std::string json_object, const std::string& member, const std::string& text);

// Resolves with `json_object` plus the string member `member` holding `text`,
// through resolve_with_text where the receiver has it, else as one JSON text
// (the member last).
void resolve_with_text_member(const Reply& reply, std::string json_object, const std::string& member,
                              std::string text);

struct Invocation {
    std::string command;       // full name, e.g. "hl_fetch" or "window|inner_size"
    Json args;                 // the argument object (any JSON value)
    std::string window_label;  // invoking window
    std::string webview_label; // invoking web view
    PageOrigin origin;
    Reply reply;
};

}  // namespace shell
