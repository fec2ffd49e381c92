/* The reference window: the least a program needs to show the inbox page with
 * the same engine (GTK 3 + WebKitGTK 4.1). Every WebKit setting, the web
 * context and its data stay at their defaults. The window is maximized like
 * the program's, so both draw the page at the same size.
 * Usage: reference <address of the inbox page> */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

/* The access key the page looks for: with it the page sends its calls request
 * as soon as its script runs, which is what the benchmark times. */
static const char seed_key[] = "try { localStorage.setItem('orva-key', 'bench-key'); } catch (e) {}";

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        g_printerr("usage: %s <address>\n", argv[0]);
        return 2;
    }
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    WebKitWebView *view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    WebKitUserScript *script = webkit_user_script_new(seed_key, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
    webkit_user_script_unref(script);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(view, argv[1]);
    gtk_window_maximize(GTK_WINDOW(window));
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
