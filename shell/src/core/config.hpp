// Everything the program knows about itself, gathered once at start.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "asset_bundle.hpp"
#include "icon.hpp"
#include "permissions.hpp"
#include "semver.hpp"

namespace orvane {

struct PackageDescription {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string build_name;
};

struct CompiledConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string web_folder;
    std::vector<std::string> packaging_icons;
    PackageDescription package;
    std::optional<RgbaImage> default_icon;
    AssetBundle assets;
    PermissionList permissions;
    std::string build_folder;
};

// Builds the record; a version text that does not parse ends the process.
// `icon_width`/`icon_height` are the desktop's icon metrics (below 1: unknown).
CompiledConfig build_context(AssetBundle assets, int icon_width, int icon_height);

// The window icon from the ICO compiled into the program; nothing on any failure.
std::optional<RgbaImage> load_default_window_icon(int icon_width, int icon_height);

}  // namespace orvane
