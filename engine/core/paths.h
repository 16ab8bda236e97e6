// The one rule for relative paths that come from data or callers and are
// joined under a root folder: plain segments joined by '/', none empty, "."
// or "..", no leading '/', no backslash, no drive colon, no control
// characters. Such a path cannot name anything outside its root.
#pragma once

#include <string_view>

namespace engine {

bool IsPlainRelativePath(std::string_view path);

}  // namespace engine
