#include <gio/gio.h>

#include "state.hpp"

namespace shell {

bool open_with_default_handler(const std::string& url) {
    GError* error = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    return ok;
}

bool reveal_in_file_manager(const std::string& path) {
    // The freedesktop file-manager interface selects the file in its folder.
    GFile* file = g_file_new_for_path(path.c_str());
    gchar* uri = g_file_get_uri(file);
    g_object_unref(file);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    bool ok = false;
    if (bus) {
        const gchar* uris[] = {uri, nullptr};
        GVariant* result = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (result) {
            ok = true;
            g_variant_unref(result);
        }
        g_object_unref(bus);
    }
    if (error) g_error_free(error);
    g_free(uri);
    return ok;
}

void icon_metrics(int& width, int& height) {
    // X11 desktops publish no single icon size (the window manager scales
    // what it is given), so the size counts as unknown.
    width = 0;
    height = 0;
}

}  // namespace shell
