// orvane-bundler: turns the staged web folder into the program's asset bundle.
//   orvane-bundler <web-folder> <out.cpp> <out.bin> <streams-symbol> <namespace> <function>
// <out.bin> holds the brotli streams, to be linked in as <streams-symbol>;
// <out.cpp> holds the path table and defines <namespace>::<function>().
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bundle_plan.hpp"
#include "bundle_source.hpp"
#include "web_files.hpp"

namespace {

void write_file(const std::string& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: orvane-bundler <web-folder> <out.cpp> <out.bin> <streams-symbol> <namespace> "
                     "<function>\n");
        return 2;
    }
    try {
        const auto plan = orvane::bundler::plan_bundle(orvane::bundler::read_web_folder(argv[1]));
        const std::string source = orvane::bundler::bundle_source(plan, argv[4], argv[5], argv[6]);
        write_file(argv[3], reinterpret_cast<const char*>(plan.streams.data()), plan.streams.size());
        write_file(argv[2], source.data(), source.size());
        std::printf("orvane-bundler: %zu files, %zu streams, %zu bytes\n", plan.table.size(), plan.stream_count,
                    plan.streams.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane-bundler: %s\n", e.what());
        return 1;
    }
    return 0;
}
