/*
 * Derives a container's password digests with OpenSSL's SHA-1 and runs a keystream over one chunk
 * in place. The key's five little-endian 32-bit words are XORed into a seed. Each whole four-byte
 * word of the chunk is XORed with the next state of a linear congruential step modulo 2^32, and
 * the leftover bytes are XORed with a byte sequence seeded from the final state. XOR undoes
 * itself, so one call both enciphers and deciphers.
 */
#include "store/qdb_cipher.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tess {

namespace {

uint32_t LittleEndian32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

Sha1Digest Sha1(std::string_view bytes) {
  Sha1Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("SHA-1 is not available");
  }
  return digest;
}

Sha1Digest PasswordCheck(std::string_view password) {
  Sha1Digest key = PasswordKey(password);
  return Sha1(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

void ApplyKeystream(const Sha1Digest& key, unsigned char* chunk, size_t size) {
  uint32_t state = 0;
  for (size_t i = 0; i < key.size(); i += 4) state ^= LittleEndian32(key.data() + i);
  // Example: size 10 gives whole 8, so two words are enciphered, then bytes 8 and 9 take the byte
  // sequence; size 0 changes nothing.
  size_t whole = size - size % 4;
  for (size_t i = 0; i < whole; i += 4) {
    state = state * 1664525u + 1013904223u;
    uint32_t word = LittleEndian32(chunk + i) ^ state;
    chunk[i] = static_cast<unsigned char>(word);
    chunk[i + 1] = static_cast<unsigned char>(word >> 8);
    chunk[i + 2] = static_cast<unsigned char>(word >> 16);
    chunk[i + 3] = static_cast<unsigned char>(word >> 24);
  }
  auto k = static_cast<unsigned char>(state);
  for (size_t i = whole; i < size; ++i) {
    k = static_cast<unsigned char>(k * 13 + 95);
    chunk[i] ^= k;
  }
}

}  // namespace tess
