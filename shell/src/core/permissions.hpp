// Which commands a page may invoke: the main window's compiled-in grants and
// the access decision made for every invocation.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "invocation.hpp"

namespace orvane {

// Command names are "<group>|<command>", as the page-side invoke function
// names them; the program's own commands (hl_fetch) have no group.
struct Grant {
    bool local = true;                        // context: pages the shell serves itself
    std::string remote_pattern;               // used when !local
    std::vector<std::string> window_patterns; // glob, whole text, case-sensitive
    std::vector<std::string> webview_patterns;
    std::optional<std::uint32_t> scope;
};

struct Scope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

struct PermissionList {
    std::map<std::string, std::vector<Grant>> granted;
    std::map<std::string, std::vector<Grant>> denied;
    std::map<std::uint32_t, Scope> command_scopes;
    std::map<std::string, Scope> global_scopes;  // group name -> scope
    bool own_commands_need_grant = false;
};

PermissionList build_permission_list();

// Glob with "*" matching any run of characters ("/" included), whole text.
bool glob_match(std::string_view pattern, std::string_view text);

struct AccessDecision {
    bool allowed = false;
    std::vector<Grant> grants;  // the grants that let it through
    std::string error;          // names the command when refused
};

AccessDecision decide_access(const PermissionList& list, std::string_view command, bool own_command,
                             std::string_view window_label, std::string_view webview_label,
                             const shell::PageOrigin& origin);

// The open-URL command's address check against its group's global scope.
// Empty optional when allowed; otherwise the error text naming the address.
std::optional<std::string> check_open_url(const PermissionList& list, std::string_view url,
                                          bool names_application);

}  // namespace orvane
