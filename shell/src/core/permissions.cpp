/*
 * Decides whether a page may invoke a command. Denied grants for the command are checked before
 * granted ones. A grant applies only when its context fits the page's origin and one of its
 * webview or window patterns fits the invoking labels. glob_match does all the label, address and
 * scope pattern checks. check_open_url separately tests an address against the opener group's
 * global scope, deny list first, then allow list.
 */
#include "permissions.hpp"

#include <algorithm>

namespace orvane {
namespace {

bool any_match(const std::vector<std::string>& patterns, std::string_view text) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return glob_match(p, text); });
}

// A local grant fits only local pages. A remote grant fits only non-local pages whose address
// matches remote_pattern.
bool context_matches(const Grant& grant, const shell::PageOrigin& origin) {
    if (grant.local) return origin.local;
    return !origin.local && glob_match(grant.remote_pattern, origin.url);
}

// A grant whose webview and window pattern lists are both empty never applies.
bool applies(const Grant& grant, std::string_view window_label, std::string_view webview_label,
             const shell::PageOrigin& origin) {
    return context_matches(grant, origin) &&
           (any_match(grant.webview_patterns, webview_label) || any_match(grant.window_patterns, window_label));
}

// Returns copies of the applying grants; a command absent from the table yields an empty vector.
std::vector<Grant> matching(const std::map<std::string, std::vector<Grant>>& table, std::string_view command,
                            std::string_view window_label, std::string_view webview_label,
                            const shell::PageOrigin& origin) {
    std::vector<Grant> out;
    auto it = table.find(std::string(command));
    if (it == table.end()) return out;
    for (const Grant& g : it->second)
        if (applies(g, window_label, webview_label, origin)) out.push_back(g);
    return out;
}

// Entries without a string "url" member are skipped, never matched.
bool url_pattern_matches(const std::vector<nlohmann::json>& entries, std::string_view url) {
    for (const auto& entry : entries) {
        auto it = entry.find("url");
        if (it != entry.end() && it->is_string() && glob_match(it->get_ref<const std::string&>(), url)) return true;
    }
    return false;
}

}  // namespace

// Trace of "a*b" against "axbxb": 'a' matches, the '*' records resume 1, and the 'b' fails twice,
// the star absorbing first 'x' and then 'xb'. It then fails on the second 'x' and absorbs that
// too, and the final 'b' matches. Matching is case-sensitive and has no single-character wildcard
// or escape.
bool glob_match(std::string_view pattern, std::string_view text) {
    // Greedy with one backtrack point: the last "*" seen absorbs one more
    // character whenever the literal part after it stops matching.
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

AccessDecision decide_access(const PermissionList& list, std::string_view command, bool own_command,
                             std::string_view window_label, std::string_view webview_label,
                             const shell::PageOrigin& origin) {
    AccessDecision decision;
    // The program's own commands answer every page the shell serves itself;
    // the router reports names it does not know.
    if (own_command && origin.local && !list.own_commands_need_grant) {
        decision.allowed = true;
        return decision;
    }
    const std::string refused = "command " + std::string(command) + " not allowed";
    // A matching deny wins even when grants for the same command also match.
    if (!matching(list.denied, command, window_label, webview_label, origin).empty()) {
        decision.error = refused;
        return decision;
    }
    decision.grants = matching(list.granted, command, window_label, webview_label, origin);
    if (decision.grants.empty()) {
        decision.error = refused;
        return decision;
    }
    decision.allowed = true;
    return decision;
}

std::optional<std::string> check_open_url(const PermissionList& list, std::string_view url,
                                          bool names_application) {
    const std::string refused = "not allowed to open url " + std::string(url);
    // Naming an application is refused whatever the scope allows.
    if (names_application) return refused + " with a named application";
    auto scope = list.global_scopes.find("opener");
    if (scope == list.global_scopes.end()) return refused;
    if (url_pattern_matches(scope->second.deny, url) || !url_pattern_matches(scope->second.allow, url))
        return refused;
    return std::nullopt;
}

}  // namespace orvane
