// Routes one bridge invocation: the access decision first, then either one of
// the shell's own commands or the program's command router.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "config.hpp"
#include "invocation.hpp"

namespace shell {

struct WindowState {
    std::string title;
    double inner_width = 0, inner_height = 0;  // physical pixels
    double scale_factor = 1;
    bool maximized = false;
};

// The few platform facilities the shell's commands read or use.
struct ShellContext {
    const orvane::CompiledConfig* config = nullptr;
    std::function<bool(const std::string& url)> open_url;
    // Reports later whether the file manager took the request.
    std::function<void(const std::string& path, std::function<void(bool)> done)> reveal_in_folder;
    std::function<std::optional<WindowState>(const std::string& label)> window_state;
    std::function<void(const std::string& label)> toggle_maximized;
    bool (*app_handler)(Invocation&) = nullptr;
};

// Answers through invocation.reply, now or later; never throws.
void dispatch(const ShellContext& context, Invocation invocation);

// The shell commands this backend carries out; every other granted command
// answers that the shell does not provide it.
const std::vector<std::string>& provided_shell_commands();

}  // namespace shell
