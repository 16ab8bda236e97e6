// The loopback service's opponent names for the star league:
//
//   GET /common/GetNames?limit=N     (CommonServiceToken, debug)
//
// answers the first N names of the service's own fixed list (fewer when N
// is beyond it), so every player and run sees the same names. N must be a
// whole number from 1 to 100.
#pragma once

#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace gameservice {

// The tokens are the service's settings; an empty one is not checked.
void Names(const httplib::Request& req, httplib::Response& res, const std::string& commonToken,
           const std::string& debugToken);

}  // namespace gameservice
