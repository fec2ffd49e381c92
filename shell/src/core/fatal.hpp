// The one way the program ends on a fault it cannot turn into a value: a line
// on standard error, then an immediate end with status 1. Nothing is unwound
// and no signal is raised, so an expected failure (a missing runtime, an
// unusable data folder) leaves no core dump and no crash report behind.
#pragma once
#include <functional>
#include <string_view>

namespace orvane {
// `tell_user`, when given, runs after the line and before the end: the way
// to show the message to a user who sees no standard error.
[[noreturn]] void fatal(std::string_view message, const std::function<void()>& tell_user = {});
}  // namespace orvane
