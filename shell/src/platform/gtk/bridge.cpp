// The page-to-native bridge. Calls come in as messages to the script message
// handler; answers go back by calling the bridge script's deliver function in
// the page with the answer as text, which the page parses itself. No script
// value is ever made on this side, so nothing here depends on how long the
// web view keeps the script contexts it uses for messages.
#include <openssl/crypto.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <variant>

#include "reply_queue.hpp"
#include "state.hpp"

namespace shell {
namespace {

constexpr const char* handler_name = "orvane";

// The largest argument text a keyed message may carry: well above a relayed
// request with a 64 MiB body in Base64, far below what would strain the window.
constexpr std::size_t max_message_bytes = 160u * 1024 * 1024;

// Answer text handed to the page at once, at most: a 64 MiB relayed body goes
// over in a score of hand-overs, each freed before the next is made.
constexpr std::size_t delivery_budget = 4u * 1024 * 1024;

// One answer crossing from the thread that gave it to the UI thread.
struct Answer {
    Application* app;
    ReplyQueue::Answer answer;
};

void deliver_next(Application& a);

gboolean queue_answer(gpointer data) {
    std::unique_ptr<Answer> crossing(static_cast<Answer*>(data));
    crossing->app->replies.answers.push_back(std::move(crossing->answer));
    deliver_next(*crossing->app);
    return G_SOURCE_REMOVE;
}

// A string value that keeps its bytes where they are: the answer text is not
// copied once more on its way into the web view.
GVariant* string_variant(std::string text) {
    auto* owned = new std::string(std::move(text));
    return g_variant_new_from_data(G_VARIANT_TYPE_STRING, owned->c_str(), owned->size() + 1, TRUE,
                                   [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
}

// The deliver function's one argument: the pieces as one text. Only a plain
// string crosses: an object made in the page would run the page's setters.
GVariant* delivery_arguments(std::vector<ReplyPiece>&& pieces) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "batch", string_variant(batch_text(std::move(pieces))));
    return g_variant_ref_sink(g_variant_builder_end(&args));
}

// Runs in whatever document the window shows when the hand-over arrives: only
// a document of the private origin, whose bridge script made the calls, is
// given the answers; it ignores ids that are not its own.
std::string delivery_body() {
    std::string origin = private_address("");
    origin.pop_back();  // the trailing "/"
    return "if (location.origin !== \"" + origin +
           "\") return;\n"
           "const deliver = window.__orvane_deliver;\n"
           "if (typeof deliver === \"function\") deliver(batch);\n";
}

void on_delivered(GObject* source, GAsyncResult* result, gpointer data) {
    auto* a = static_cast<Application*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) g_object_unref(value);
    // A failed hand-over means the document went away meanwhile; its calls
    // went with it, and the next answers are for whoever asks now.
    if (error) g_error_free(error);
    a->delivering = false;
    deliver_next(*a);
}

// One hand-over at a time, in the order the answers were given: the page sees
// answers in that order, and no more than one budget of text is in flight.
void deliver_next(Application& a) {
    if (a.delivering) return;
    if (!a.view) {
        a.replies.answers.clear();
        return;
    }
    std::vector<ReplyPiece> pieces = next_pieces(a.replies, delivery_budget);
    if (pieces.empty()) return;
    static const std::string body = delivery_body();
    GVariant* args = delivery_arguments(std::move(pieces));
    a.delivering = true;
    webkit_web_view_call_async_javascript_function(a.view, body.c_str(), static_cast<gssize>(body.size()), args,
                                                   nullptr, nullptr, nullptr, on_delivered, &a);
    g_variant_unref(args);
}

// Answers may be given on any thread, once; the page is only reached from the UI thread.
Reply make_reply(Application& a, std::string id) {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto send = [app = &a, id = std::move(id), answered](bool ok, std::string head, std::string member,
                                                         std::string text) {
        if (answered->exchange(true)) return;
        g_main_context_invoke(nullptr, queue_answer,
                              new Answer{app, {id, ok, bridge_text(std::move(head)), bridge_text(std::move(member)),
                                               bridge_text(std::move(text))}});
    };
    return Reply{
        .resolve = [send](std::string json) { send(true, {}, {}, std::move(json)); },
        .reject = [send](std::string error) { send(false, {}, {}, std::move(error)); },
        .resolve_with_text = [send](std::string json_object, std::string member,
                                    std::string text) { send(true, std::move(json_object), std::move(member), std::move(text)); },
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
    if (!a->view) {
        webkit_script_message_reply_return_error_message(reply, "invocation refused: the window has closed");
        return TRUE;
    }
    // The key first: frames and foreign scripts reach the handler too, and
    // nothing of theirs is converted. They get their refusal at once; the
    // web view answers every other message itself with nothing, since the
    // real answer travels the bridge script's own way.
    auto key = string_member(value, "key");
    auto id = key && same_key(*key, a->bridge_key) ? string_member(value, "id") : std::nullopt;
    if (!id) {
        webkit_script_message_reply_return_error_message(reply, "invocation refused: missing or wrong bridge key");
        return TRUE;
    }
    Reply answer = make_reply(*a, bridge_text(std::move(*id)));
    auto command = string_member(value, "cmd");
    if (!command) {
        answer.reject("invocation refused: no command name");
        return TRUE;
    }
    auto args = read_args(value);
    if (auto* error = std::get_if<std::string>(&args)) {
        answer.reject(std::move(*error));
        return TRUE;
    }
    Invocation inv;
    inv.command = std::move(*command);
    inv.args = std::move(std::get<Json>(args));
    inv.window_label = a->window_label;
    inv.webview_label = a->window_label;
    // Decided by the shell from the committed address, never from the message.
    inv.origin = origin_of(webkit_web_view_get_uri(a->view));
    inv.reply = std::move(answer);
    dispatch(a->context, std::move(inv));
    return TRUE;
}

}  // namespace

void install_bridge(Application& a, WebKitUserContentManager* manager) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::orvane", G_CALLBACK(on_message), &a);
}

}  // namespace shell
