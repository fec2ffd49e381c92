/*
 * Writes the message to standard error, flushing first because _Exit skips stdio flushing, then
 * runs the optional notice and exits with 1.
 */
#include "fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace orvane {

void fatal(std::string_view message, const std::function<void()>& tell_user) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    if (tell_user) tell_user();
    std::_Exit(1);
}

}  // namespace orvane
