#include "engine/core/files.h"

#include <fstream>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

bool IsPlainRelativePath(std::string_view path) {
    if (path.empty()) return false;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('/', start);
        const std::string_view seg = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        for (char c : seg)
            if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::optional<std::string> ReadWholeFile(const fs::path& path, uint64_t maxSize, ReadFailure* failure) {
    auto fail = [failure](ReadFailure why) -> std::optional<std::string> {
        if (failure) *failure = why;
        return std::nullopt;
    };
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return fail(ReadFailure::Unreadable);
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return fail(ReadFailure::Unreadable);
    if (size > maxSize) return fail(ReadFailure::TooLarge);
    std::ifstream in(path, std::ios::binary);
    std::string data(static_cast<size_t>(size), '\0');
    if (!in || !in.read(data.data(), static_cast<std::streamsize>(data.size()))) return fail(ReadFailure::Unreadable);
    return data;
}

bool WriteFileReplacing(const fs::path& path, std::string_view data) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    const fs::path tmp = path.string() + ".tmp";
    bool ok = false;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        ok = out && out.write(data.data(), static_cast<std::streamsize>(data.size())) && out.flush();
    }
    if (ok) {
        fs::rename(tmp, path, ec);
        ok = !ec;
    }
    if (!ok) fs::remove(tmp, ec);
    return ok;
}

}  // namespace engine
