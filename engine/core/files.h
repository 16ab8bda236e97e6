// Files: whole-file reads, replacing writes, and the one rule for relative
// paths that come from data or callers and are joined under a root folder.
//
//   auto text = engine::ReadWholeFile(path);                  // none if unreadable
//   auto capped = engine::ReadWholeFile(path, kCap, &why);    // why: TooLarge
//   if (!engine::WriteFileReplacing(path, json)) LogError(...);
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Plain segments joined by '/', none empty, "." or "..", no leading '/', no
// backslash, no drive colon, no control characters. Such a path cannot
// name anything outside its root.
bool IsPlainRelativePath(std::string_view path);

enum class ReadFailure { Unreadable, TooLarge };

// The file's bytes; none when it is not a readable regular file or is
// larger than maxSize (failure says which).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         uint64_t maxSize = std::numeric_limits<uint64_t>::max(),
                                         ReadFailure* failure = nullptr);

// Creates the folders on the way, writes beside the file and renames it
// over, so a cut-off write never replaces the old file. False when anything
// failed (the temporary is removed, the old file stays whole).
bool WriteFileReplacing(const std::filesystem::path& path, std::string_view data);

}  // namespace engine
