#include <gio/gio.h>

#include "state.hpp"

namespace shell {

bool open_with_default_handler(const std::string& url) {
    GError* error = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    return ok;
}

// The freedesktop file-manager interface selects the file in its folder. The
// call is asynchronous: a slow or missing file manager never holds up the window.
void reveal_in_file_manager(const std::string& path, std::function<void(bool)> done) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_error_free(error);
        done(false);
        return;
    }
    GFile* file = g_file_new_for_path(path.c_str());
    gchar* uri = g_file_get_uri(file);
    g_object_unref(file);
    const gchar* uris[] = {uri, nullptr};
    auto* pending = new std::function<void(bool)>(std::move(done));
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* finish = static_cast<std::function<void(bool)>*>(data);
            GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (answer) g_variant_unref(answer);
            (*finish)(answer != nullptr);
            delete finish;
        },
        pending);
    g_free(uri);
    g_object_unref(bus);
}

void icon_metrics(int& width, int& height) {
    // X11 desktops publish no single icon size (the window manager scales
    // what it is given), so the size counts as unknown.
    width = 0;
    height = 0;
}

}  // namespace shell
