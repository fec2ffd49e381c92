// The GTK backend's running state, shared by its files. Everything here is
// touched on the UI thread only.
#pragma once
#include <string>

#include <webkit2/webkit2.h>

#include "dispatch.hpp"
#include "reply_queue.hpp"
#include "shell.hpp"

namespace shell {

// This process's name on the session bus (single_instance.cpp); no bus when
// it has none.
struct SessionName {
    GDBusConnection* bus = nullptr;
    guint object = 0;  // the exported Activate
};

struct Application {
    AppBuilder builder;
    orvane::CompiledConfig config;
    App app;               // the handle native code gets
    ShellContext context;  // what bridge commands may use
    SessionName session;
    WebKitWebContext* web_context = nullptr;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    std::string window_label;
    std::string bridge_key;
    ReplyQueue replies;       // answers on their way to the page (bridge.cpp)
    bool delivering = false;  // a hand-over to the page is under way
    bool automation = false;
    bool setup_done = false;  // test builds started by the WebDriver only
};

// The private origin's address of a path: "orvane://app.localhost/<path>".
std::string private_address(const std::string& path);

// Pages of the private origin are local; everything else is remote.
PageOrigin origin_of(const char* uri);

// Desktop integration.
bool open_with_default_handler(const std::string& url);
void reveal_in_file_manager(const std::string& path, std::function<void(bool)> done);

// The first start on this desktop session takes the identifier's name on the
// bus (or finds no bus); a second one asks the running process to bring its
// window to the front, and tells when it does not answer in time.
enum class SessionStart { first, handed_over, not_answering };
// `startup_id` is the launcher's, passed on to the running window.
SessionStart claim_session(Application& a, const std::string& startup_id);

// Gives the name up, so that a later start runs on its own: before a failed
// start shows why, and as the window closes.
void leave_session(Application& a);

// Window and web view creation for the set-up hook.
std::optional<std::string> create_main_window(Application& a, WindowSpec spec);

// The bridge: installs the message handler on the content manager.
void install_bridge(Application& a, WebKitUserContentManager* manager);

// The page side of the bridge: a function expression taking the key.
const char* bridge_script_text();

// Serves the bundle under the private scheme.
void register_private_scheme(Application& a);

}  // namespace shell
