// The server-notice request a level start makes. The notice module
// installs the real sender; until then no notice is asked for.
//
//   engine::Service<INoticeRequest>::Get().GetNotice();
#pragma once

#include "engine/core/service.h"

class INoticeRequest {
public:
    virtual ~INoticeRequest() = default;
    virtual void GetNotice() {}
};
