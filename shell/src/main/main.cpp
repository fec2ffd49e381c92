// The program's entry: builds the configuration on a thread of its own, then
// hands the main thread to the shell's event loop for good.
#include <pthread.h>

#include <cstring>
#include <optional>
#include <variant>

#include "config.hpp"
#include "fatal.hpp"
#include "relay.hpp"
#include "setup.hpp"
#include "shell.hpp"

namespace {

constexpr std::size_t startup_stack = 8 * 1024 * 1024;

struct StartupJob {
    orvane::AssetBundle assets;
    std::optional<orvane::CompiledConfig> config;
};

void* build_config(void* data) {
    auto* job = static_cast<StartupJob*>(data);
    int width = 0, height = 0;
    shell::icon_metrics(width, height);
    job->config = orvane::build_context(job->assets, width, height);
    return nullptr;
}

orvane::CompiledConfig build_on_startup_thread(const orvane::AssetBundle& assets) {
    StartupJob job{assets, std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A reservation: the pages are only committed as the stack is used.
    pthread_attr_setstacksize(&attr, startup_stack);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, build_config, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        orvane::fatal("unable to create thread with 8MiB stack: " + std::string(std::strerror(rc)) + " (os error " +
              std::to_string(rc) + ")");
    }
    pthread_setname_np(thread, "build-config");
    pthread_join(thread, nullptr);
    return std::move(*job.config);
}

}  // namespace

int main(int argc, char** argv) {
    shell::AppBuilder builder;
    builder.invoke_handler = orvane::invoke_handler;
    builder.setup = orvane::setup_main_window;
    orvane::CompiledConfig config = build_on_startup_thread(orvane::embedded_bundle());

    auto app = shell::build(builder, std::move(config), argc, argv);
    // A second start: the running window has come to the front instead.
    if (std::holds_alternative<shell::HandedOver>(app)) return 0;
    if (auto* error = std::get_if<std::string>(&app)) {
        shell::fail_start("Orvane App konnte nicht gestartet werden", *error);
    }
    shell::run(std::get<shell::Application*>(app));
}
