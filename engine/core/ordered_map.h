// The project's map where iteration order is visible: insertion order.
// Change values through it.value(); never erase while walking (copy the
// keys first); no unordered_erase (it reorders).
#pragma once

#include <tsl/ordered_map.h>

namespace engine {

template <class Key, class Value, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
using OrderedMap = tsl::ordered_map<Key, Value, Hash, Equal>;

}  // namespace engine
