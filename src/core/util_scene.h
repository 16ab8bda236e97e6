// Scene-object helpers: persistent service objects found or made by name,
// components fetched or added, and a forgiving id-list parser.
//
//   auto* timers = GUtils::GetDontDestroyObjectWithMono<Orvel::Time::GTimeManager>();
//   auto* view = GUtils::GetOrAddComponent<ShelfView>(go);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/type_name.h"

namespace GUtils {

// The active object of that name, or a new root of that name; either way
// kept across scene loads (only a root object can be kept).
engine::GameObject* GetDontDestroyObject(const std::string& goName);

namespace detail {
// "Orvel::Time::GTimeManager" as the game names it: "Orvel.Time.GTimeManager".
std::string DottedTypeName(const std::string& typeName);
}  // namespace detail

template <class T>
T* GetOrAddComponent(engine::GameObject* gameObject) {
    if (T* t = gameObject->GetComponent<T>()) return t;
    return gameObject->AddComponent<T>();
}

// The T on the kept object named after T's full name, added when missing.
template <class T>
T* GetDontDestroyObjectWithMono() {
    return GetOrAddComponent<T>(GetDontDestroyObject(detail::DottedTypeName(engine::TypeName<T>())));
}

// Splits on c; at the first part that is no integer logs an error and
// leaves it and the rest 0.
std::vector<int> strSplit2Int(std::string_view str, char c);

}  // namespace GUtils
