// The command router and the whole hl_fetch command, answered from worker threads.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "relay.hpp"
#include "support/wire_server.hpp"

namespace orvane {
namespace {

using shell::Json;
using namespace std::chrono_literals;

// Collects answers in the order they arrive, from whatever thread.
struct Answers {
    struct Answer {
        std::string tag;
        bool ok;
        std::string text;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Answer> list;

    shell::Reply reply(const std::string& tag) {
        return shell::Reply{
            [this, tag](std::string json) { add({tag, true, std::move(json)}); },
            [this, tag](std::string error) { add({tag, false, std::move(error)}); },
            {},
        };
    }
    void add(Answer a) {
        std::lock_guard lock(mutex);
        list.push_back(std::move(a));
        changed.notify_all();
    }
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return list.size() >= count; });
    }
};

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

RelaySetup loopback_setup() {
    return RelaySetup{test::wire_server().http("/"), ExchangeOptions{}};
}

TEST(RelayRouter, DeclinesEveryOtherNameAndLeavesTheInvocationAlone) {
    Answers answers;
    const std::vector<std::string> names = {"HL_FETCH", "Hl_fetch", "hl_fetch ", " hl_fetch", "hl_fetc", "xhl_fetch",
                                   std::string("hl_fetch\0", 9), "window|inner_size", ""};
    for (const std::string& name : names) {
        auto inv = invocation(name, {{"url", "http://127.0.0.1:1/"}, {"method", "GET"}}, answers.reply(name));
        EXPECT_FALSE(invoke_handler(inv)) << name;
        EXPECT_EQ(inv.command, name);
        EXPECT_EQ(inv.args["method"], "GET");
        EXPECT_TRUE(inv.reply.resolve);
    }
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(answers.mutex);
    EXPECT_TRUE(answers.list.empty());
}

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
    for (const auto& c : cases) {
        auto inv = invocation("hl_fetch", c.args, answers.reply(c.tag));
        EXPECT_TRUE(invoke_handler(inv));
    }
    ASSERT_TRUE(answers.wait_for(cases.size()));
    for (const auto& c : cases) {
        auto it = std::find_if(answers.list.begin(), answers.list.end(), [&](auto& a) { return a.tag == c.tag; });
        ASSERT_NE(it, answers.list.end()) << c.tag;
        EXPECT_FALSE(it->ok) << c.tag;
        EXPECT_EQ(it->text.rfind(c.error_start, 0), 0u) << c.tag << ": " << it->text;
    }
    EXPECT_EQ(answers.list.size(), cases.size());
}

TEST(RelayRouter, ReplyOfAnExchangeAndAnswersInTheOrderTheExchangesEnd) {
    const RelaySetup setup = loopback_setup();
    Answers answers;
    auto slow = invocation("hl_fetch", {{"url", setup.prefix + "slow/1500"}, {"method", "GET"}}, answers.reply("slow"));
    auto fast = invocation("hl_fetch", {{"url", setup.prefix + "status/404?body=gone"}, {"method", "GET"}},
                           answers.reply("fast"));
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(invoke_handler(slow, setup));
    ASSERT_TRUE(invoke_handler(fast, setup));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);  // the caller never waits for an exchange

    ASSERT_TRUE(answers.wait_for(2));
    ASSERT_EQ(answers.list[0].tag, "fast");
    ASSERT_EQ(answers.list[1].tag, "slow");

    ASSERT_TRUE(answers.list[0].ok) << answers.list[0].text;
    const Json reply = Json::parse(answers.list[0].text);
    EXPECT_EQ(reply["status"], 404);  // an error status is an ordinary reply
    EXPECT_EQ(test::base64_decode(reply["body"]), "gone");
    EXPECT_EQ(reply["headers"]["content-length"], "4");
    // Members in the fixed order.
    const std::string& text = answers.list[0].text;
    EXPECT_LT(text.find("\"status\""), text.find("\"headers\""));
    EXPECT_LT(text.find("\"headers\""), text.find("\"body\""));

    ASSERT_TRUE(answers.list[1].ok) << answers.list[1].text;
    EXPECT_EQ(test::base64_decode(Json::parse(answers.list[1].text)["body"]), "slow 1500");
}

TEST(RelayRouter, ExchangeFailureReachesThePageAsItsText) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(test::closed_port()) + "/";
    RelaySetup setup{refused, {}};
    Answers answers;
    auto inv = invocation("hl_fetch", {{"url", refused + "x"}, {"method", "GET"}}, answers.reply("refused"));
    ASSERT_TRUE(invoke_handler(inv, setup));
    ASSERT_TRUE(answers.wait_for(1));
    EXPECT_FALSE(answers.list[0].ok);
    EXPECT_EQ(answers.list[0].text.rfind("error sending request: ", 0), 0u) << answers.list[0].text;
}

}  // namespace
}  // namespace orvane
