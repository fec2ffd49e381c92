// The program's own bridge command `hl_fetch`: a page's request relayed to the
// Hafenlager service by native code.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "exchange.hpp"
#include "invocation.hpp"
#include "relay_types.hpp"

namespace orvane {

// Reads url, method, body, headers in that order; the first fault gives the
// invalid-arguments text, which names the member and the command.
std::variant<RelayRequest, std::string> read_relay_request(const shell::Json& args);

// Byte-prefix check against the service base address + "/".
bool relay_url_allowed(std::string_view url, std::string_view prefix);

// The reply's status and headers as a JSON object text, without the body.
std::string relay_reply_head(const RelayReply& reply);
// The reply as one JSON text, members in the order status, headers, body.
std::string write_relay_reply(const RelayReply& reply);
// Answers an invocation with the reply; the body is handed over as its own
// text where the receiver takes it so, and never copied into a second buffer.
void answer_with_relay_reply(const shell::Reply& answer, RelayReply&& reply);

// Runs a command off the calling thread; throws std::system_error when no
// thread can be had.
using CommandStarter = std::function<void(std::function<void()> command)>;

// The program's way: a detached thread per command, which answers by itself
// and which nobody waits for.
void start_detached(std::function<void()> command);

// Where a relay may go, how its exchange is made and how the router starts it.
struct RelaySetup {
    std::string prefix;  // allowed address prefix, byte for byte
    ExchangeOptions exchange;
    CommandStarter start = start_detached;
};

// The program's own setup: the service base address + "/", the built-in roots.
RelaySetup program_relay_setup();

// The command router: takes `hl_fetch` (exact bytes) and answers it from a
// thread the setup starts; declines every other name (returns false,
// invocation untouched).
bool invoke_handler(shell::Invocation& invocation);
// The same with another setup (tests point it at loopback servers).
bool invoke_handler(shell::Invocation& invocation, const RelaySetup& setup);

// The whole command on the calling thread: read, check, exchange, answer.
void hl_fetch(shell::Invocation invocation, const RelaySetup& setup);

}  // namespace orvane
