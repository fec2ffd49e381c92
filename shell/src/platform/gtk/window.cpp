#include <gdk/gdkkeysyms.h>

#include "address.hpp"
#include "state.hpp"

namespace shell {
namespace {

// Schemes the web view itself can show; any other address that the
// navigation rule lets through (tel:, mailto:, ...) belongs to the desktop.
bool web_view_shows(const std::string& scheme) {
    return scheme == orvane::page_scheme || scheme == "http" || scheme == "https" || scheme == "about" ||
           scheme == "data" || scheme == "blob" || scheme == "file";
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* a = static_cast<Application*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // No second window ever opens.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto url = orvane::read_address(uri ? uri : "");
    if (!url) {
        // The web view has parsed it, so this is no address we can vouch for:
        // it is neither shown here nor handed on.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    auto* hook = static_cast<std::function<bool(const orvane::ParsedUrl&)>*>(
        g_object_get_data(G_OBJECT(a->view), "orvane-navigation"));
    if (hook && !(*hook)(*url)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (!web_view_shows(url->scheme)) {
        // The web view would replace the page with an error page and lose its
        // state; hand the address over and stay where we are instead.
        open_with_default_handler(url->serialized);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_view_close(WebKitWebView*, gpointer data) {
    if (auto* window = static_cast<Application*>(data)->window) gtk_widget_destroy(GTK_WIDGET(window));
    return TRUE;
}

bool zoom_key(guint key) {
    switch (key) {
    case GDK_KEY_plus: case GDK_KEY_minus: case GDK_KEY_equal: case GDK_KEY_0:
    case GDK_KEY_KP_Add: case GDK_KEY_KP_Subtract: case GDK_KEY_KP_0:
        return true;
    default:
        return false;
    }
}

// Zooming with Ctrl and the wheel or the keys stays off.
gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) { return (event->state & GDK_CONTROL_MASK) != 0; }
gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer) {
    return (event->state & GDK_CONTROL_MASK) && zoom_key(event->keyval);
}

// The process ends with its window. A start made from now on runs on its
// own rather than handing over to a copy that is ending; the data folder's
// lock stays until the process is gone.
void on_destroy(GtkWidget*, gpointer data) {
    auto* a = static_cast<Application*>(data);
    a->window = nullptr;
    a->view = nullptr;
    leave_session(*a);
    gtk_main_quit();
}

void set_icon(GtkWindow* window, const std::optional<orvane::RgbaImage>& icon) {
    if (!icon) return;
    GBytes* bytes = g_bytes_new(icon->rgba.data(), icon->rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
                                                  static_cast<int>(icon->height), static_cast<int>(icon->width * 4));
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(bytes);
}

void paint_window_background(GtkWindow* window, Color c) {
    GtkCssProvider* css = gtk_css_provider_new();
    gchar* rule = g_strdup_printf("window { background-color: rgba(%d,%d,%d,%f); }", c.r, c.g, c.b, c.a / 255.0);
    gtk_css_provider_load_from_data(css, rule, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_free(rule);
    g_object_unref(css);
}

}  // namespace

std::optional<std::string> create_main_window(Application& a, WindowSpec spec) {
    if (a.window) return "a window labelled `" + spec.label + "` already exists";

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    install_bridge(a, content);
    // The bridge first, so the integration script finds the invoke function.
    // The bridge, with its key, goes only into documents of the private
    // origin; the integration script into every document.
    std::string origin = private_address("");
    origin.pop_back();  // the trailing "/"
    const std::string bridge =
        std::string(bridge_script_text()) + "(\"" + a.bridge_key + "\", \"" + origin + "\");";
    const std::string own_pages = private_address("*");
    const gchar* const bridge_pages[] = {own_pages.c_str(), nullptr};
    const std::pair<const std::string*, const gchar* const*> scripts[] = {{&bridge, bridge_pages},
                                                                           {&spec.init_script, nullptr}};
    for (const auto& [source, allowed] : scripts) {
        WebKitUserScript* script = webkit_user_script_new(source->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Compositing when a page asks for it (the engine's default). Without it
    // the web process paints the entry page on its main thread before it
    // forwards, which delayed the inbox by about 150 ms at start.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND);

    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", a.web_context,
                                              "user-content-manager", content, "settings", settings,
                                              "is-controlled-by-automation", a.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    if (!view) return std::string("the web view could not be created");
    a.view = WEBKIT_WEB_VIEW(view);
    a.window_label = spec.label;

    GdkRGBA background{spec.background.r / 255.0, spec.background.g / 255.0, spec.background.b / 255.0,
                       spec.background.a / 255.0};
    webkit_web_view_set_background_color(a.view, &background);

    auto* hook = new std::function<bool(const orvane::ParsedUrl&)>(std::move(spec.navigation));
    g_object_set_data_full(G_OBJECT(view), "orvane-navigation", hook,
                           [](gpointer p) { delete static_cast<std::function<bool(const orvane::ParsedUrl&)>*>(p); });
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &a);
    g_signal_connect(view, "create", G_CALLBACK(on_create), &a);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), &a);
    g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), nullptr);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key), nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    a.window = GTK_WINDOW(window);
    gtk_window_set_title(a.window, spec.title.c_str());
    gtk_window_set_default_size(a.window, static_cast<int>(spec.width), static_cast<int>(spec.height));
    gtk_widget_set_size_request(view, static_cast<int>(spec.min_width), static_cast<int>(spec.min_height));
    paint_window_background(a.window, spec.background);
    set_icon(a.window, a.config.default_icon);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &a);
    if (spec.maximized) gtk_window_maximize(a.window);

    webkit_web_view_load_uri(a.view, private_address(spec.entry).c_str());
    gtk_widget_show_all(window);
    return std::nullopt;
}

}  // namespace shell
