// The desktop shell as the program sees it: one window with a web view that
// serves the bundle under the private origin, a document-start script, a
// navigation hook, the page-to-native bridge and the desktop's URL opener.
// The GTK backend lives in gtk/; a Windows backend would implement the same.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config.hpp"
#include "invocation.hpp"
#include "address.hpp"

namespace shell {

struct Color {
    std::uint8_t r, g, b, a;
};

struct WindowSpec {
    std::string label;
    std::string entry;  // relative to the private origin
    std::string title;
    double width = 0, height = 0;          // inner size, logical pixels
    double min_width = 0, min_height = 0;  // minimum inner size
    bool maximized = false;
    Color background{0, 0, 0, 255};
    std::string init_script;  // top frame only, at document start
    std::function<bool(const orvane::ParsedUrl&)> navigation;  // true: proceed
};

// What native code may do with the running application.
struct App {
    const orvane::CompiledConfig* config = nullptr;
    // Hands an address to the desktop's default handler; false when it refused.
    std::function<bool(const std::string& url)> open_url;
    // Creates the window and its web view; an error text when that fails.
    std::function<std::optional<std::string>(WindowSpec)> create_window;
};

using InvokeHandler = bool (*)(Invocation&);
using SetupHook = std::optional<std::string> (*)(App&);

// The shell's URL opener (native function, bridge command and link-click
// handler) is always part of it; the program adds its command router and its
// window set-up.
struct AppBuilder {
    InvokeHandler invoke_handler = nullptr;
    SetupHook setup = nullptr;
};

struct Application;  // the backend's running state

// A second start: the program already runs on this desktop session, and its
// window has been asked to come to the front.
struct HandedOver {};

// Builds the application on the calling thread, which becomes the UI thread:
// the display, one process per data folder, the data folder checked, the web
// context with that folder, the private scheme and the bridge. An error text
// for the user when the program cannot start.
std::variant<Application*, HandedOver, std::string> build(AppBuilder builder, orvane::CompiledConfig config,
                                                          int argc, char** argv);

// Ends a start that cannot go on: one line "heading: reason" on standard
// error, the same words in a dialog when a display is open, status 1.
[[noreturn]] void fail_start(const std::string& heading, const std::string& reason);

// Runs the event loop; calls the set-up hook once the loop is ready. When the
// window closes the process exits with status 0. Never returns.
[[noreturn]] void run(Application* app);

// The desktop's icon size, per dimension; 0 when unknown.
void icon_metrics(int& width, int& height);

}  // namespace shell
