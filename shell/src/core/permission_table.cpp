// The main window's grants: the default set of each of the shell's command
// groups and of the open-URL facility, held resolved (94 commands).
#include <array>
#include <string_view>

#include "permissions.hpp"

namespace orvane {
namespace {

// Grants match this label with glob_match as the whole text, with no "*", so only a window
// labelled exactly this qualifies.
constexpr std::string_view main_window = "main";

// The group counts in the comments add up to the size: 8+4+5+22+8+1+12+4+28+2 is 94. A new name
// needs the size raised with it, because more initialisers than the size fail to compile.
constexpr std::array<std::string_view, 94> granted_commands = {
    // app (8)
    "app|name", "app|version", "app|identifier", "app|shell_version", "app|bundle_type",
    "app|supports_multiple_windows", "app|register_listener", "app|remove_listener",
    // event (4)
    "event|listen", "event|unlisten", "event|emit", "event|emit_to",
    // image (5)
    "image|new", "image|from_bytes", "image|from_path", "image|rgba", "image|size",
    // menu (22)
    "menu|new", "menu|append", "menu|prepend", "menu|insert", "menu|remove", "menu|remove_at",
    "menu|items", "menu|get", "menu|popup", "menu|create_default", "menu|set_as_app_menu",
    "menu|set_as_window_menu", "menu|set_as_windows_menu_for_nsapp", "menu|set_as_help_menu_for_nsapp",
    "menu|text", "menu|set_text", "menu|is_enabled", "menu|set_enabled", "menu|is_checked",
    "menu|set_checked", "menu|set_accelerator", "menu|set_icon",
    // path (8)
    "path|resolve_directory", "path|resolve", "path|normalize", "path|join", "path|dirname",
    "path|extname", "path|basename", "path|is_absolute",
    // resources (1)
    "resources|close",
    // tray (12)
    "tray|new", "tray|get_by_id", "tray|remove_by_id", "tray|set_icon", "tray|set_menu",
    "tray|set_tooltip", "tray|set_title", "tray|set_visible", "tray|set_temp_dir_path",
    "tray|set_icon_as_template", "tray|set_icon_with_as_template", "tray|set_show_menu_on_left_click",
    // webview (4): reading only, plus the shell's own developer-tools toggle
    "webview|get_all_webviews", "webview|webview_position", "webview|webview_size",
    "webview|internal_toggle_devtools",
    // window (28): reading only, plus the shell's own maximize toggle
    "window|get_all_windows", "window|scale_factor", "window|inner_position", "window|outer_position",
    "window|inner_size", "window|outer_size", "window|is_fullscreen", "window|is_minimized",
    "window|is_maximized", "window|is_focused", "window|is_decorated", "window|is_resizable",
    "window|is_maximizable", "window|is_minimizable", "window|is_closable", "window|is_visible",
    "window|is_enabled", "window|is_always_on_top", "window|title", "window|theme",
    "window|current_monitor", "window|primary_monitor", "window|available_monitors",
    "window|monitor_from_point", "window|cursor_position", "window|activity_name",
    "window|scene_identifier", "window|internal_toggle_maximize",
    // opener (2)
    "opener|open_url", "opener|reveal_item_in_dir",
};

}  // namespace

// Each listed command gets one grant for pages the shell serves itself, in the main window. It has
// no webview patterns, no remote pattern and no scope. Because applies accepts either a webview or
// a window match, the window pattern alone decides.
PermissionList build_permission_list() {
    PermissionList list;
    for (std::string_view command : granted_commands) {
        Grant grant;
        grant.local = true;
        grant.window_patterns.emplace_back(main_window);
        // operator[] creates the command's entry on first use. A name listed twice would add a
        // second identical grant rather than fail.
        list.granted[std::string(command)].push_back(std::move(grant));
    }
    // The opener group's global scope allows four address schemes and has no deny entries.
    // check_open_url looks it up by the key "opener".
    Scope open_url;
    for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"})
        open_url.allow.push_back({{"url", pattern}});
    list.global_scopes.emplace("opener", std::move(open_url));
    // decide_access then answers the program's own commands on local pages without looking for
    // grants.
    list.own_commands_need_grant = false;
    return list;
}

}  // namespace orvane
