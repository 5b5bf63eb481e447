// The password protection of a container: the digest kept in the container's password section,
// and the keystream that enciphers its data and index sections (docs/formats/qdb.md).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tess {

using Sha1Digest = std::array<unsigned char, 20>;

Sha1Digest Sha1(std::string_view bytes);

// The key of the keystream: SHA-1 of the password.
inline Sha1Digest PasswordKey(std::string_view password) { return Sha1(password); }
// What the password section holds: SHA-1 of the key.
Sha1Digest PasswordCheck(std::string_view password);

// Enciphers or deciphers one copy chunk in place; the keystream starts afresh for every chunk.
void ApplyKeystream(const Sha1Digest& key, unsigned char* chunk, size_t size);

}  // namespace tess
