// StarActivityHttpManager: asks the game service for the league's opponent
// names and hands the reply to the manager, which falls back on the
// configured names when the reply is missing, refused or too short.
//
//   StarActivityHttpManager::Instance().ApplyRandomName(29);
//
// One request at a time: a second one while the first is in flight is
// dropped by the shared sender. Main thread only.
#pragma once

#include <string>

#include "src/core/singleton.h"

class StarActivityHttpManager : public Orvel::Singleton::Singleton<StarActivityHttpManager> {
public:
    static constexpr const char* GETACTIVITY = "StarActivityHttp_GetActivity";

    // Nothing once the opponents exist.
    void ApplyRandomName(int nameCount);
    static std::string Url(int nameCount);
};
