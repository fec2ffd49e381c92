// The command router and the whole hl_fetch command, answered from worker
// threads. No test ends while a thread it caused still runs: the commands start
// on threads that the test keeps and joins.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "relay.hpp"
#include "support/kept_threads.hpp"
#include "support/wire_server.hpp"

namespace orvane {
namespace {

using shell::Json;
using namespace std::chrono_literals;

// Collects answers in the order they arrive, from whatever thread.
struct Answers {
    // One recorded reply: the tag of the reply it came through, whether the success callback or
    // the failure callback fired, and the JSON text or error text.
    struct Answer {
        std::string tag;
        bool ok;
        std::string text;
    };
    // The mutex guards list. changed is notified after each add so wait_for can wake.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Answer> list;

    // The two callbacks capture this, so an Answers object must outlive every thread that can
    // still answer. The tests therefore join their kept threads before their Answers go out of
    // scope. The third member of shell::Reply is left default-constructed.
    shell::Reply reply(const std::string& tag) {
        return shell::Reply{
            [this, tag](std::string json) { add({tag, true, std::move(json)}); },
            [this, tag](std::string error) { add({tag, false, std::move(error)}); },
            {},
        };
    }
    // Callable from any worker thread; the list keeps arrival order.
    void add(Answer a) {
        std::lock_guard lock(mutex);
        list.push_back(std::move(a));
        changed.notify_all();
    }
    // Waits at most 20 seconds for at least count answers and returns false on timeout. A lost
    // answer then fails the ASSERT instead of hanging the test.
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return list.size() >= count; });
    }
};

// Builds the invocation the router sees for a call from the main window and webview. The reply is
// moved in, so the tests can later check whether the router moved it out again.
shell::Invocation invocation(std::string command, Json args, shell::Reply reply) {
    shell::Invocation inv;
    inv.command = std::move(command);
    inv.args = std::move(args);
    inv.window_label = "main";
    inv.webview_label = "main";
    inv.origin = {true, "orvane://app.localhost/"};
    inv.reply = std::move(reply);
    return inv;
}

// The program's own setup, its commands started on the test's kept threads.
RelaySetup program_setup(test::KeptThreads& threads) {
    // Keeps the program's own prefix and exchange options and replaces only the starter, so every
    // command runs on a thread the test can join.
    RelaySetup setup = program_relay_setup();
    setup.start = threads.starter();
    return setup;
}

RelaySetup loopback_setup(test::KeptThreads& threads) {
    // Allows any address under the wire server's plain-HTTP root, with default ExchangeOptions.
    return RelaySetup{test::wire_server().http("/"), ExchangeOptions{}, threads.starter()};
}

// Each name differs from "hl_fetch" by case, a space, one character, an embedded NUL or a
// different command, and each must be refused by both routers.
TEST(RelayRouter, DeclinesEveryOtherNameAndLeavesTheInvocationAlone) {
    Answers answers;
    test::KeptThreads threads;
    const RelaySetup setup = program_setup(threads);
    const std::vector<std::string> names = {"HL_FETCH", "Hl_fetch", "hl_fetch ", " hl_fetch", "hl_fetc", "xhl_fetch",
                                   std::string("hl_fetch\0", 9), "window|inner_size", ""};
    for (const std::string& name : names) {
        auto inv = invocation(name, {{"url", "http://127.0.0.1:1/"}, {"method", "GET"}}, answers.reply(name));
        EXPECT_FALSE(invoke_handler(inv, setup)) << name;
        EXPECT_FALSE(invoke_handler(inv)) << name;  // the program's own router alike
        // A declined invocation must come back untouched: the command and args stay as they were,
        // and the reply's resolve callback is still set, so it was not moved out.
        EXPECT_EQ(inv.command, name);
        EXPECT_EQ(inv.args["method"], "GET");
        EXPECT_TRUE(inv.reply.resolve);
    }
    // Nothing was started, so nothing can answer later.
    EXPECT_EQ(threads.started(), 0u);
    // Lock the mutex before reading the list, which the reply callbacks could otherwise write at
    // the same time.
    std::lock_guard lock(answers.mutex);
    EXPECT_TRUE(answers.list.empty());
}

// The starter only stores the command, which shows that invoke_handler returns after handing the
// work over and does nothing itself.
TEST(RelayRouter, LeavesTheCommandToTheSetupsStarter) {
    Answers answers;
    std::vector<std::function<void()>> started;
    RelaySetup setup = program_relay_setup();
    setup.start = [&](std::function<void()> command) { started.push_back(std::move(command)); };
    auto inv = invocation("hl_fetch", {{"url", "http://127.0.0.1:1/"}, {"method", "GET"}}, answers.reply("outside"));
    ASSERT_TRUE(invoke_handler(inv, setup));
    ASSERT_EQ(started.size(), 1u);
    {
        std::lock_guard lock(answers.mutex);
        EXPECT_TRUE(answers.list.empty());  // the router itself runs nothing
    }
    // The setup has the program's prefix, so the loopback URL fails the address check and the one
    // answer is the refusal.
    started.front()();  // here, on the test's own thread
    std::lock_guard lock(answers.mutex);
    ASSERT_EQ(answers.list.size(), 1u);
    EXPECT_FALSE(answers.list[0].ok);
    EXPECT_EQ(answers.list[0].text, "nicht erlaubt");
}

