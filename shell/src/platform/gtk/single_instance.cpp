// One process per desktop session: the desktop's convention, a unique
// GtkApplication on the session bus named by the identifier. Only its
// uniqueness is used; the window and the event loop stay the shell's own.
#include "state.hpp"

namespace shell {
namespace {

void on_activate(GApplication*, gpointer data) {
    auto* a = static_cast<Application*>(data);
    // Before the set-up step the window is still to come, and shows anyway.
    if (!a->window) return;
    gtk_window_deiconify(a->window);
    gtk_window_present(a->window);
}

}  // namespace

bool hand_over_to_running(Application& a) {
    const char* id = a.config.identifier.c_str();
    if (!g_application_id_is_valid(id)) return false;
    GtkApplication* app = gtk_application_new(id, G_APPLICATION_DEFAULT_FLAGS);
    GError* error = nullptr;
    // Without a session bus this registers as the only one; the data folder's
    // lock then keeps a second process off the same data.
    if (!g_application_register(G_APPLICATION(app), nullptr, &error)) {
        g_error_free(error);
        g_object_unref(app);
        return false;
    }
    if (g_application_get_is_remote(G_APPLICATION(app))) {
        g_application_activate(G_APPLICATION(app));
        // The request is sent asynchronously; it must leave before we end.
        if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app)))
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        return true;
    }
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), &a);
    a.unique_app = app;  // holds the name for the process's life
    return false;
}

}  // namespace shell
