// Text files in the patch folder: {persistent data}/{application version}/,
// where downloaded patches and the updated version file are kept.
//
//   if (Util::File::IsExistsByLoc("Json/cf_lang.json"))
//       std::optional<std::string> text = Util::File::ReadLocalText("Json/cf_lang.json");
//   Util::File::WriteFile("publish/vc.bytes", text);
//
// A name is a path below the patch folder in plain segments
// (engine/core/files.h); any other name (absolute, with "..", ...) is
// refused with a log line, so no outside text picks the file. Main thread
// only.
#pragma once

#include <optional>
#include <string>

namespace Util::File {

// {persistent data}/{application version}/{name}; empty for a refused name.
std::string GetPath(const std::string& name);
bool IsExistsByLoc(const std::string& name);
// The whole file (UTF-8 as it is); none when it is missing or unreadable.
std::optional<std::string> ReadLocalText(const std::string& name);
// Does nothing: the game writes its patch files with WriteFile.
void WriteLocalText(const std::string& name, const std::string& text);
// Creates the folders on the way and creates or replaces the file. The text
// goes to a temporary file renamed over the old one, so a failed write
// (logged) leaves the old file whole.
void WriteFile(const std::string& name, const std::string& text);

}  // namespace Util::File
