// sync_driver: a process with the player records and their upload only,
// for the killed-process test. It logs in with the given token, then writes
// one change every third frame: entry "w<i>" of User.MonthIssueSumStar = i
// and User.sumStar = i, for i from the first one not written yet up to
// --writes, printing "wrote <i>" after each (and first "pending <n>", the
// batches an earlier run left unconfirmed). It exits 0 once every change
// is confirmed by the service (or 3 when --seconds of wall time run out).
//
//   sync_driver --data DIR --base URL --token T --user U --writes N [--seconds S]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <string>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "src/app/services.h"
#include "src/data/db.h"
#include "tests/drivers/driver_args.h"

namespace {

// The highest i with an entry "w<i>", 0 when none.
int LastWritten() {
    int last = 0;
    for (const auto& entry : DB::User->MonthIssueSumStar()) {
        if (entry.first.size() > 1 && entry.first[0] == 'w') last = std::max(last, std::atoi(entry.first.c_str() + 1));
    }
    return last;
}

bool Drained() {
    auto& records = DataCenter::DataManager::I().DictCls();
    for (auto it = records.begin(); it != records.end(); ++it) {
        const DataCenter::IAssembleDB& s = *it->second;
        if (!s._queue_dispatch.empty() || !s._data_cache.empty() || s.bSending) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const drivers::Args args(argc, argv);
    const std::string data = args.Text("--data");
    const std::string base = args.Text("--base");
    const std::string token = args.Text("--token");
    const std::string user = args.Text("--user");
    const int writes = args.Int("--writes");
    const double seconds = args.Number("--seconds", 60);
    if (data.empty() || base.empty() || token.empty() || writes <= 0) {
        std::fprintf(stderr, "usage: sync_driver --data DIR --base URL --token T --user U --writes N [--seconds S]\n");
        return 2;
    }
    drivers::StartQuietly();
    engine::Application::SetPersistentDataPath(data);
    engine::settings::SetDocument({{"gameServiceBaseUrl", base}});
    App::InstallServices();

    DB::Init();
    DataCenter::DataManager& dm = DataCenter::DataManager::I();
    dm.SetUrl(base + "/data");
    dm.LoadLocalData();
    dm.Logined(token, user);
    size_t pending = 0;
    for (auto it = dm.DictCls().begin(); it != dm.DictCls().end(); ++it) pending += it->second->_queue_dispatch.size();
    std::printf("pending %zu\n", pending);  // batches a killed run left
    std::fflush(stdout);
    dm.DequeueEanble();

    int next = LastWritten() + 1;
    auto start = std::chrono::steady_clock::now();
    for (uint64_t frame = 0;; ++frame) {
        if (frame % 3 == 0 && next <= writes) {
            DB::User->SetMonthIssueSumStar("w" + std::to_string(next), next);
            DB::User->SumStar(next);
            std::printf("wrote %d\n", next);
            std::fflush(stdout);
            ++next;
        }
        engine::Frame(1.0 / 64.0);
        if (next > writes && Drained()) break;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    std::printf("drained\n");
    std::fflush(stdout);
    return 0;
}
