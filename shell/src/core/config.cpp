/*
 * Gathers the program's fixed description into one CompiledConfig at start: texts from settings,
 * the asset bundle passed in, a window icon decoded from the ICO compiled into the program, and
 * the permission list. The version text must parse as a semantic version, or the process ends.
 */
#include "config.hpp"
#include "fatal.hpp"

#include <span>

#include "settings.hpp"

// Weak declarations: where no object defines these symbols, their addresses are null, which the
// icon loader checks before use.
extern "C" const unsigned char orvane_icon_ico[] __attribute__((weak));
extern "C" const unsigned long long orvane_icon_ico_size __attribute__((weak));

namespace orvane {

std::optional<RgbaImage> load_default_window_icon(int icon_width, int icon_height) {
    // Weak: builds without the embedded icon (the unit tests) simply have none.
    if (&orvane_icon_ico == nullptr || &orvane_icon_ico_size == nullptr) return std::nullopt;
    // The span's length comes from the separate size symbol; the decoder picks the entry nearest
    // the desktop's icon metrics.
    return decode_window_icon(std::span<const std::uint8_t>(orvane_icon_ico, orvane_icon_ico_size),
                              icon_width, icon_height);
}

CompiledConfig build_context(AssetBundle assets, int icon_width, int icon_height) {
    CompiledConfig config;
    config.product_name = std::string(settings::product_name);
    config.version = std::string(settings::version);
    config.identifier = std::string(settings::identifier);
    config.web_folder = "../dist";
    config.packaging_icons = {"icons/icon.ico", "icons/icon.png"};
    config.assets = assets;
    config.default_icon = load_default_window_icon(icon_width, icon_height);

    // The version is parsed from the same text kept in config.version, so the text and
    // package.version cannot disagree.
    auto version = parse_semver(config.version);
    if (!version) {
        fatal("invalid package version: " + config.version);
    }
    // The package name repeats product_name rather than holding a value of its own.
    config.package = PackageDescription{
        .name = config.product_name,
        .version = *version,
        .authors = "BRAMLIN STUDIOS NORD",
        .description = "Orvane App \u2013 BRAMLIN STUDIOS NORD",
        .build_name = "orvane-app",
    };
    // Commands are dispatched against this permission list.
    config.permissions = build_permission_list();
    config.build_folder = std::string(settings::build_folder);
    return config;
}

}  // namespace orvane
