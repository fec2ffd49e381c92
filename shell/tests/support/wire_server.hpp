// Starts shell/tests/support/wire_server.py once per test process and tells
// its ports and the test CA. The server ends when this process closes its
// stdin, also when the process dies.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

// The environment is handed unchanged to the spawned Python process.
extern char** environ;

namespace orvane::test {

// Holds the ports and CA file the server reported, its temporary folder, its process id, and the
// write end of its stdin.
struct WireServer {
    int http_port = 0;
    int https_port = 0;
    std::string ca_file;
    std::string folder;
    pid_t pid = -1;
    int stdin_fd = -1;

    std::string http(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(http_port) + path;
    }
    std::string https(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(https_port) + path;
    }

    WireServer() = default;
    WireServer(const WireServer&) = delete;
    WireServer& operator=(const WireServer&) = delete;
    // Closing stdin is what makes the server exit, so it must come before waitpid, which would
    // otherwise block. The folder is removed only once the process has ended.
    ~WireServer() {
        if (stdin_fd >= 0) close(stdin_fd);
        if (pid > 0) waitpid(pid, nullptr, 0);
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
};

// The child's stdin reads from to_child and its stdout writes into from_child, and the child
// closes the ends it does not use. The parent then closes the child's ends, so a read sees end of
// file if the child dies.
inline void start_wire_server(WireServer& server) {
    char folder[] = "/tmp/orvane-wire-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
    server.folder = folder;

    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    const std::string script = std::string(ORVANE_SOURCE_DIR) + "/shell/tests/support/wire_server.py";
    char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()), folder, nullptr};
    const int rc = posix_spawn(&server.pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    if (rc != 0) throw std::runtime_error("cannot start /usr/bin/python3");
    // This end stays open for the life of the server, because closing it stops the server.
    server.stdin_fd = to_child[1];

    std::string line;
    char c;
    while (read(from_child[0], &c, 1) == 1 && c != '\n') line += c;
    close(from_child[0]);
    // Parsing without exceptions gives a discarded value on bad input; anything that is not an
    // object is reported with the raw line.
    const auto info = nlohmann::json::parse(line, nullptr, false);
    if (!info.is_object()) throw std::runtime_error("wire server did not start: " + line);
    server.http_port = info["http"];
    server.https_port = info["https"];
    server.ca_file = info["ca"];
}

// One server for the whole test process.
inline const WireServer& wire_server() {
    // Function-local statics are set up once even when several threads call this. The comma
    // expression runs start_wire_server as part of that one-time setup.
    static WireServer server;
    static const bool started = (start_wire_server(server), true);
    (void)started;
    return server;
}

// A loopback port that nothing listens on: bound, read and closed again.
inline int closed_port() {
    // Binding port 0 lets the kernel choose a free port, getsockname reads which one it was, and
    // closing frees it again.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Each alphabet character adds 6 bits, and a byte is emitted whenever 8 or more are pending. Four
// characters give 24 bits, which is three bytes. The first character outside the alphabet, such as
// '=', ends decoding.
inline std::string base64_decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) break;  // padding
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

}  // namespace orvane::test
