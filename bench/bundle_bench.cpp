// Opening a bundle of about 1 MB of deflated text assets and reading every
// asset, plain and encrypted. Bytes per second are of the bundle file.
// Target: the encrypted open-and-read within 2x of the plain one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/bundle/bundle.h"
#include "engine/bundle/pack.h"
#include "engine/log/log.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::bundle::AssetType;
using engine::bundle::Bundle;

// A fixture password, not the game's.
constexpr const char* kPassword = "bench-only-key-1";

struct Fixture {
    shelftest::TempFolder temp{"bundle-bench"};
    fs::path dir = temp.path();
    std::string plain;
    std::string encrypted;
    uint64_t plainSize = 0;
    uint64_t encryptedSize = 0;
    uint64_t textBytes = 0;
    size_t assets = 0;

    Fixture() {
        engine::SetConsoleLog(false);
        if (dir.empty()) throw std::runtime_error("cannot make a temporary folder");
        // Words from a fixed vocabulary, in a fixed pseudo-random order: text
        // that deflates about as well as tables and language files do.
        uint32_t x = 2463534242u;
        auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x;
        };
        std::vector<std::string> words;
        for (int i = 0; i < 4000; ++i) {
            std::string w;
            for (uint32_t n = 3 + next() % 7; n > 0; --n) w += char('a' + next() % 26);
            words.push_back(w);
        }
        for (const char* bundle : {"plain", "secret"}) {
            fs::create_directories(dir / "content" / bundle);
            for (int f = 0; f < 32; ++f) {
                std::ofstream out(dir / "content" / bundle / ("table" + std::to_string(f) + ".txt"));
                std::string text;
                while (text.size() < 64 * 1024) text += words[next() % words.size()] + ((next() % 8) ? " " : "\n");
                out << text;
            }
        }
        std::ofstream(dir / "content" / "secret" / "bundle.json") << R"({"encrypted": true})";
        engine::bundle::PackOptions o;
        o.source = dir / "content";
        o.output = dir / "package";
        o.password = kPassword;
        engine::bundle::PackResult r = engine::bundle::Pack(o);
        if (!r.ok) throw std::runtime_error(r.errors.empty() ? "pack failed" : r.errors[0]);
        plain = (dir / "package" / "bundles" / "plain.bytes").string();
        encrypted = (dir / "package" / "bundles" / "secret.bytes").string();
        plainSize = fs::file_size(plain);
        encryptedSize = fs::file_size(encrypted);
        auto b = Bundle::Open(plain);
        for (const auto& a : b->LoadAllAssets(AssetType::Text)) textBytes += a.data.size();
        assets = b->LoadAllAssets(AssetType::Text).size();
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void OpenAndReadAll(benchmark::State& state, const std::string& path, const char* password, uint64_t size) {
    size_t read = 0;
    for (auto _ : state) {
        std::unique_ptr<Bundle> b = Bundle::Open(path, password);
        std::vector<engine::bundle::Asset> texts = b->LoadAllAssets(AssetType::Text);
        read = texts.size();
        benchmark::DoNotOptimize(texts.data());
    }
    if (read != F().assets) state.SkipWithError("not every asset was read");
    state.SetBytesProcessed(int64_t(state.iterations() * size));
    state.counters["bundle_MB"] = double(size) / (1 << 20);
    state.counters["text_MB"] = double(F().textBytes) / (1 << 20);
}

void BM_BundleOpenReadAllPlain(benchmark::State& state) {
    OpenAndReadAll(state, F().plain, "", F().plainSize);
}
void BM_BundleOpenReadAllEncrypted(benchmark::State& state) {
    OpenAndReadAll(state, F().encrypted, kPassword, F().encryptedSize);
}

BENCHMARK(BM_BundleOpenReadAllPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BundleOpenReadAllEncrypted)->Unit(benchmark::kMillisecond);

}  // namespace
