/* Stores the page's access key in a program's data folder before it is timed,
 * as a user who entered the key earlier would have: the same engine writes it
 * for the same origin (orvane://app.localhost) into a data manager built the
 * way the program builds its own, so the program finds it in its local
 * storage at start. Not timed.
 * Usage: seed <data folder> <cache folder> <key> */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <stdio.h>
#include <string.h>

static int stored;

static void serve(WebKitURISchemeRequest *request, gpointer key) {
    gchar *key_js = g_strescape(key, NULL);
    gchar *page = g_strdup_printf(
        "<!DOCTYPE html><title>-</title><script>"
        "localStorage.setItem('orva-key', \"%s\");"
        "document.title = localStorage.getItem('orva-key') === \"%s\" ? 'stored' : 'failed';"
        "</script>", key_js, key_js);
    gsize size = strlen(page);
    GInputStream *stream = g_memory_input_stream_new_from_data(page, (gssize)size, g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)size, "text/html");
    g_object_unref(stream);
    g_free(key_js);
}

static gboolean quit(gpointer unused) {
    (void)unused;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

static void on_title(WebKitWebView *view, GParamSpec *spec, gpointer unused) {
    (void)spec; (void)unused;
    const char *title = webkit_web_view_get_title(view);
    if (!title || title[0] == '-' || stored) return;
    stored = g_str_equal(title, "stored") ? 1 : -1;
    /* Leaves the network process time to write the value to disk. */
    g_timeout_add(1500, quit, NULL);
}

static gboolean give_up(gpointer unused) {
    (void)unused;
    g_printerr("seed: the page did not run\n");
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    if (argc < 4) {
        g_printerr("usage: %s <data folder> <cache folder> <key>\n", argv[0]);
        return 2;
    }
    WebKitWebsiteDataManager *manager = webkit_website_data_manager_new(
        "base-data-directory", argv[1], "base-cache-directory", argv[2], NULL);
    WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_register_uri_scheme(context, "orvane", serve, argv[3], NULL);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget *view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "orvane://app.localhost/seed.html");
    gtk_widget_show_all(window);
    g_timeout_add(20000, give_up, NULL);
    gtk_main();
    if (stored != 1) return 1;
    puts("key stored");
    return 0;
}
