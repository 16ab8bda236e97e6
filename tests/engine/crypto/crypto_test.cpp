#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/crypto/hash.h"
#include "engine/crypto/xxtea.h"
#include "tests/support/world.h"

namespace engine::crypto {
namespace {

// ---- Digests ----

struct DigestCase {
    std::string input;
    const char* md5;
    const char* sha256;
};

const std::vector<DigestCase>& DigestCases() {
    // RFC 1321 appendix A.5 and the FIPS 180-2 examples.
    static const std::vector<DigestCase> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"a", "0cc175b9c0f1b6a831c399e269772661", "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0",
         "f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b",
         "71c480df93d6ae2f1efad1447c66c9525e316218cf51fc8d9ed832f2daf18b73"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
         "db4bfcbd4da0cd85a60c3c37d3fbd8805c77f15fc6b1fdfe614ee0a7c8fdb4c0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", "f371bc4a311f2b009eef952dd83ca80e2b60026c8e935592d0f9c308453c813e"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // Longer than one read chunk of the file digests.
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string("\0\xff\x80", 3), "", ""},  // binary: files and memory must agree
    };
    return cases;
}

TEST(CryptoDigest, Md5AndSha256OfBytesAndFiles) {
    shelftest::World world;
    const std::string path = world.dataDir() + "/input.bin";
    for (const DigestCase& c : DigestCases()) {
        SCOPED_TRACE(c.input.substr(0, 20));
        if (*c.md5) {
            EXPECT_EQ(Md5Hex(c.input), c.md5);
            EXPECT_EQ(Sha256Hex(c.input), c.sha256);
        }
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.input;
        }
        EXPECT_EQ(Md5HexOfFile(path), Md5Hex(c.input));
        EXPECT_EQ(Sha256HexOfFile(path), Sha256Hex(c.input));
    }
}

TEST(CryptoDigest, UnreadableFilesGiveNothing) {
    shelftest::World world;
    EXPECT_EQ(Md5HexOfFile(world.dataDir() + "/missing"), std::nullopt);
    EXPECT_EQ(Sha256HexOfFile(world.dataDir() + "/missing"), std::nullopt);
    EXPECT_EQ(Md5HexOfFile(world.dataDir()), std::nullopt);  // a folder
    EXPECT_EQ(Sha256HexOfFile(world.dataDir()), std::nullopt);
}

// ---- XXTEA ----

// Straight from the published description of corrected Block TEA
// (Wheeler and Needham, 1998): encode for n > 1, decode counting sum down
// to zero. Kept deliberately literal, to check the engine's version.
uint32_t RefMx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const XxteaKey& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void RefEncode(std::vector<uint32_t>& v, const XxteaKey& k) {
    const uint32_t n = static_cast<uint32_t>(v.size());
    uint32_t z = v[n - 1], y = v[0], sum = 0;
    int q = 6 + 52 / static_cast<int>(n);
    while (q-- > 0) {
        sum += 0x9e3779b9;
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = 0; p < n - 1; p++) {
            y = v[p + 1];
            z = v[p] += RefMx(sum, y, z, p, e, k);
        }
        y = v[0];
        z = v[n - 1] += RefMx(sum, y, z, p, e, k);
    }
}

void RefDecode(std::vector<uint32_t>& v, const XxteaKey& k) {
    const uint32_t n = static_cast<uint32_t>(v.size());
    uint32_t z = v[n - 1], y = v[0];
    uint32_t q = 6 + 52 / n;
    uint32_t sum = q * 0x9e3779b9;
    while (sum != 0) {
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = n - 1; p > 0; p--) {
            z = v[p - 1];
            y = v[p] -= RefMx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= RefMx(sum, y, z, p, e, k);
        sum -= 0x9e3779b9;
    }
}

std::vector<uint32_t> LeWords(const std::string& bytes) {
    std::vector<uint32_t> w((bytes.size() + 3) / 4, 0);
    for (size_t i = 0; i < bytes.size(); ++i) w[i / 4] |= uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
    return w;
}

std::string LeBytes(const std::vector<uint32_t>& w) {
    std::string out;
    for (uint32_t x : w) {
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((x >> (8 * b)) & 0xFF));
    }
    return out;
}

std::string RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

