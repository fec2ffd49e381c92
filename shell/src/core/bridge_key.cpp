/*
 * Makes the bridge key: 16 bytes from the kernel's random source, written as 20 characters of Z85
 * text. make_bridge_key fills the buffer and passes it to z85_encode, and it ends the process
 * through fatal when no bytes can be read.
 */
#include "bridge_key.hpp"
#include "fatal.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace orvane {

std::string z85_encode(const std::array<std::uint8_t, 16>& bytes) {
    static constexpr char alphabet[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    std::string out;
    out.reserve(20);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // Each group of four bytes is read big-endian as one 32-bit number; for example, bytes 00
        // 00 00 55 give 85, which becomes digit indices 0,0,0,1,0.
        std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                              (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        char group[5];
        // Filling from index 4 down puts the most significant base-85 digit first; five digits
        // suffice because 85^5 exceeds 2^32.
        for (int k = 4; k >= 0; --k) {
            group[k] = alphabet[value % 85];
            value /= 85;
        }
        out.append(group, 5);
    }
    return out;
}

std::string make_bridge_key() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may return fewer bytes than asked, so the offset advances and the loop asks
        // only for the rest; an interrupted call is retried.
        ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 counts as failure, so the loop cannot spin without progress.
        if (n <= 0) {
            // Without a key any frame could drive the bridge: refuse to run.
            fatal(std::string("unable to read the system's random source: ") +
                  (n < 0 ? std::strerror(errno) : "no bytes"));
        }
        filled += static_cast<std::size_t>(n);
    }
    return z85_encode(bytes);
}

}  // namespace orvane
