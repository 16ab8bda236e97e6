// Resource paths built from data (language values, configuration names):
// the data part must be plain relative segments, so the path stays inside
// the folder it is put under and inside the resource root.
//
//   if (auto file = ResourcePath::Join("Language/Picture/", entry.value)) LoadMgr::LoadSprite(*file);
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ResourcePath {

// folder + part, or none (logged) when part is empty or not plain segments
// ("..", ".", "//", a leading "/", backslashes, ':' or control characters).
std::optional<std::string> Join(std::string_view folder, std::string_view part);

}  // namespace ResourcePath
