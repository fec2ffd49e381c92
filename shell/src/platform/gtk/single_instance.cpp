// One process per desktop session: the desktop's convention, a unique name
// on the session bus (the identifier) and the freedesktop Application
// interface's Activate on it. GDBus is used directly rather than through
// GApplication, whose registration waits D-Bus's default 25 s for a running
// copy that is stopped or busy, with no way to shorten it.
#include "state.hpp"

namespace shell {
namespace {

// The bus itself answers at once; a copy that is starting or busy may take a
// few seconds. Together they stay within ten seconds of the start.
constexpr int bus_answer_ms = 2000;
constexpr int handover_ms = 8000;

constexpr const char* interface_xml =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";

// As GApplication names it, so a running copy of an earlier version is found
// as well.
std::string object_path(const std::string& id) {
    std::string path = "/" + id;
    for (char& c : path) {
        if (c == '.') c = '/';
        else if (c == '-') c = '_';
    }
    return path;
}

GDBusInterfaceInfo* activation_interface() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
    return node->interfaces[0];
}

// GDBus checks the method name and its arguments against the interface.
void on_activate(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 GDBusMethodInvocation* invocation, gpointer data) {
    auto* a = static_cast<Application*>(data);
    // Before the set-up step the window is still to come and shows anyway;
    // after it has closed there is nothing to show.
    if (a->window) {
        GVariant* platform = g_variant_get_child_value(parameters, 0);
        const char* startup = nullptr;
        // Lets the window manager give the window the focus the launch asked for.
        if (g_variant_lookup(platform, "activation-token", "&s", &startup) ||
            g_variant_lookup(platform, "desktop-startup-id", "&s", &startup))
            gtk_window_set_startup_id(a->window, startup);
        g_variant_unref(platform);
        gtk_window_deiconify(a->window);
        gtk_window_present(a->window);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

constexpr GDBusInterfaceVTable activation_vtable{on_activate, nullptr, nullptr, {}};

GVariant* platform_data(const std::string& startup_id) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    if (!startup_id.empty() && g_utf8_validate(startup_id.c_str(), -1, nullptr)) {
        g_variant_builder_add(&builder, "{sv}", "desktop-startup-id", g_variant_new_string(startup_id.c_str()));
        g_variant_builder_add(&builder, "{sv}", "activation-token", g_variant_new_string(startup_id.c_str()));
    }
    return g_variant_new("(a{sv})", &builder);
}

int remaining_ms(gint64 deadline, int cap) {
    const gint64 left = (deadline - g_get_monotonic_time()) / 1000;
    return static_cast<int>(std::clamp<gint64>(left, 1, cap));
}

// A call to the bus daemon that answers with a number; 0 when it gives none.
guint call_bus(GDBusConnection* bus, const char* method, GVariant* arguments, int timeout_ms) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, arguments, G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, nullptr);
    if (!reply) return 0;
    guint code = 0;
    g_variant_get(reply, "(u)", &code);
    g_variant_unref(reply);
    return code;
}

// The bus's answer to our claim on the name: 1 we have it, 3 another has it;
// 0 when the bus gives none.
guint request_name(GDBusConnection* bus, const std::string& id, gint64 deadline) {
    constexpr guint do_not_queue = 4;
    return call_bus(bus, "RequestName", g_variant_new("(su)", id.c_str(), do_not_queue),
                    remaining_ms(deadline, bus_answer_ms));
}

enum class Answer { shown, gone, silent };

Answer ask_to_show(GDBusConnection* bus, const std::string& id, const std::string& startup_id, gint64 deadline) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, id.c_str(), object_path(id).c_str(),
                                                  "org.freedesktop.Application", "Activate", platform_data(startup_id),
                                                  nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  remaining_ms(deadline, handover_ms), nullptr, &error);
    if (reply) {
        g_variant_unref(reply);
        return Answer::shown;
    }
    // Only time tells that the owner does not answer. Any other failure means
    // it has gone or given the name up (it ended, or its start failed and
    // unregistered the object) since the bus named it: claim again.
    const bool silent = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    g_error_free(error);
    return silent ? Answer::silent : Answer::gone;
}

}  // namespace

SessionStart claim_session(Application& a, const std::string& startup_id) {
    const std::string& id = a.config.identifier;
    if (!g_application_id_is_valid(id.c_str())) return SessionStart::first;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // Without a session bus the data folder's lock alone keeps a second
    // process off the same data.
    if (!bus) return SessionStart::first;
    const gint64 deadline = g_get_monotonic_time() + G_GINT64_CONSTANT(1000) * (bus_answer_ms + handover_ms);
    for (int attempt = 0; attempt < 3 && g_get_monotonic_time() < deadline; ++attempt) {
        // In place before the name is ours, so no request to show finds it missing.
        const guint object = g_dbus_connection_register_object(bus, object_path(id).c_str(), activation_interface(),
                                                               &activation_vtable, &a, nullptr, nullptr);
        const guint claim = request_name(bus, id, deadline);
        if (claim == 1) {
            a.session = {bus, object};
            return SessionStart::first;
        }
        if (object) g_dbus_connection_unregister_object(bus, object);
        if (claim != 3) break;  // the bus cannot tell: the lock decides
        switch (ask_to_show(bus, id, startup_id, deadline)) {
        case Answer::shown: g_object_unref(bus); return SessionStart::handed_over;
        case Answer::gone: continue;
        case Answer::silent: g_object_unref(bus); return SessionStart::not_answering;
        }
    }
    g_object_unref(bus);
    return SessionStart::first;
}

void leave_session(Application& a) {
    SessionName& s = a.session;
    if (!s.bus) return;
    if (s.object) g_dbus_connection_unregister_object(s.bus, s.object);
    call_bus(s.bus, "ReleaseName", g_variant_new("(s)", a.config.identifier.c_str()), bus_answer_ms);
    g_object_unref(s.bus);
    s = {};
}

}  // namespace shell
