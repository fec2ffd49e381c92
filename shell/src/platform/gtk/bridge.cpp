#include <openssl/crypto.h>

#include "state.hpp"

namespace shell {
namespace {

constexpr const char* handler_name = "orvane";

// Holds the web view's reply until the answer comes back to the UI thread.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    bool ok;
    std::string text;
};

gboolean deliver(gpointer data) {
    auto* p = static_cast<PendingReply*>(data);
    if (p->ok) {
        // One context serves every reply: values are only built here to be sent.
        static JSCContext* ctx = jsc_context_new();
        JSCValue* value = jsc_value_new_from_json(ctx, p->text.c_str());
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
Reply make_reply(WebKitScriptMessageReply* reply) {
    auto shared = std::make_shared<WebKitScriptMessageReply*>(webkit_script_message_reply_ref(reply));
    auto send = [shared](bool ok, std::string text) {
        WebKitScriptMessageReply* r = std::exchange(*shared, nullptr);
        if (!r) return;  // answered already
        g_main_context_invoke(nullptr, deliver, new PendingReply{r, ok, std::move(text)});
    };
    return Reply{
        .resolve = [send](std::string json) { send(true, std::move(json)); },
        .reject = [send](std::string error) { send(false, std::move(error)); },
    };
}

bool same_key(const std::string& given, const std::string& expected) {
    return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* a = static_cast<Application*>(data);
    char* text = jsc_value_to_json(value, 0);
    Json message = Json::parse(text ? text : "", nullptr, false);
    g_free(text);
    const bool keyed = message.is_object() && message.contains("key") && message["key"].is_string() &&
                       same_key(message["key"].get<std::string>(), a->bridge_key);
    if (!keyed) {
        // Frames and other scripts can reach the handler without the key.
        webkit_script_message_reply_return_error_message(reply, "invocation refused: missing or wrong bridge key");
        return TRUE;
    }
    if (!message.contains("cmd") || !message["cmd"].is_string()) {
        webkit_script_message_reply_return_error_message(reply, "invocation refused: no command name");
        return TRUE;
    }
    Invocation inv;
    inv.command = message["cmd"].get<std::string>();
    inv.args = message.contains("args") ? message["args"] : Json::object();
    inv.window_label = a->window_label;
    inv.webview_label = a->window_label;
    // Decided by the shell from the committed address, never from the message.
    inv.origin = origin_of(webkit_web_view_get_uri(a->view));
    inv.reply = make_reply(reply);
    dispatch(a->context, std::move(inv));
    return TRUE;
}

}  // namespace

void install_bridge(Application& a, WebKitUserContentManager* manager) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::orvane", G_CALLBACK(on_message), &a);
}

}  // namespace shell
