/*
 * Hashes a file's bytes with SHA-256 through OpenSSL's EVP interface and wraps the digest's Base64
 * text in the quoted sha256 source form.
 */
#include "script_hash.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace orvane::bundler {

std::string script_hash(const std::vector<std::uint8_t>& file) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    unsigned int digest_size = 0;
    if (EVP_Digest(file.data(), file.size(), digest, &digest_size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    // Base64 of 32 digest bytes needs 4 * ((32 + 2) / 3) = 44 characters, plus one for the
    // terminating NUL that EVP_EncodeBlock writes.
    unsigned char text[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(text, digest, static_cast<int>(digest_size));
    return "'sha256-" + std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)) + "'";
}

}  // namespace orvane::bundler
