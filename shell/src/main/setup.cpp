/*
 * Builds the main window's specification from the package name, fixed sizes and background,
 * attaches the embedded integration script and the navigation rule, then asks the app to create
 * the window; the result is that call's error text, or none.
 */
#include "setup.hpp"

#include "navigation.hpp"

extern "C" const unsigned char orvane_integration_js[];

namespace orvane {

std::optional<std::string> setup_main_window(shell::App& app) {
    std::string title = app.config->package.name;
    auto open_url = app.open_url;  // the rule's own copy of the handle's opener

    shell::WindowSpec spec;
    spec.label = "main";
    spec.entry = "index.html";
    spec.title = std::move(title);
    spec.width = 1440;
    spec.height = 900;
    spec.min_width = 960;
    spec.min_height = 600;
    spec.maximized = true;
    spec.background = {28, 28, 30, 255};
    spec.init_script = reinterpret_cast<const char*>(orvane_integration_js);
    // The rule gets the copied opener by value, so the inner reference capture stays valid for
    // every call.
    spec.navigation = [open_url](const ParsedUrl& url) {
        return navigation_rule(url, [&](const std::string& address) { open_url(address); });
    };
    return app.create_window(std::move(spec));
}

}  // namespace orvane
