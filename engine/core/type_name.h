// Readable names of C++ types, for log lines and object names.
#pragma once

#include <string>
#include <typeinfo>

namespace engine {

// "Orvel::Time::TimeManager"
std::string TypeName(const std::type_info& type);
// "TimeManager": without namespaces or enclosing classes.
std::string ShortTypeName(const std::type_info& type);

template <class T>
std::string TypeName() {
    return TypeName(typeid(T));
}
template <class T>
std::string ShortTypeName() {
    return ShortTypeName(typeid(T));
}

}  // namespace engine
