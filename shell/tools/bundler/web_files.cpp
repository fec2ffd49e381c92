/*
 * Walks a folder recursively, reads each regular file in full and names it by its path relative to
 * the folder, with "/" in front. The list is sorted by path before it is returned. An unreadable
 * file throws out of read_web_folder.
 */
#include "web_files.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace orvane::bundler {

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that fails to open gets an empty buffer; the stream's fail state then still triggers
    // the throw below.
    std::vector<std::uint8_t> bytes(in ? fs::file_size(file) : 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read sets the fail state. A non-EOF peek means the file holds more bytes than
    // file_size reported.
    if (!in || in.peek() != std::ifstream::traits_type::eof()) throw std::runtime_error("cannot read " + file.string());
    return bytes;
}

}  // namespace

std::vector<WebFile> read_web_folder(const fs::path& folder) {
    if (!fs::is_directory(folder)) throw std::runtime_error("not a folder: " + folder.string());
    std::vector<WebFile> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        // generic_string gives "/" between folders on every platform.
        const std::string relative = fs::relative(entry.path(), folder).generic_string();
        files.push_back({"/" + relative, read_file(entry.path())});
    }
    // Paths compare byte by byte as std::string values.
    std::sort(files.begin(), files.end(), [](const WebFile& a, const WebFile& b) { return a.path < b.path; });
    return files;
}

}  // namespace orvane::bundler
