#pragma once
#include <optional>
#include <string>

#include "shell.hpp"

namespace orvane {
// Creates the one window, "main", with its web view; the build's error otherwise.
std::optional<std::string> setup_main_window(shell::App& app);
}  // namespace orvane
