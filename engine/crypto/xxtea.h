// XXTEA (Wheeler and Needham's corrected Block TEA) for encrypted bundles.
//
//   auto sealed = engine::crypto::XxteaEncrypt(bytes, password);
//   auto opened = engine::crypto::XxteaDecrypt(*sealed, password);  // none if damaged
//
// Byte form: the key is the password's UTF-8 bytes, cut to 16 or padded
// with zero bytes, read as four little-endian words. The data is read as
// little-endian words (a final partial word padded with zero bytes); the
// encrypted block carries the plaintext length in bytes as its last word,
// so padding can be taken off again. Decryption checks that word against
// the block size and gives nothing when it does not fit (wrong password,
// truncated or damaged file). Empty data stays empty both ways.
//
// The word form is the bare cipher, for callers with their own framing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine::crypto {

using XxteaKey = std::array<uint32_t, 4>;

XxteaKey XxteaKeyFromPassword(std::string_view password);

// In place; blocks of fewer than two words are left as they are (the
// cipher is not defined for them).
void XxteaEncryptWords(std::span<uint32_t> words, const XxteaKey& key);
void XxteaDecryptWords(std::span<uint32_t> words, const XxteaKey& key);

// None only when the plaintext is too long for the 32-bit length word.
std::optional<std::string> XxteaEncrypt(std::string_view plaintext, std::string_view password);
// None when data is not something XxteaEncrypt made with this password.
std::optional<std::string> XxteaDecrypt(std::string_view data, std::string_view password);

}  // namespace engine::crypto
