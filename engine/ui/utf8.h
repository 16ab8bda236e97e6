// UTF-8 code points, for the UI code that measures and filters text one
// character at a time. Malformed bytes decode as U+FFFD, one byte each, so a
// walk always moves on.
//
//   for (size_t i = 0; i < s.size();) { char32_t c = engine::utf8::Next(s, i); ... }
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

char32_t Next(std::string_view s, size_t& i);
void Append(std::string& out, char32_t cp);
size_t Count(std::string_view s);

}  // namespace engine::utf8
