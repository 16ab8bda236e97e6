// The clock's server-time request over the shared sender: GET
// "/common/time?format=yyyyMMddHHmmss" with the client version, the common
// service token and the account's bearer token. src/app installs it into
// the clock at start-up:
//
//   engine::Service<Orvel::Time::IServerTimeRequest>::Install(std::make_shared<ServerTimeRequest>());
#pragma once

#include "src/core/time_manager.h"

class ServerTimeRequest final : public Orvel::Time::IServerTimeRequest {
public:
    void Send(engine::Delegate<void(const Orvel::Time::ServerTimeReply&)> done) override;
};
