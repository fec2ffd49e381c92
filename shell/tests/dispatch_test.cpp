// Routing of bridge invocations: the access decision, the shell's own
// commands, and the hand-over to the program's router.
#include <gtest/gtest.h>

#include "config.hpp"
#include "dispatch.hpp"

namespace {

// Records how the reply ended: settled shows that resolve or reject ran at all, and ok shows which
// one.
struct Answer {
    bool settled = false, ok = false;
    std::string text;
};

struct Fixture {
    // The configuration the dispatcher consults is built once per fixture, from an empty bundle.
    orvane::CompiledConfig config = orvane::build_context(orvane::AssetBundle{}, 32, 32);
    std::vector<std::string> opened;
    bool toggled = false;
    std::vector<std::string> routed;
    // Each host hook records or fakes its effect, so tests can see whether a command ran. open_url
    // records the URL, a window state exists only for the label main, and the app handler claims
    // only hl_fetch.
    shell::ShellContext context() {
        shell::ShellContext c;
        c.config = &config;
        c.open_url = [this](const std::string& url) { opened.push_back(url); return true; };
        c.reveal_in_folder = [](const std::string&, std::function<void(bool)> done) { done(true); };
        c.window_state = [](const std::string& label) -> std::optional<shell::WindowState> {
            if (label != "main") return std::nullopt;
            return shell::WindowState{"Orvane Voice Assistant", 2880, 1800, 2, true};
        };
        c.toggle_maximized = [this](const std::string&) { toggled = true; };
        // The unary plus turns the captureless lambda into a plain function pointer. Returning
        // false leaves the command unclaimed, which the not-found test relies on.
        c.app_handler = +[](shell::Invocation& inv) {
            if (inv.command != "hl_fetch") return false;
            inv.reply.resolve("\"routed\"");
            return true;
        };
        return c;
    }
    Answer call(std::string command, shell::Json args = shell::Json::object(), bool local = true,
                std::string window = "main") {
        // The reply callbacks share the answer through a shared_ptr. The answer is read straight
        // after dispatch, so every reply here is expected to be given before dispatch returns.
        auto answer = std::make_shared<Answer>();
        shell::Invocation inv;
        inv.command = std::move(command);
        inv.args = std::move(args);
        inv.window_label = window;
        inv.webview_label = window;
        // local chooses between the app's private origin and an outside http origin; the window
        // and the webview share one label.
        inv.origin = {local, local ? "orvane://app.localhost/orvane-voice-assistant/index.html"
                                   : "http://localhost:8080/"};
        inv.reply.resolve = [answer](std::string t) { *answer = {true, true, std::move(t)}; };
        inv.reply.reject = [answer](std::string t) { *answer = {true, false, std::move(t)}; };
        shell::dispatch(context(), std::move(inv));
        return *answer;
    }
};

TEST(Dispatch, ReadingCommandsAnswerFromTheWindowAndTheConfiguration) {
    Fixture f;
    struct Case { const char* command; const char* result; } cases[] = {
        {"app|name", "\"Orvane Voice Assistant\""},
        {"app|version", "\"1.0.0\""},
        {"app|identifier", "\"example.bramlin-studios-nord.orvanevoiceassistant\""},
        {"window|title", "\"Orvane Voice Assistant\""},
        {"window|inner_size", "{\"height\":1800.0,\"width\":2880.0}"},
        {"window|scale_factor", "2.0"},
        {"window|is_maximized", "true"},
    };
    // inner_size reports the 2880x1800 from window_state as floats, and scale_factor reports the 2
    // as 2.0.
    for (const auto& c : cases) {
        Answer a = f.call(c.command);
        EXPECT_TRUE(a.ok) << c.command << ": " << a.text;
        EXPECT_EQ(a.text, c.result) << c.command;
    }
    EXPECT_TRUE(f.call("window|internal_toggle_maximize").ok);
    EXPECT_TRUE(f.toggled);
}

TEST(Dispatch, RefusedCommandsRunNothingAndNameTheCommand) {
    Fixture f;
    // Each command is refused even with a plausible url argument, and the refusal text must
    // contain the command's name.
    for (const char* command : {"window|close", "window|set_size", "window|set_title", "window|toggle_maximize",
                                "opener|open_path", "webview|set_zoom"}) {
        Answer a = f.call(command, {{"url", "https://example.org/"}});
        EXPECT_FALSE(a.ok) << command;
        EXPECT_NE(a.text.find(command), std::string::npos) << a.text;
    }
    // None of the refused calls reached open_url.
    EXPECT_TRUE(f.opened.empty());
    // The origin is the same local one but the window is "other", and the reading commands are
    // granted to main only.
    EXPECT_FALSE(f.call("app|name", {}, true, "other").ok) << "only the main window holds grants";
}

TEST(Dispatch, OpenUrlFollowsTheAddressPatterns) {
    Fixture f;
    for (const char* url : {"https://example.org/a", "http://example.org/", "mailto:a@b.example", "tel:+49441"})
        EXPECT_TRUE(f.call("opener|open_url", {{"url", url}}).ok) << url;
    // Matching is case-sensitive, so "HTTPS:" is refused while "https:" passes; file: and
    // javascript: are not allowed either.
    for (const char* url : {"file:///etc/passwd", "HTTPS://example.org/", "javascript:alert(1)"}) {
        Answer a = f.call("opener|open_url", {{"url", url}});
        EXPECT_FALSE(a.ok) << url;
    }
    // An extra "with" argument, or a url that is not a string, is refused.
    EXPECT_FALSE(f.call("opener|open_url", {{"url", "https://example.org/"}, {"with", "firefox"}}).ok);
    EXPECT_FALSE(f.call("opener|open_url", {{"url", 5}}).ok);
    // Four opened URLs are exactly the four allowed ones, so no refused call reached the host.
    EXPECT_EQ(f.opened.size(), 4u);
    EXPECT_TRUE(f.call("opener|reveal_item_in_dir", {{"path", "/tmp/a.txt"}}).ok);
    // A null path is refused.
    EXPECT_FALSE(f.call("opener|reveal_item_in_dir", {{"path", nullptr}}).ok);
}

TEST(Dispatch, OwnCommandsReachTheRouterOnlyFromThePrivateOrigin) {
    Fixture f;
    EXPECT_EQ(f.call("hl_fetch").text, "\"routed\"");
    // Unlike the reading commands, hl_fetch passes from any window label as long as the origin is
    // local.
    EXPECT_TRUE(f.call("hl_fetch", {}, true, "another-window").ok) << "open to every window of the private origin";
    Answer unknown = f.call("no_such_command");
    EXPECT_FALSE(unknown.ok);
    // A command that neither the shell nor the app handles gets a not-found text.
    EXPECT_NE(unknown.text.find("not found"), std::string::npos) << unknown.text;

    Answer remote = f.call("hl_fetch", {}, false);
    EXPECT_FALSE(remote.ok);
    EXPECT_NE(remote.text.find("hl_fetch"), std::string::npos);
    // From a remote origin hl_fetch is refused with a text that names the command but does not say
    // not found, so refusal and absence can be told apart.
    EXPECT_EQ(remote.text.find("not found"), std::string::npos) << "refused, not missing";
    EXPECT_FALSE(f.call("opener|open_url", {{"url", "https://example.org/"}}, false).ok);
    EXPECT_FALSE(f.call("app|name", {}, false).ok);
}

TEST(Dispatch, GrantedCommandsThisShellLacksSaySo) {
    Fixture f;
    Answer a = f.call("menu|new");
    // A granted command with no handler in this shell gets a reply saying it is not provided.
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.text.find("not provided"), std::string::npos) << a.text;
}

}  // namespace
