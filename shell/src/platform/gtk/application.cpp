#include <glib/gstdio.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge_key.hpp"
#include "data_folder.hpp"
#include "folder_lock.hpp"
#include "fatal.hpp"
#include "settings.hpp"
#include "state.hpp"

extern "C" const unsigned char orvane_bridge_js[];
#ifdef ORVANE_HAVE_TEST_CERT
extern "C" const unsigned char orvane_test_cert[];
#endif

namespace shell {

const char* bridge_script_text() { return reinterpret_cast<const char*>(orvane_bridge_js); }

namespace {

std::string app_folder(const char* base, const std::string& identifier) {
    gchar* path = g_build_filename(base, identifier.c_str(), nullptr);
    std::string folder = path;
    g_free(path);
    return folder;
}

// The cache is only a cache: the web view does without one it cannot write.
std::string prepare_cache_folder(const std::string& identifier) {
    std::string folder = app_folder(g_get_user_cache_dir(), identifier);
    if (g_mkdir_with_parents(folder.c_str(), 0700) == 0) g_chmod(folder.c_str(), 0700);
    return folder;
}

bool wants_automation(int argc, char** argv) {
    if (!orvane::settings::test_hooks) return false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--automation") == 0) return true;
    return false;
}

gboolean run_setup(gpointer data);

WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
    auto* a = static_cast<Application*>(data);
    // The driver may ask before the loop has run the set-up step.
    if (!a->view) run_setup(a);
    return a->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* a = static_cast<Application*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, a->config.product_name.c_str());
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), a);
}

void trust_test_certificate([[maybe_unused]] Application& a) {
#ifdef ORVANE_HAVE_TEST_CERT
    GError* error = nullptr;
    GTlsCertificate* cert =
        g_tls_certificate_new_from_pem(reinterpret_cast<const char*>(orvane_test_cert), -1, &error);
    if (!cert) {
        orvane::fatal(std::string("test certificate unreadable: ") + error->message);
    }
    auto url = orvane::read_address(orvane::settings::service_base);
    if (url && url->host) webkit_web_context_allow_tls_certificate_for_host(a.web_context, cert, url->host->c_str());
    g_object_unref(cert);
#endif
}

gboolean run_setup(gpointer data) {
    auto* a = static_cast<Application*>(data);
    if (a->setup_done) return G_SOURCE_REMOVE;
    a->setup_done = true;
    if (a->builder.setup) {
        if (auto error = a->builder.setup(a->app)) {
            orvane::fatal("the window could not be set up: " + *error);
        }
    }
    return G_SOURCE_REMOVE;
}

std::optional<WindowState> window_state(Application& a, const std::string& label) {
    if (!a.window || label != a.window_label) return std::nullopt;
    WindowState s;
    s.title = gtk_window_get_title(a.window) ? gtk_window_get_title(a.window) : "";
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(a.view));
    s.scale_factor = scale;
    s.inner_width = gtk_widget_get_allocated_width(GTK_WIDGET(a.view)) * scale;
    s.inner_height = gtk_widget_get_allocated_height(GTK_WIDGET(a.view)) * scale;
    s.maximized = gtk_window_is_maximized(a.window);
    return s;
}

}  // namespace

std::variant<Application*, HandedOver, std::string> build(AppBuilder builder, orvane::CompiledConfig config,
                                                          int argc, char** argv) {
    // Lets the desktop match the window to the installed desktop entry.
    // Page tiles are drawn by the processor, not through a GL context: the
    // inbox starts as quickly and the web process needs about 70 MiB less.
    // The web view's processes inherit it; a value set outside is kept.
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
    // Bridge answers reach the web view in pieces of a few MiB, and the web
    // view copies each piece a few times on its way out. Served from the heap
    // and reused, those buffers cost a copy; freshly mapped for every piece,
    // as they are by default, they cost a page fault every 4 KiB, which on
    // virtual machines took longer than everything else a large relay does.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    g_set_prgname(config.identifier.c_str());
    // GTK takes the launcher's startup notification out of the environment.
    std::string startup_id;
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
        if (const char* value = g_getenv(name); value && *value && startup_id.empty()) startup_id = value;
    // The program takes no arguments, and GTK gets none either: "--display" or
    // "--gtk-module" on the command line must not change what runs.
    if (!gtk_init_check(nullptr, nullptr)) return std::string("no display could be opened");

    auto* a = new Application{};
    a->builder = builder;
    a->config = std::move(config);
    a->automation = wants_automation(argc, argv);
    a->bridge_key = orvane::make_bridge_key();

    // Two processes on one data folder each keep their own copy of local
    // storage, and the last one to write wins: a second start hands over.
    const std::string data = app_folder(g_get_user_data_dir(), a->config.identifier);
    switch (claim_session(*a, startup_id)) {
    case SessionStart::handed_over: return HandedOver{};
    case SessionStart::not_answering: return orvane::describe_not_answering(data);
    case SessionStart::first: break;
    }
    // A start that cannot go on gives the name up before it says why, so the
    // next start runs its own checks instead of handing over to this one.
    auto refuse = [a](std::string why) {
        leave_session(*a);
        return why;
    };
    // The web view's data, the call states and the access key included,
    // lives in a folder named by the identifier; only the user may read it.
    // It is checked before the web view opens its storage: an unusable one
    // would lose the stored data, silently.
    if (auto fault = orvane::judge_data_folder(orvane::probe_data_folder(data)))
        return refuse(orvane::describe(*fault));
    // Without a session bus, or from another one, the lock still keeps a
    // second web view off the same data. A copy whose window has just closed
    // lets go of it within moments.
    const orvane::FolderLock lock = orvane::take_data_folder(data, std::chrono::seconds(2));
    switch (lock.outcome) {
    case orvane::LockOutcome::held: break;
    case orvane::LockOutcome::taken: return refuse(orvane::describe_taken(data));
    case orvane::LockOutcome::failed: return refuse(orvane::describe_lock_fault(lock));
    case orvane::LockOutcome::unsupported:
        std::fprintf(stderr, "%s\n", orvane::describe_unlocked(data, lock).c_str());
        break;
    }
    const std::string cache = prepare_cache_folder(a->config.identifier);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    a->web_context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    register_private_scheme(*a);
    trust_test_certificate(*a);
    if (a->automation) {
        webkit_web_context_set_automation_allowed(a->web_context, TRUE);
        g_signal_connect(a->web_context, "automation-started", G_CALLBACK(on_automation_started), a);
    }

    a->app.config = &a->config;
    a->app.open_url = [](const std::string& url) { return open_with_default_handler(url); };
    a->app.create_window = [a](WindowSpec spec) { return create_main_window(*a, std::move(spec)); };
    a->context.config = &a->config;
    a->context.app_handler = builder.invoke_handler;
    a->context.open_url = a->app.open_url;
    a->context.reveal_in_folder = reveal_in_file_manager;
    a->context.window_state = [a](const std::string& label) { return window_state(*a, label); };
    a->context.toggle_maximized = [a](const std::string& label) {
        if (!a->window || label != a->window_label) return;
        if (gtk_window_is_maximized(a->window)) gtk_window_unmaximize(a->window);
        else gtk_window_maximize(a->window);
    };
    return a;
}

[[noreturn]] void run(Application* a) {
    g_idle_add(run_setup, a);
    gtk_main();
    // The page's states are written by the web view's own processes as they
    // change; nothing of ours needs tearing down.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace shell