TEST(Xxtea, PublishedVectorsAndTheReference) {
    struct Vector {
        XxteaKey key;
        std::vector<uint32_t> plain, cipher;
    };
    // Published test vectors for the bare cipher.
    const Vector published[] = {
        {{0, 0, 0, 0}, {0x00000000, 0x00000000}, {0x053704AB, 0x575D8C80}},
        {{0, 0, 0, 0}, {0x01020304, 0x05060708}, {0xE6911910, 0x0C35DCDA}},
    };
    for (const Vector& v : published) {
        std::vector<uint32_t> w = v.plain;
        XxteaEncryptWords(w, v.key);
        EXPECT_EQ(w, v.cipher);
        XxteaDecryptWords(w, v.key);
        EXPECT_EQ(w, v.plain);
        std::vector<uint32_t> ref = v.plain;
        RefEncode(ref, v.key);
        EXPECT_EQ(ref, v.cipher);
    }

    // Block sizes where the round count changes (52 / n) and a long block.
    std::mt19937 gen(7);
    for (size_t n : {2u, 3u, 4u, 5u, 6u, 13u, 26u, 27u, 53u, 100u}) {
        SCOPED_TRACE(n);
        XxteaKey key{};
        for (uint32_t& k : key) k = static_cast<uint32_t>(gen());
        std::vector<uint32_t> plain(n);
        for (uint32_t& x : plain) x = static_cast<uint32_t>(gen());
        std::vector<uint32_t> mine = plain, ref = plain;
        XxteaEncryptWords(mine, key);
        RefEncode(ref, key);
        EXPECT_EQ(mine, ref);
        EXPECT_NE(mine, plain);
        XxteaDecryptWords(mine, key);
        RefDecode(ref, key);
        EXPECT_EQ(mine, plain);
        EXPECT_EQ(ref, plain);
    }

    // One word is not a block: left alone.
    std::vector<uint32_t> one{42};
    XxteaEncryptWords(one, XxteaKey{1, 2, 3, 4});
    EXPECT_EQ(one, std::vector<uint32_t>{42});
}

TEST(Xxtea, KeyIsThePasswordBytesCutOrPaddedTo16) {
    EXPECT_EQ(XxteaKeyFromPassword(""), (XxteaKey{0, 0, 0, 0}));
    EXPECT_EQ(XxteaKeyFromPassword("abc"), (XxteaKey{0x00636261, 0, 0, 0}));
    EXPECT_EQ(XxteaKeyFromPassword("0123456789ABCDEF"), (XxteaKey{0x33323130, 0x37363534, 0x42413938, 0x46454443}));
    EXPECT_EQ(XxteaKeyFromPassword("0123456789ABCDEFGHIJ"), XxteaKeyFromPassword("0123456789ABCDEF"));
    EXPECT_EQ(XxteaKeyFromPassword("\xC3\xA9"), (XxteaKey{0x0000A9C3, 0, 0, 0}));  // "é" in UTF-8
}

TEST(Xxtea, EncryptedBlocksCarryTheLengthWord) {
    const std::string password = "Shelf2024Bundles";
    const XxteaKey key = XxteaKeyFromPassword(password);
    for (size_t len : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 16u, 17u, 255u, 1000u, 65537u}) {
        SCOPED_TRACE(len);
        const std::string plain = RandomBytes(len, static_cast<uint32_t>(len));
        auto sealed = XxteaEncrypt(plain, password);
        ASSERT_TRUE(sealed);
        const size_t dataWords = (len + 3) / 4;
        ASSERT_EQ(sealed->size(), 4 * (dataWords + 1));

        // Opened by the reference: zero-padded data words, then the length.
        std::vector<uint32_t> words = LeWords(*sealed);
        RefDecode(words, key);
        EXPECT_EQ(words.back(), len);
        std::string padded = plain + std::string(4 * dataWords - len, '\0');
        EXPECT_EQ(LeBytes(std::vector<uint32_t>(words.begin(), words.end() - 1)), padded);

        auto opened = XxteaDecrypt(*sealed, password);
        ASSERT_TRUE(opened);
        EXPECT_EQ(*opened, plain);
    }
    EXPECT_EQ(XxteaEncrypt("", password), std::string());
    EXPECT_EQ(XxteaDecrypt("", password), std::string());
}

TEST(Xxtea, LengthWordOutsideTheBlockGivesNothing) {
    const std::string password = "pw";
    const XxteaKey key = XxteaKeyFromPassword(password);
    // Two data words hold 8 bytes: lengths 5 to 8 fit; the rest cannot have
    // come from the encryptor.
    struct Case {
        uint32_t length;
        bool ok;
    };
    for (Case c : {Case{4, false}, Case{5, true}, Case{8, true}, Case{9, false}, Case{0, false},
                   Case{0xFFFFFFFF, false}}) {
        SCOPED_TRACE(c.length);
        std::vector<uint32_t> words{0x64636261, 0x68676665, c.length};
        RefEncode(words, key);
        auto opened = XxteaDecrypt(LeBytes(words), password);
        EXPECT_EQ(opened.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*opened, std::string("abcdefgh").substr(0, c.length));
        }
    }
}

TEST(Xxtea, DamagedInputFailsCleanly) {
    const std::string password = "DevBundleKey2024";
    const std::string plain = RandomBytes(301, 99);
    const std::string sealed = *XxteaEncrypt(plain, password);
    struct Case {
        const char* what;
        std::string data;
        std::string password;
    };
    std::string flipped = sealed;
    flipped[17] = static_cast<char>(flipped[17] ^ 0x10);
    const Case cases[] = {
        {"wrong password", sealed, "DevBundleKey2025"},
        {"last word cut off", sealed.substr(0, sealed.size() - 4), password},
        {"first word cut off", sealed.substr(4), password},
        {"odd byte count", sealed.substr(0, sealed.size() - 1), password},
        {"extra byte", sealed + "x", password},
        {"one bit flipped", flipped, password},
        {"one word", sealed.substr(0, 4), password},
        {"three bytes", sealed.substr(0, 3), password},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(XxteaDecrypt(c.data, c.password), std::nullopt);
    }
}

}  // namespace
}  // namespace engine::crypto
