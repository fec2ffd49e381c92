#include <openssl/crypto.h>

#include <cstring>
#include <variant>

#include "state.hpp"

namespace shell {
namespace {

constexpr const char* handler_name = "orvane";

// The largest argument text a keyed message may carry: well above a relayed
// request with a 64 MiB body in Base64, far below what would strain the window.
constexpr std::size_t max_message_bytes = 160u * 1024 * 1024;

// Holds the web view's reply until the answer comes back to the UI thread.
struct PendingReply {
    Application* app;
    WebKitScriptMessageReply* reply;
    bool ok;
    std::string text;
};

// The web view turns a reply value into a message in the script context that
// it shares for the whole bridge, and the value must belong to that context:
// a value from a context of our own (a second script machine in this
// process) corrupts its heap sooner or later. The web view drops that context
// after some seconds without messages and makes a new one for the next, so a
// reply is built in the context of the latest message, never in that of its
// own message, which may be gone by the time a slow exchange ends.
void note_message_context(Application& a, JSCContext* context) {
    if (context == a.reply_context) return;
    if (a.reply_context) g_object_unref(a.reply_context);
    a.reply_context = JSC_CONTEXT(g_object_ref(context));
}

gboolean deliver(gpointer data) {
    auto* p = static_cast<PendingReply*>(data);
    if (p->ok) {
        JSCValue* value = jsc_value_new_from_json(p->app->reply_context, p->text.c_str());
        std::string().swap(p->text);  // the script value holds its own copy now
        webkit_script_message_reply_return_value(p->reply, value);
        g_object_unref(value);
    } else {
        webkit_script_message_reply_return_error_message(p->reply, p->text.c_str());
    }
    webkit_script_message_reply_unref(p->reply);
    delete p;
    return G_SOURCE_REMOVE;
}

// Answers may be given on any thread; the web view is only touched on the UI thread.
Reply make_reply(Application& a, WebKitScriptMessageReply* reply) {
    auto shared = std::make_shared<WebKitScriptMessageReply*>(webkit_script_message_reply_ref(reply));
    auto send = [shared, app = &a](bool ok, std::string text) {
        WebKitScriptMessageReply* r = std::exchange(*shared, nullptr);
        if (!r) return;  // answered already
        g_main_context_invoke(nullptr, deliver, new PendingReply{app, r, ok, std::move(text)});
    };
    return Reply{
        .resolve = [send](std::string json) { send(true, std::move(json)); },
        .reject = [send](std::string error) { send(false, std::move(error)); },
    };
}

bool same_key(const std::string& given, const std::string& expected) {
    return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// A string member of the message, read without converting anything else.
std::optional<std::string> string_member(JSCValue* message, const char* name) {
    if (!jsc_value_is_object(message) || !jsc_value_object_has_property(message, name)) return std::nullopt;
    JSCValue* member = jsc_value_object_get_property(message, name);
    std::optional<std::string> text;
    if (jsc_value_is_string(member)) {
        gsize length = 0;
        GBytes* bytes = jsc_value_to_string_as_bytes(member);
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
        text.emplace(data ? data : "", length);
        g_bytes_unref(bytes);
    }
    g_object_unref(member);
    return text;
}

// The argument object as JSON, or the refusal text.
std::variant<Json, std::string> read_args(JSCValue* message) {
    if (!jsc_value_object_has_property(message, "args")) return Json::object();
    JSCValue* args = jsc_value_object_get_property(message, "args");
    char* text = jsc_value_to_json(args, 0);
    g_object_unref(args);
    if (!text) return std::string("invocation refused: the arguments cannot be written as JSON");
    const std::size_t size = std::strlen(text);
    if (size > max_message_bytes) {
        g_free(text);
        return "invocation refused: the arguments are too large (" + std::to_string(size) + " bytes; at most " +
               std::to_string(max_message_bytes) + ")";
    }
    Json parsed = Json::parse(text, text + size, nullptr, false);
    g_free(text);
    if (parsed.is_discarded()) return std::string("invocation refused: the arguments are not valid JSON");
    return parsed;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* a = static_cast<Application*>(data);
    note_message_context(*a, jsc_value_get_context(value));
    // The key first: frames and foreign scripts reach the handler too, and
    // nothing of theirs is converted.
    auto key = string_member(value, "key");
    if (!key || !same_key(*key, a->bridge_key)) {
        webkit_script_message_reply_return_error_message(reply, "invocation refused: missing or wrong bridge key");
        return TRUE;
    }
    auto command = string_member(value, "cmd");
    if (!command) {
        webkit_script_message_reply_return_error_message(reply, "invocation refused: no command name");
        return TRUE;
    }
    auto args = read_args(value);
    if (auto* error = std::get_if<std::string>(&args)) {
        webkit_script_message_reply_return_error_message(reply, error->c_str());
        return TRUE;
    }
    Invocation inv;
    inv.command = std::move(*command);
    inv.args = std::move(std::get<Json>(args));
    inv.window_label = a->window_label;
    inv.webview_label = a->window_label;
    // Decided by the shell from the committed address, never from the message.
    inv.origin = origin_of(webkit_web_view_get_uri(a->view));
    inv.reply = make_reply(*a, reply);
    dispatch(a->context, std::move(inv));
    return TRUE;
}

}  // namespace

void install_bridge(Application& a, WebKitUserContentManager* manager) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::orvane", G_CALLBACK(on_message), &a);
}

}  // namespace shell
