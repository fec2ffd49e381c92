// The one way the program ends on a fault it cannot turn into a value: a line
// on standard error, then an immediate end; nothing is unwound.
#pragma once
#include <string_view>

namespace orvane {
[[noreturn]] void fatal(std::string_view message);
}  // namespace orvane
