#include "fatal.hpp"
#include "settings.hpp"
#include "state.hpp"

namespace shell {

void fail_start(const std::string& heading, const std::string& reason) {
    orvane::fatal(heading + ": " + reason, [&] {
        // Started from the desktop there is no standard error to read; without
        // a display there is nothing else.
        if (!gdk_display_get_default()) return;
        GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE,
                                                   "%s", heading.c_str());
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason.c_str());
        // Our own word: GTK's stock label follows the system's language.
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Schließen", GTK_RESPONSE_CLOSE);
        gtk_window_set_title(GTK_WINDOW(dialog), std::string(orvane::settings::product_name).c_str());
        gtk_dialog_run(GTK_DIALOG(dialog));
    });
}

}  // namespace shell
