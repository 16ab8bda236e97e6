// The star rank client: the player's lifetime and month star sums ranked on
// the game service's total and month boards. RankManager uploads the sums
// after they change and fetches pages of either board through three signed
// POSTs; the service's reported places go into DataCenter::Tmp. RankingUtils
// asks the service for the current month issue.
//
//   RankManager::Instance().UploadStarRank();               // after stars were added
//   RankManager::Instance().GetStarTotalRank(page, 20, [](bool ok, engine::HttpEndState state,
//                                                         const std::vector<RankData>* rows) { ... });
//
// A request is signed with SHA-256 over the shared signing secret (the
// login's client secret setting) and the request's values; neither the
// secret nor the signing text is ever logged. At most one upload and one
// page request are in flight: a new page of either board aborts the other,
// whose callback then reports (false, Aborted). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/http_client.h"
#include "src/core/singleton.h"
#include "src/gameplay/level_end_neighbours.h"

// The row owner's extras, uploaded as compact JSON text.
struct RankAddition {
    bool isBoughtBattlePass = false;
};

// One board row as the service sends it.
struct RankData {
    std::optional<std::string> addition;  // none: the member was missing or not a text
    std::optional<std::string> head;
    int32_t id = 0;
    std::string name;
    std::string period;
    std::string uid;
    int32_t weight = 0;
};

struct RankBody {
    std::string addition;
    std::optional<std::string> head;  // never set
    int32_t monthWeight = 0;
    std::string name;
    int32_t needRank = 1;
    int32_t totalWeight = 0;
    std::string uid;
    int32_t weekWeight = 0;
};

struct RankPullMonthBody {
    bool needSelfRank = true;
    int32_t page = 1;
    int32_t recent = 1;
    int32_t size = 20;
    std::string uid;
};

struct RankPullTotalBody {
    bool needSelfRank = true;
    int32_t page = 1;
    int32_t size = 20;
    std::string uid;
};

namespace RankJson {
// Compact JSON of the records, members in their declared order.
std::string Write(const RankAddition& addition);
std::string Write(const RankBody& body);
std::string Write(const RankPullMonthBody& body);
std::string Write(const RankPullTotalBody& body);
// An addition text read as a record; false with error set when the text is
// missing or no JSON object.
bool ReadAddition(const std::optional<std::string>& text, RankAddition& out, std::string& error);
// One row; members of another kind keep their defaults.
RankData ReadRow(const nlohmann::ordered_json& value);
// The rows of a reply's list; none when it is missing or no array.
std::vector<RankData> ReadRows(const nlohmann::ordered_json* list);
}  // namespace RankJson

// The text the "sign" header hashes, for each request kind.
namespace RankSign {
inline constexpr const char* kProductId = "tessarine";
std::string UploadText(const std::string& secret, const RankBody& body, const std::string& requestId,
                       const std::string& timestamp);
std::string MonthPageText(const std::string& secret, const RankPullMonthBody& body, const std::string& requestId,
                          const std::string& timestamp);
std::string TotalPageText(const std::string& secret, const RankPullTotalBody& body, const std::string& requestId,
                          const std::string& timestamp);
}  // namespace RankSign

class RankManager : public Orvel::Singleton::Singleton<RankManager> {
public:
    // (loadSucceeded, the request's end state, the rows or null).
    using PageCallback = std::function<void(bool, engine::HttpEndState, const std::vector<RankData>*)>;

    std::string UploadStarRankUrl() const;
    std::string GetStarMonthRankUrl() const;
    std::string GetStarTotalRankUrl() const;

    // Uploads the current sums; the reply updates the stored places.
    void UploadStarRank();
    // One page of a board; callback runs exactly once, also when aborted.
    void GetStarMonthRank(int page, int size, int recent, PageCallback callback);
    void GetStarTotalRank(int page, int size, PageCallback callback);
    // Aborts the pending total page, then the month page, and forgets both.
    void CancelGetRequest();

    // The SHA-256 of the UTF-8 bytes of input as lower-case hex digits.
    static std::string ComputeHash(const std::string& input);

private:
    void OnUploaded(const engine::HttpResponse& resp);
    void OnMonthPage(const engine::HttpResponse& resp, const PageCallback& callback);
    void OnTotalPage(const engine::HttpResponse& resp, const PageCallback& callback);

    engine::HttpHandle _upload;
    engine::HttpHandle _monthPage;
    engine::HttpHandle _totalPage;
};

// What the level end and the victory dialog's star multiplier call after
// adding stars; src/app installs it.
class RankUploadService final : public Orvel::Tessarine::GamePlay::IRankManager {
public:
    void UploadStarRank() override { RankManager::Instance().UploadStarRank(); }
};

// The current month issue from the service.
class RankingUtils {
public:
    // The month-issue reply.
    struct ServerInfoData {
        int32_t code = 0;
        std::string msg;
        std::optional<std::string> data;
    };

    // Receives the end state of each month-issue request.
    static std::function<void(engine::HttpEndState)> OnGetMonthIssueCallback;
    static std::string UrlGetMonthIssue();

    static void RequestMonthIssue();
    static void AbortRequestMonthIssue();
};
