// A device process killed between its writes and their upload, 20 times at
// random moments: after every restart the changes still go up, and the
// service's log shows nothing lost and nothing sent again out of order.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_run.h"
#include "tests/support/world.h"
#include "tests/sync/service_support.h"

namespace {

constexpr int kWrites = 200;
constexpr int kKills = 20;

// The number after "pending " in a run's output, -1 when it has none.
int Pending(const std::string& out) {
    std::ifstream in(out);
    std::string word;
    int n = -1;
    while (in >> word)
        if (word == "pending" && (in >> n)) return n;
    return -1;
}

TEST(KilledDriver, NothingIsLostOrSentAgainOutOfOrder) {
    shelftest::World w;  // only for its temporary folder
    gameservice::GameService service(servicetest::ServiceOptions(w.dataDir() + "/service"));
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    auto guest = servicetest::Guest(service, "driver-device");
    ASSERT_FALSE(guest.token.empty());
    const std::vector<std::string> args = {SYNC_DRIVER_PATH, "--data",  w.dataDir() + "/device",   "--base",
                                           service.BaseUrl(), "--token", guest.token, "--user", guest.user,
                                           "--writes",    std::to_string(kWrites)};

    std::mt19937 random(22);
    std::uniform_int_distribution<int> delayMs(60, 450);
    int killed = 0, leftBehind = 0;
    const std::string out = w.dataDir() + "/driver.out";
    for (int run = 0; run < kKills; ++run) {
        pid_t pid = childrun::Spawn(args, out).pid;
        ASSERT_GT(pid, 0);
        int delay = delayMs(random);
        SCOPED_TRACE("run " + std::to_string(run) + ", killed after " + std::to_string(delay) + " ms");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(pid, SIGKILL);
        auto status = childrun::WaitFor(pid, 10);
        ASSERT_TRUE(status);
        if (run > 0 && Pending(out) > 0) ++leftBehind;
        if (WIFSIGNALED(*status)) {
            ++killed;
        } else {
            ASSERT_EQ(WEXITSTATUS(*status), 0);  // it had finished already
        }
    }
    EXPECT_GT(killed, kKills / 2);

    pid_t last = childrun::Spawn(args, out).pid;
    ASSERT_GT(last, 0);
    auto status = childrun::WaitFor(last, 90);
    ASSERT_TRUE(status) << "the last run did not drain its queue";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    if (Pending(out) > 0) ++leftBehind;
    // Many kills came between a write and its confirmed upload (the others
    // before the first write or right after a confirmation).
    EXPECT_GE(leftBehind, kKills / 4);

    // Nothing lost: every change is in the document.
    nlohmann::ordered_json doc = servicetest::Document(service, guest.token);
    const nlohmann::ordered_json& entries = doc["User"]["MonthIssueSumStar"];
    int present = 0;
    for (int i = 1; i <= kWrites; ++i) {
        auto it = entries.find("w" + std::to_string(i));
        if (it != entries.end() && *it == i) ++present;
    }
    EXPECT_EQ(present, kWrites);
    EXPECT_EQ(doc["User"]["sumStar"], kWrites);

    // In order: the counter never goes back, and an entry sent again comes
    // only as the unconfirmed batch sent once more, right after itself.
    auto posts = servicetest::Posts(service, 200);
    ASSERT_FALSE(posts.empty());
    int counter = 0, repeats = 0;
    std::map<std::string, size_t> firstSeen;
    std::string previous;
    for (size_t p = 0; p < posts.size(); ++p) {
        SCOPED_TRACE("post " + std::to_string(p) + ": " + posts[p].body);
        nlohmann::ordered_json body = nlohmann::ordered_json::parse(posts[p].body);
        if (body.contains("User.sumStar")) {
            int value = body["User.sumStar"];
            EXPECT_GE(value, counter);
            counter = std::max(counter, value);
        }
        bool again = false;
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.key().rfind("User.MonthIssueSumStar.", 0) != 0) continue;
            if (!firstSeen.emplace(it.key(), p).second) again = true;
        }
        if (again) {
            ++repeats;
            EXPECT_EQ(posts[p].body, previous);
        }
        previous = posts[p].body;
    }
    EXPECT_EQ(counter, kWrites);
    EXPECT_EQ(firstSeen.size(), static_cast<size_t>(kWrites));
    RecordProperty("killed", killed);
    RecordProperty("left_unconfirmed", leftBehind);
    RecordProperty("posts", static_cast<int>(posts.size()));
    RecordProperty("repeated", repeats);
}

}  // namespace