// Argument errors come before the address check: headers given as a plain string are refused as
// invalid args even though the loopback URL would also be refused.
TEST(RelayRouter, AnswersErrorsWithArgumentsCheckedBeforeTheAddress) {
    struct Case {
        const char* tag;
        Json args;
        const char* error_start;
    };
    const std::vector<Case> cases = {
        // The program's own prefix is the service's https address: loopback is refused.
        {"outside address", {{"url", "http://127.0.0.1:1/"}, {"method", "GET"}}, "nicht erlaubt"},
        {"bad headers beat the address", {{"url", "http://127.0.0.1:1/"}, {"method", "GET"}, {"headers", "x"}},
         "invalid args `headers` for command `hl_fetch`"},
        {"missing url", {{"method", "GET"}}, "invalid args `url` for command `hl_fetch`"},
    };
    Answers answers;
    test::KeptThreads threads;
    const RelaySetup setup = program_setup(threads);
    for (const auto& c : cases) {
        auto inv = invocation("hl_fetch", c.args, answers.reply(c.tag));
        EXPECT_TRUE(invoke_handler(inv, setup));
    }
    // Every handled invocation starts one thread, even one that can only answer an error, so the
    // errors arrive from worker threads too.
    EXPECT_EQ(threads.started(), cases.size());
    // Once every thread is joined all answers are recorded, so wait_for returns at once; it
    // remains as the check that they arrived.
    threads.join();
    ASSERT_TRUE(answers.wait_for(cases.size()));
    for (const auto& c : cases) {
        // Threads may answer in any order, so each case finds its answer by tag.
        auto it = std::find_if(answers.list.begin(), answers.list.end(), [&](auto& a) { return a.tag == c.tag; });
        ASSERT_NE(it, answers.list.end()) << c.tag;
        EXPECT_FALSE(it->ok) << c.tag;
        // rfind with position 0 matches only at the start, so it is a starts-with check.
        EXPECT_EQ(it->text.rfind(c.error_start, 0), 0u) << c.tag << ": " << it->text;
    }
    // Exactly one answer per case, with none repeated.
    EXPECT_EQ(answers.list.size(), cases.size());
}

// The wire server holds "held/router-order" open until "release/router-order" is requested. The
// test proves that one slow exchange does not delay another answer, and that answers come in the
// order the exchanges end.
TEST(RelayRouter, ReplyOfAnExchangeAndAnswersInTheOrderTheExchangesEnd) {
    Answers answers;
    test::KeptThreads threads;
    const RelaySetup setup = loopback_setup(threads);
    auto get = [&](const std::string& tag, const std::string& path) {
        return invocation("hl_fetch", {{"url", setup.prefix + path}, {"method", "GET"}}, answers.reply(tag));
    };
    // The held exchange cannot end before it is released, and it is released
    // only once the other one has answered.
    auto held = get("held", "held/router-order");
    ASSERT_TRUE(invoke_handler(held, setup));
    {
        // The router has returned while its exchange is still held: the caller never waits.
        std::lock_guard lock(answers.mutex);
        EXPECT_TRUE(answers.list.empty());
    }
    auto fast = get("fast", "status/404?body=gone");
    ASSERT_TRUE(invoke_handler(fast, setup));
    // Only "fast" can end now, because "held" waits for the release request that has not been
    // sent.
    ASSERT_TRUE(answers.wait_for(1));
    auto release = get("release", "release/router-order");
    ASSERT_TRUE(invoke_handler(release, setup));
    threads.join();

    // The release request's own answer makes three. The test asserts only that "fast" came first,
    // not the order of "held" and "release".
    ASSERT_EQ(answers.list.size(), 3u);
    ASSERT_EQ(answers.list[0].tag, "fast");
    ASSERT_TRUE(answers.list[0].ok) << answers.list[0].text;
    // A success answer is JSON: a numeric status, header values as strings, and a base64 body.
    const Json reply = Json::parse(answers.list[0].text);
    EXPECT_EQ(reply["status"], 404);  // an error status is an ordinary reply
    EXPECT_EQ(test::base64_decode(reply["body"]), "gone");
    // Content-length "4" matches the four bytes of "gone".
    EXPECT_EQ(reply["headers"]["content-length"], "4");
    // Members in the fixed order.
    const std::string& text = answers.list[0].text;
    // Member order is checked on the raw text because it belongs to the serialized reply, not to
    // the parsed value.
    EXPECT_LT(text.find("\"status\""), text.find("\"headers\""));
    EXPECT_LT(text.find("\"headers\""), text.find("\"body\""));

    const auto held_answer = std::find_if(answers.list.begin(), answers.list.end(),
                                          [](const auto& a) { return a.tag == "held"; });
    ASSERT_NE(held_answer, answers.list.end());
    ASSERT_TRUE(held_answer->ok) << held_answer->text;
    const Json held_reply = Json::parse(held_answer->text);
    EXPECT_EQ(held_reply["status"], 200);
    EXPECT_EQ(test::base64_decode(held_reply["body"]), "held router-order");
}

TEST(RelayRouter, ExchangeFailureReachesThePageAsItsText) {
    // closed_port gives a loopback port that nothing listens on, so connecting there is refused.
    const std::string refused = "http://127.0.0.1:" + std::to_string(test::closed_port()) + "/";
    Answers answers;
    test::KeptThreads threads;
    // The prefix is that refused address itself, so "x" passes the address check and the failure
    // comes from the exchange.
    const RelaySetup setup{refused, {}, threads.starter()};
    auto inv = invocation("hl_fetch", {{"url", refused + "x"}, {"method", "GET"}}, answers.reply("refused"));
    ASSERT_TRUE(invoke_handler(inv, setup));
    threads.join();
    ASSERT_TRUE(answers.wait_for(1));
    EXPECT_FALSE(answers.list[0].ok);
    // A failed exchange is answered through the failure callback, with the error text as it is.
    EXPECT_EQ(answers.list[0].text.rfind("error sending request: ", 0), 0u) << answers.list[0].text;
}

}  // namespace
}  // namespace orvane
