/*
 * Routes each bridge invocation. decide_access with the configured permissions runs first.
 * Commands without a '|' then go to the program's app_handler, and the others to a static table of
 * shell commands keyed "<group>|<command>". Each command answers through inv.reply: at once, or,
 * for reveal_item_in_dir, later from a callback. Window commands read state through the context's
 * window_state using the invocation's window label.
 */
#include "dispatch.hpp"

#include <map>

#include "permissions.hpp"

namespace shell {
namespace {

// A required text argument; a missing or non-text one rejects the call.
std::optional<std::string> required_text(Invocation& inv, const char* member, const char* command) {
    const Json& args = inv.args;
    // Rejects args that are not an object, lack the member, or hold a non-string value; after
    // rejecting, nullopt tells the caller to return without a second reply.
    if (args.is_object() && args.contains(member) && args[member].is_string()) return args[member].get<std::string>();
    inv.reply.reject(std::string("invalid args `") + member + "` for command `" + command + "`: expected a string");
    return std::nullopt;
}

using Command = std::function<void(const ShellContext&, Invocation&)>;

// The value is serialised to JSON text, so a string resolves as quoted text and nullptr as null.
void resolve(Invocation& inv, const Json& value) { inv.reply.resolve(value.dump()); }

void with_window(const ShellContext& c, Invocation& inv, const std::function<Json(const WindowState&)>& read) {
    // A context without a window_state function is answered the same as an unknown window.
    auto state = c.window_state ? c.window_state(inv.window_label) : std::nullopt;
    if (!state) {
        inv.reply.reject("window `" + inv.window_label + "` not found");
        return;
    }
    resolve(inv, read(*state));
}

const std::map<std::string, Command>& commands() {
    static const std::map<std::string, Command> table = {
        {"app|name", [](const ShellContext& c, Invocation& inv) { resolve(inv, c.config->package.name); }},
        {"app|version", [](const ShellContext& c, Invocation& inv) { resolve(inv, c.config->version); }},
        {"app|identifier", [](const ShellContext& c, Invocation& inv) { resolve(inv, c.config->identifier); }},
        {"window|title",
         [](const ShellContext& c, Invocation& inv) {
             with_window(c, inv, [](const WindowState& s) { return Json(s.title); });
         }},
        {"window|inner_size",
         [](const ShellContext& c, Invocation& inv) {
             with_window(c, inv, [](const WindowState& s) {
                 return Json{{"width", s.inner_width}, {"height", s.inner_height}};
             });
         }},
        {"window|scale_factor",
         [](const ShellContext& c, Invocation& inv) {
             with_window(c, inv, [](const WindowState& s) { return Json(s.scale_factor); });
         }},
        {"window|is_maximized",
         [](const ShellContext& c, Invocation& inv) {
             with_window(c, inv, [](const WindowState& s) { return Json(s.maximized); });
         }},
        {"window|internal_toggle_maximize",
         [](const ShellContext& c, Invocation& inv) {
             // The toggle runs only after the window is found; the lambda is called inside
             // with_window, so the references to c and inv are still live, and it resolves with
             // null.
             with_window(c, inv, [&](const WindowState&) {
                 c.toggle_maximized(inv.window_label);
                 return Json(nullptr);
             });
         }},
        {"opener|open_url",
         [](const ShellContext& c, Invocation& inv) {
             auto url = required_text(inv, "url", "open_url");
             if (!url) return;
             // A "with" member that is present and not null counts as naming an application;
             // check_open_url receives this flag and may refuse on it.
             bool names_app = inv.args.contains("with") && !inv.args["with"].is_null();
             if (auto error = orvane::check_open_url(c.config->permissions, *url, names_app)) {
                 inv.reply.reject(*error);
                 return;
             }
             // open_url returns false when no application took the URL; this is reported
             // separately from a permission refusal.
             if (!c.open_url(*url)) {
                 inv.reply.reject("no application could open " + *url);
                 return;
             }
             resolve(inv, nullptr);
         }},
        {"opener|reveal_item_in_dir",
         [](const ShellContext& c, Invocation& inv) {
             auto path = required_text(inv, "path", "reveal_item_in_dir");
             if (!path) return;
             // The callback may run after dispatch returns and inv is gone, so the reply and the
             // path are captured by value.
             c.reveal_in_folder(*path, [reply = inv.reply, shown = *path](bool ok) {
                 if (ok) reply.resolve("null");
                 else reply.reject("could not show " + shown + " in its folder");
             });
         }},
    };
    return table;
}

}  // namespace

// Built once from the table's keys, so the list follows std::map's sorted order and always matches
// the commands actually carried out.
const std::vector<std::string>& provided_shell_commands() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& [name, _] : commands()) v.push_back(name);
        return v;
    }();
    return names;
}

void dispatch(const ShellContext& context, Invocation inv) {
    // Shell commands are "<group>|<command>"; the program's own have no group.
    const bool own = inv.command.find('|') == std::string::npos;
    // The access decision comes before the own/shell split, so both the program's commands and the
    // shell's are gated by it.
    auto decision = orvane::decide_access(context.config->permissions, inv.command, own, inv.window_label,
                                          inv.webview_label, inv.origin);
    if (!decision.allowed) {
        inv.reply.reject(decision.error);
        return;
    }
    if (own) {
        // A missing handler, or a handler returning false (command not recognised), both answer
        // "not found".
        if (!context.app_handler || !context.app_handler(inv))
            inv.reply.reject("command " + inv.command + " not found");
        return;
    }
    // A shell command may be granted by the permissions yet absent from the table; it gets its own
    // message rather than "not found".
    auto it = commands().find(inv.command);
    if (it == commands().end()) {
        inv.reply.reject("command " + inv.command + " is not provided by this shell");
        return;
    }
    it->second(context, inv);
}

}  // namespace shell
