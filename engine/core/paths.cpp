#include "engine/core/paths.h"

namespace engine {

bool IsPlainRelativePath(std::string_view path) {
    if (path.empty()) return false;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('/', start);
        const std::string_view seg = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        for (char c : seg)
            if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace engine
