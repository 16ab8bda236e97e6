/*
 * Answers one GET with the leading names of a fixed table as a JSON array, so a granted request's
 * reply depends on nothing but its limit. The request passes four checks in turn: method, service
 * token, debug header, then the limit. The first that fails decides the status (405, 401, 403 or
 * 400), and no state is kept between calls.
 */
#include "tools/gameservice/names.h"

#include <charconv>

#include "tools/gameservice/replies.h"

namespace gameservice {

namespace {

constexpr int kMaxLimit = 100;

// The service's own list: players' handles as a league board shows them.
const char* const kNames[] = {
    "MapleFox",   "NightOwl",   "SunnyBee",   "RiverStone", "PixelPanda", "Clover88",   "TinyTiger",  "BlueHeron",
    "LuckyLime",  "CocoaBean",  "FrostByte",  "HoneyBadge", "Marigold",   "QuietStorm", "RubyFinch",  "SaltyPretzel",
    "TangoMango", "VelvetMoth", "WillowWisp", "ZestyZebra", "AmberLynx",  "BrightSpark", "CedarCub",  "DizzyDaisy",
    "EchoFalcon", "FuzzyPeach", "GingerSnap", "HazelNut",   "IvyLeaf",    "JollyJade",  "KiwiKnight", "LemonDrop",
    "MossyRock",  "NovaStar",   "OliveBranch", "PeppyPug",  "QuartzQueen", "RustyRobin", "SageSprout", "TulipTwirl",
    "UmberUrchin", "VioletVale", "WaffleWolf", "XenonXylo", "YarrowYak",  "ZephyrZing", "AcornAce",  "BerryBlitz",
    "CometCat",   "DuneDancer", "EmberElk",   "FernFlyer",  "GlowGecko",  "HarborHawk", "IndigoIris", "JuniperJay",
    "KelpKoala",  "LunarLark",  "MintMouse",  "NectarNewt",
};
constexpr int kNameCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);

// Takes the whole text or nothing: from_chars accepts no leading blank or plus sign, p == end
// turns away "5x", and a number too large for an int comes back as an error. The range is tested
// last, so "0", "-5" and "101" parse but still fail.
bool ReadLimit(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && out >= 1 && out <= kMaxLimit;
}

}  // namespace

void Names(const httplib::Request& req, httplib::Response& res, const std::string& commonToken,
           const std::string& debugToken) {
    if (req.method != "GET") return Refuse(res, 405, "method not allowed");
    if (!commonToken.empty() && !Same(req.get_header_value("CommonServiceToken"), commonToken))
        return Refuse(res, 401, "unauthorized");
    if (!debugToken.empty() && !Same(req.get_header_value("debug"), debugToken))
        return Refuse(res, 403, "forbidden");
    int limit = 0;
    // params holds repeated keys separately, so limit given twice is refused just like an unknown
    // extra parameter.
    if (req.params.size() != 1 || !req.has_param("limit") || !ReadLimit(req.get_param_value("limit"), limit))
        return Refuse(res, 400, "limit from 1 to 100 expected");
    Json names = Json::array();
    // The second bound keeps the index inside the table: limit=100 is valid, yet yields the 60
    // names there are.
    for (int i = 0; i < limit && i < kNameCount; ++i) names.push_back(kNames[i]);
    Succeed(res, std::move(names));
}

}  // namespace gameservice
