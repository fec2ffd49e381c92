// Reading the web folder that goes into the program.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::bundler {

struct WebFile {
    std::string path;  // "/assets/logo.png": "/" in front and between folders
    std::vector<std::uint8_t> bytes;
};

// Every regular file below `folder`, sorted by path so that the output does
// not depend on the order the file system lists them in. Throws
// std::runtime_error naming the file that could not be read.
std::vector<WebFile> read_web_folder(const std::filesystem::path& folder);

}  // namespace orvane::bundler
