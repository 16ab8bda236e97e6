// The upload of player data to the loopback game service, and the service
// itself.
//
// BM_DrainWrites: 1 000 field writes spread over the 22 records while the
// game runs at 60 frames a second (Arg: writes per frame), until every
// change is confirmed. Reports the batches posted, the wall time from the
// first write to the last confirmation, and the main thread's CPU time per
// write (setters, device writes, the queue, the posts and their replies,
// and the frames in between). Target: under 200 us of CPU per write.
//
// BM_ServicePosts: 8 clients posting one-change batches to /data at once
// over keep-alive connections. Reports requests per second. Target: above
// 1 000.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "engine/prefs/pref_store.h"
#include "src/app/services.h"
#include "src/data/db.h"
#include "tools/gameservice/game_service.h"

namespace {

namespace fs = std::filesystem;

// Guest writes the same two values into its form as client_id and client_secret, so a change here
// has to be made there too.
nlohmann::json Settings() { return {{"clientId", "tessarine"}, {"clientSecret", "bench-secret"}}; }

std::string TempFolder() {
    // mkdtemp overwrites the six X characters in place, so it is given the string's own buffer. An
    // empty result means that no folder could be made.
    std::string tmpl = (fs::temp_directory_path() / "sync-bench-XXXXXX").string();
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

struct Login {
    std::string token, user;
};

// Logs a guest in over HTTP and picks the token and user id out of the JSON reply. No answer, or
// any status but 200, gives a Login with both strings empty.
Login Guest(int port, const std::string& device) {
    httplib::Client client("127.0.0.1", port);
    auto res = client.Post("/connect/token",
                           "grant_type=external&scope=all.full_access&client_id=tessarine&client_secret=bench-secret"
                           "&external_token=" + device + "&provider=guest",
                           "application/x-www-form-urlencoded");
    if (!res || res->status != 200) return {};
    auto reply = nlohmann::json::parse(res->body, nullptr, false);
    return {reply["data"]["token"].get<std::string>(), reply["data"]["user"]["UserId"].get<std::string>()};
}

double ThreadCpuSeconds() {
    // This clock runs only while the calling thread executes, so the sleeps between frames and the
    // work of other threads stay out of the figure. 2 s and 500 000 000 ns come back as 2.5.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Writes a value into one field of the record through its store, as a
// property setter does: a remote int field when it has one.
template <class T>
std::function<void(int)> Writer(T* record) {
    auto fields = T::FieldList();
    const auto* chosen = &fields[0];
    int best = -1;
    for (const auto& f : fields) {
        int kind = f.kind == DataCenter::FieldKind::Int    ? 2
                   : f.kind == DataCenter::FieldKind::Bool ? 1
                   : f.kind == DataCenter::FieldKind::Text ? 0
                                                           : -100;
        // A remote field outranks a local one of any kind: remote int 6, bool 5, text 4, then
        // local int 2, bool 1, text 0. Other kinds stay far below the starting -1 (-96 at best),
        // so a record with nothing else keeps its first field. On equal scores the earlier field
        // wins.
        int score = kind + (f.policy.kPut == DataCenter::DBPutType::Remote ? 4 : 0);
        if (score > best) {
            best = score;
            chosen = &f;
        }
    }
    return [record, chosen](int v) {
        // The value takes the JSON type of the chosen field: 7 is written as the number 7, as
        // false for a bool, and as the text "7" otherwise.
        DataCenter::Json value = chosen->kind == DataCenter::FieldKind::Bool ? DataCenter::Json(v % 2 == 0)
                                 : chosen->kind == DataCenter::FieldKind::Int ? DataCenter::Json(v)
                                                                              : DataCenter::Json(std::to_string(v));
        // The record in memory is changed first, then the same value goes to the store under the
        // field's name.
        chosen->fromJson(*record, value);
        record->Ass->Save(std::string(chosen->name), value);
    };
}

// The closures keep the record pointers as they are at this call, so BM_DrainWrites builds a new
// list after each DB::Init. The position in the list decides which writes a record gets.
std::vector<std::function<void(int)>> Writers() {
    return {Writer(DB::Team),         Writer(DB::AdRewardBox),   Writer(DB::Track),
            Writer(DB::StarActivity), Writer(DB::StarRankingActivity), Writer(DB::User),
            Writer(DB::ConsecutiveFailuresGift), Writer(DB::Account), Writer(DB::Achieve),
            Writer(DB::Bag),          Writer(DB::Tmp),           Writer(DB::TreasureChain),
            Writer(DB::Other),        Writer(DB::Chest),         Writer(DB::StoreMultipleActivity),
            Writer(DB::VictoriesActivity), Writer(DB::AdsData),  Writer(DB::BattlePass),
            Writer(DB::GiftStalls),   Writer(DB::Settings),      Writer(DB::Booster),
            Writer(DB::GoldBlock)};
}

// True only when no registered record has anything queued, cached, being sent or in flight; a
// single busy record makes it false.
bool Drained() {
    auto& records = DataCenter::DataManager::I().DictCls();
    for (auto it = records.begin(); it != records.end(); ++it) {
        const DataCenter::IAssembleDB& s = *it->second;
        if (!s._queue_dispatch.empty() || !s._data_cache.empty() || s.bSending || s._curRequest.InFlight()) return false;
    }
    return true;
}

void BM_DrainWrites(benchmark::State& state) {
    constexpr int kWrites = 1000;
    const int perFrame = static_cast<int>(state.range(0));
    const auto frame = std::chrono::microseconds(16667);
    // Each iteration overwrites these three, so the counters at the end describe the last
    // iteration and not an average.
    double batches = 0, cpuPerWrite = 0, wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = TempFolder();
        engine::SetMainThread();
        engine::ResetEngine();
        engine::RunResets();
        engine::Application::SetPersistentDataPath(folder + "/device");
        // Port 0 lets the system pick a free port, which is read back through service.port().
        // Device and service keep separate subfolders of one temporary folder, so a single removal
        // clears both.
        gameservice::GameService service({.port = 0, .dataDir = folder + "/service", .settings = Settings()});
        std::string error;
        if (!service.Start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        Login login = Guest(service.port(), "bench-device");
        App::InstallServices();
        DB::Init();
        DataCenter::DataManager& dm = DataCenter::DataManager::I();
        dm.SetUrl(service.BaseUrl() + "/data");
        dm.LoadLocalData();
        dm.Logined(login.token, login.user);
        auto writers = Writers();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        // The deadlines are absolute, each 16 667 us after the one before. After a slow frame the
        // next sleep is shorter, so the pace holds instead of drifting.
        auto next = start;
        int written = 0;
        // Drained is asked only once all writes are made, because || stops at the first true side.
        // At 10 writes a frame the writing alone spans 100 frames, about 1.7 s; at 1000 it is over
        // in the first frame.
        while (written < kWrites || !Drained()) {
            // The running count is both the index and the value: write 23 goes to writer 1 with
            // the value 23. Successive writes to one record therefore differ by 22. Of 1000 writes
            // the first ten records get 46 each and the others 45.
            for (int i = 0; i < perFrame && written < kWrites; ++i, ++written) writers[written % writers.size()](written);
            engine::Frame(1.0 / 60.0);
            next += frame;
            std::this_thread::sleep_until(next);
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
                state.SkipWithError("the queue did not drain");
                return;
            }
        }
        // The frames spent waiting for confirmations are in this sum too, spread over the 1000
        // writes.
        cpuPerWrite = (ThreadCpuSeconds() - cpuStart) / kWrites;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        // Batches are counted from the service's own log, and only those it answered with 200.
        batches = 0;
        for (const auto& e : service.RequestLog())
            if (e.method == "POST" && e.target == "/data" && e.status == 200) ++batches;
        // The client side is taken down first, then the service, and last the folder both were
        // given.
        DB::Clear();
        engine::ResetEngine();
        engine::RunResets();
        service.Stop();
        // With an error code passed in, a failed removal does not throw.
        std::error_code ec;
        fs::remove_all(folder, ec);
        state.ResumeTiming();
    }
    state.counters["batches"] = batches;
    state.counters["wall_s"] = wall;
    state.counters["cpu_us_per_write"] = cpuPerWrite * 1e6;
}
// Real time is used because the loop mostly sleeps, which CPU time would hide. The iteration count
// is fixed since one pass can take seconds.
BENCHMARK(BM_DrainWrites)->Arg(10)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration starts 8 threads that make 250 posts each, 2000 requests, and waits for them all.
// The threads share one login, which they only read, and an atomic failure count. Starting and
// joining the threads is part of the measured time.
void BM_ServicePosts(benchmark::State& state) {
    constexpr int kClients = 8;
    constexpr int kPostsPerClient = 250;
    const std::string folder = TempFolder();
    gameservice::GameService service({.port = 0, .dataDir = folder, .settings = Settings()});
    std::string error;
    if (!service.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Login login = Guest(service.port(), "bench-device");
    std::atomic<int> failures{0};
    int64_t requests = 0;
    for (auto _ : state) {
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            // The client number is captured by value because the loop changes it while threads are
            // starting. The rest can be captured by reference, as the threads are joined before
            // the iteration ends.
            clients.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", service.port());
                client.set_keep_alive(true);
                // Small requests go out at once instead of being held back to be merged with later
                // data.
                client.set_tcp_nodelay(true);
                httplib::Headers headers{{"Authorization", "Bearer " + login.token}, {"client-version", "1.0.0"}};
                for (int i = 0; i < kPostsPerClient; ++i) {
                    // Client 3 on its post 17 sends {"Bag.prop.c3":17}, so no two clients write
                    // the same key.
                    std::string body = R"({"Bag.prop.c)" + std::to_string(c) + R"(":)" + std::to_string(i) + "}";
                    auto res = client.Post("/data", headers, body, "application/json");
                    // A failed post is only counted, and the client carries on; any failure marks
                    // the whole run as an error after the loop.
                    if (!res || res->status != 200) ++failures;
                }
            });
        }
        for (auto& t : clients) t.join();
        requests += kClients * kPostsPerClient;
    }
    if (failures > 0) state.SkipWithError("some posts failed");
    // kIsRate divides the total by the measured time, so the three iterations' 6000 requests come
    // out as requests per second.
    state.counters["requests_per_s"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsRate);
    service.Stop();
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_ServicePosts)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
