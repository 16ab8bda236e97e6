#include "engine/crypto/hash.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace engine::crypto {
namespace {

struct CtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxDeleter>;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string Hex(const unsigned char* bytes, unsigned int size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0xF]);
    }
    return out;
}

// Feeds chunks from next() until it returns false; none when OpenSSL or the
// source fails.
template <class Source>
std::optional<std::string> Digest(const EVP_MD* md, Source&& next) {
    Ctx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return std::nullopt;
    std::string_view chunk;
    bool failed = false;
    while (next(chunk, failed)) {
        if (EVP_DigestUpdate(ctx.get(), chunk.data(), chunk.size()) != 1) return std::nullopt;
    }
    if (failed) return std::nullopt;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &size) != 1) return std::nullopt;
    return Hex(out, size);
}

std::string OfBytes(const EVP_MD* md, std::string_view data) {
    bool given = false;
    auto result = Digest(md, [&](std::string_view& chunk, bool&) {
        if (given) return false;
        given = true;
        chunk = data;
        return true;
    });
    // Hashing memory fails only when OpenSSL cannot allocate.
    return result ? *result : std::string();
}

std::optional<std::string> OfFile(const EVP_MD* md, const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::vector<char> buffer(64 * 1024);
    return Digest(md, [&](std::string_view& chunk, bool& failed) {
        size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (n == 0) {
            failed = std::ferror(file.get()) != 0;
            return false;
        }
        chunk = std::string_view(buffer.data(), n);
        return true;
    });
}

}  // namespace

std::string Md5Hex(std::string_view data) { return OfBytes(EVP_md5(), data); }
std::string Sha256Hex(std::string_view data) { return OfBytes(EVP_sha256(), data); }

std::optional<std::string> Md5HexOfFile(const std::string& path) { return OfFile(EVP_md5(), path); }
std::optional<std::string> Sha256HexOfFile(const std::string& path) { return OfFile(EVP_sha256(), path); }

}  // namespace engine::crypto
