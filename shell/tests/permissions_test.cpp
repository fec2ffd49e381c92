#include <gtest/gtest.h>

#include "permissions.hpp"

using namespace orvane;

namespace {

const PermissionList& list() {
    static const PermissionList l = build_permission_list();
    return l;
}

shell::PageOrigin private_page() { return {true, "orvane://app.localhost/orvane-voice-assistant/index.html"}; }
shell::PageOrigin outside_page() { return {false, "http://localhost:8080/index.html"}; }

}  // namespace

TEST(Permissions, ListShape) {
    const PermissionList& l = list();
    EXPECT_EQ(l.granted.size(), 94u);
    EXPECT_TRUE(l.denied.empty());
    EXPECT_TRUE(l.command_scopes.empty());
    EXPECT_FALSE(l.own_commands_need_grant);

    std::map<std::string, int> per_group;
    for (const auto& [name, grants] : l.granted) {
        ++per_group[name.substr(0, name.find('|'))];
        ASSERT_EQ(grants.size(), 1u) << name;
        const Grant& g = grants[0];
        EXPECT_TRUE(g.local) << name;
        EXPECT_EQ(g.window_patterns, std::vector<std::string>{"main"}) << name;
        EXPECT_TRUE(g.webview_patterns.empty()) << name;
        EXPECT_FALSE(g.scope) << name;
    }
    EXPECT_EQ(per_group, (std::map<std::string, int>{{"app", 8}, {"event", 4}, {"image", 5}, {"menu", 22},
                                                     {"path", 8}, {"resources", 1}, {"tray", 12},
                                                     {"webview", 4}, {"window", 28}, {"opener", 2}}));

    ASSERT_EQ(l.global_scopes.size(), 1u);
    const Scope& open_url = l.global_scopes.at("opener");
    EXPECT_EQ(open_url.allow, (std::vector<nlohmann::json>{{{"url", "mailto:*"}}, {{"url", "tel:*"}},
                                                           {{"url", "http://*"}}, {{"url", "https://*"}}}));
    EXPECT_TRUE(open_url.deny.empty());
}

TEST(Permissions, AccessDecisions) {
    struct Case {
        const char* command;
        bool own;
        const char* window;
        bool local;
        bool allowed;
    };
    const Case cases[] = {
        // The commands our shell carries out, from the inbox page in the main window.
        {"app|name", false, "main", true, true},
        {"app|version", false, "main", true, true},
        {"app|identifier", false, "main", true, true},
        {"window|title", false, "main", true, true},
        {"window|inner_size", false, "main", true, true},
        {"window|scale_factor", false, "main", true, true},
        {"window|is_maximized", false, "main", true, true},
        {"window|internal_toggle_maximize", false, "main", true, true},
        {"opener|open_url", false, "main", true, true},
        {"opener|reveal_item_in_dir", false, "main", true, true},
        // Changing the window or opening files is not granted.
        {"window|close", false, "main", true, false},
        {"window|set_size", false, "main", true, false},
        {"window|set_position", false, "main", true, false},
        {"window|set_title", false, "main", true, false},
        {"window|toggle_maximize", false, "main", true, false},
        {"opener|open_path", false, "main", true, false},
        {"webview|set_webview_zoom", false, "main", true, false},
        // Another window gets no shell command; labels compare whole and exact.
        {"window|title", false, "settings", true, false},
        {"opener|open_url", false, "settings", true, false},
        {"window|title", false, "Main", true, false},
        {"window|title", false, "main2", true, false},
        {"window|title", false, "", true, false},
        // A page from anywhere else gets nothing.
        {"window|title", false, "main", false, false},
        {"opener|open_url", false, "main", false, false},
        {"hl_fetch", true, "main", false, false},
        {"not_a_command", true, "main", false, false},
        // Own commands from the private origin pass in any window; the router
        // answers unknown names itself.
        {"hl_fetch", true, "main", true, true},
        {"hl_fetch", true, "settings", true, true},
        {"not_a_command", true, "main", true, true},
    };
    for (const Case& c : cases) {
        auto d = decide_access(list(), c.command, c.own, c.window, c.window, c.local ? private_page() : outside_page());
        EXPECT_EQ(d.allowed, c.allowed) << c.command << " window=" << c.window << " local=" << c.local;
        if (d.allowed) {
            EXPECT_TRUE(d.error.empty());
            EXPECT_EQ(d.grants.size(), c.own ? 0u : 1u) << c.command;
        } else {
            EXPECT_NE(d.error.find(c.command), std::string::npos) << d.error;
            EXPECT_TRUE(d.grants.empty());
        }
    }
}

TEST(Permissions, DeniedAndRemoteGrantsAreHonoured) {
    // The shipped list uses neither; a list that does must still decide right.
    PermissionList l = build_permission_list();
    Grant remote;
    remote.local = false;
    remote.remote_pattern = "https://partner.example/*";
    remote.webview_patterns = {"main"};
    l.granted["window|title"].push_back(remote);
    l.denied["window|inner_size"].push_back(l.granted["window|inner_size"][0]);

    EXPECT_TRUE(decide_access(l, "window|title", false, "x", "main", {false, "https://partner.example/a"}).allowed);
    EXPECT_FALSE(decide_access(l, "window|title", false, "x", "main", {false, "https://other.example/a"}).allowed);
    EXPECT_FALSE(decide_access(l, "window|inner_size", false, "main", "main", private_page()).allowed);
}

TEST(Permissions, OpenUrlAddressCheck) {
    struct Case {
        const char* url;
        bool names_application;
        bool allowed;
    };
    const Case cases[] = {
        {"https://www.bramlin-studios-nord.example/", false, true},
        {"http://example.com/a?b#c", false, true},
        {"mailto:info@example.com", false, true},
        {"tel:+4940123456", false, true},
        {"https://", false, true},
        {"https://example.com/", true, false},
        {"HTTPS://example.com/", false, false},
        {"Mailto:info@example.com", false, false},
        {"file:///etc/passwd", false, false},
        {"ftp://example.com/", false, false},
        {"javascript:alert(1)", false, false},
        {"https:/example.com", false, false},
        {" https://example.com/", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        auto error = check_open_url(list(), c.url, c.names_application);
        EXPECT_EQ(!error, c.allowed) << c.url;
        if (error) {
            EXPECT_NE(error->find(c.url), std::string::npos) << *error;
        }
    }
}

TEST(Permissions, GlobMatchesWholeText) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"main", "main", true},     {"main", "mainx", false},    {"main", "xmain", false},
        {"*", "", true},            {"*", "a/b/c", true},        {"https://*", "https://a/b", true},
        {"a*b*c", "aXbYc", true},   {"a*b*c", "aXbYcZ", false},  {"a*b", "a/b/b", true},
        {"a*a", "a", false},        {"*x", "xx", true},          {"**", "abc", true},
        {"a*bc", "abcbcbd", false}, {"a*bc", "abcbcbc", true},   {"", "", true},
        {"", "a", false},           {"M*", "main", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
}
