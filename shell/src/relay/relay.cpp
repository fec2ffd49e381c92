// The command router and the `hl_fetch` command.
#include "relay.hpp"
#include "fatal.hpp"

#include <exception>
#include <system_error>
#include <thread>

#include "settings.hpp"

namespace orvane {

RelaySetup program_relay_setup() {
    ExchangeOptions options;
    if (settings::test_hooks && !settings::test_certificate_file.empty())
        options.ca_file_for_tests = std::string(settings::test_certificate_file);
    options.stall_seconds = settings::relay_stall_seconds;
    return RelaySetup{std::string(settings::relay_prefix), options};
}

namespace {

// Client error texts may quote what a server sent (a host name, say); the
// bridge carries them as JSON strings, so bytes that are not UTF-8 are replaced.
std::string valid_utf8(const std::string& text) {
    return shell::Json::parse(shell::Json(text).dump(-1, ' ', false, shell::Json::error_handler_t::replace))
        .get<std::string>();
}

}  // namespace

void hl_fetch(shell::Invocation invocation, const RelaySetup& setup) {
    const shell::Reply reply = std::move(invocation.reply);
    try {
        auto read = read_relay_request(invocation.args);
        if (auto* error = std::get_if<std::string>(&read)) {
            reply.reject(std::move(*error));
            return;
        }
        RelayRequest request = std::move(std::get<RelayRequest>(read));
        // Nothing of the invocation is needed past this point.
        invocation = shell::Invocation{};

        if (!relay_url_allowed(request.url, setup.prefix)) {
            reply.reject("nicht erlaubt");
            return;
        }
        auto result = hl_fetch_exchange(std::move(request.method), std::move(request.url),
                                        std::move(request.body), std::move(request.headers),
                                        setup.exchange);
        if (auto* error = std::get_if<std::string>(&result)) {
            reply.reject(valid_utf8(*error));
            return;
        }
        answer_with_relay_reply(reply, std::get<RelayReply>(std::move(result)));
    } catch (const std::exception& e) {
        // Memory running out on a huge reply: the page is answered, not left waiting.
        reply.reject(e.what());
    }
}

void start_detached(std::function<void()> command) { std::thread(std::move(command)).detach(); }

bool invoke_handler(shell::Invocation& invocation, const RelaySetup& setup) {
    if (invocation.command != "hl_fetch") return false;
    try {
        setup.start([invocation = std::move(invocation), setup]() mutable { hl_fetch(std::move(invocation), setup); });
    } catch (const std::system_error& e) {
        fatal(std::string("orvane: cannot start a thread for hl_fetch: ") + e.what());
    }
    return true;
}

bool invoke_handler(shell::Invocation& invocation) {
    static const RelaySetup setup = program_relay_setup();
    return invoke_handler(invocation, setup);
}

}  // namespace orvane
