#include "engine/crypto/xxtea.h"

#include <vector>

namespace engine::crypto {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

uint32_t Mix(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const XxteaKey& key) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

uint32_t Rounds(size_t n) { return static_cast<uint32_t>(6 + 52 / n); }

uint32_t LoadLe(const unsigned char* b) {
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// Little-endian words of bytes, the last one padded with zero bytes; extra
// zero words are appended after them.
std::vector<uint32_t> ToWords(std::string_view bytes, size_t extraWords) {
    std::vector<uint32_t> words((bytes.size() + 3) / 4 + extraWords, 0);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t full = bytes.size() / 4;
    for (size_t i = 0; i < full; ++i) words[i] = LoadLe(b + 4 * i);
    for (size_t i = full * 4; i < bytes.size(); ++i) words[full] |= uint32_t(b[i]) << (8 * (i % 4));
    return words;
}

std::string ToBytes(const std::vector<uint32_t>& words, size_t count) {
    std::string out(count, '\0');
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>((words[i / 4] >> (8 * (i % 4))) & 0xFF);
    return out;
}

}  // namespace

XxteaKey XxteaKeyFromPassword(std::string_view password) {
    std::string_view bytes = password.substr(0, 16);
    std::vector<uint32_t> words = ToWords(bytes, 0);
    XxteaKey key{};
    for (size_t i = 0; i < words.size(); ++i) key[i] = words[i];
    return key;
}

void XxteaEncryptWords(std::span<uint32_t> v, const XxteaKey& key) {
    const size_t n = v.size();
    if (n < 2) return;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    for (uint32_t round = Rounds(n); round > 0; --round) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        for (size_t p = 0; p < n; ++p) {
            const uint32_t y = v[p + 1 == n ? 0 : p + 1];
            v[p] += Mix(sum, y, z, p, e, key);
            z = v[p];
        }
    }
}

void XxteaDecryptWords(std::span<uint32_t> v, const XxteaKey& key) {
    const size_t n = v.size();
    if (n < 2) return;
    const uint32_t rounds = Rounds(n);
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    for (uint32_t round = rounds; round > 0; --round) {
        const uint32_t e = (sum >> 2) & 3;
        for (size_t p = n; p-- > 0;) {
            const uint32_t z = v[p == 0 ? n - 1 : p - 1];
            v[p] -= Mix(sum, y, z, p, e, key);
            y = v[p];
        }
        sum -= kDelta;
    }
}

std::optional<std::string> XxteaEncrypt(std::string_view plaintext, std::string_view password) {
    if (plaintext.empty()) return std::string();
    if (plaintext.size() > UINT32_MAX) return std::nullopt;
    std::vector<uint32_t> words = ToWords(plaintext, 1);
    words.back() = static_cast<uint32_t>(plaintext.size());
    XxteaEncryptWords(words, XxteaKeyFromPassword(password));
    return ToBytes(words, words.size() * 4);
}

std::optional<std::string> XxteaDecrypt(std::string_view data, std::string_view password) {
    if (data.empty()) return std::string();
    std::vector<uint32_t> words = ToWords(data, 0);
    // One word cannot hold data and its length.
    if (words.size() < 2) return std::nullopt;
    XxteaDecryptWords(words, XxteaKeyFromPassword(password));
    const uint64_t capacity = 4 * uint64_t(words.size() - 1);
    const uint64_t length = words.back();
    if (length > capacity || length + 3 < capacity) return std::nullopt;
    return ToBytes(words, static_cast<size_t>(length));
}

}  // namespace engine::crypto
