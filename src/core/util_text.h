// Parsers for the separator-joined texts of the configuration tables:
// reward and item lists ("1:100|2:5" read as a grid of id and count),
// id lists, dates and bracketed vectors.
//
//   auto rewards = StringExtend::ToInt(row.reward, 2, '|', ':');  // {{1, 100}, {2, 5}}
//   auto ids = StringExtend::ToInt("3|7|9", '|');                  // {3, 7, 9}
//   glm::vec2 at = StringExtend::ToVector2("(1.5,2)");             // (1.5, 2)
//
// Numbers are read with the invariant culture, as the tables are written.
// Empty text gives an empty result (ToVector2: the zero vector). A part that is no number, and a grid
// row shorter than col, are filled with 0 (empty text for ToStr) and the
// whole text is reported once as an engine warning: the table is wrong, but
// the game carries on with what it can read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace StringExtend {

std::vector<int> ToInt(std::string_view da, char one);
// rows x col; values past col in a row are ignored.
std::vector<std::vector<int>> ToInt(std::string_view da, int col, char one, char two);

std::vector<float> ToFloat(std::string_view da, char one);
std::vector<std::vector<float>> ToFloat(std::string_view da, int col, char one, char two);

std::vector<std::vector<std::string>> ToStr(std::string_view text, int col, char one, char two);

// Brackets are dropped, then the first two comma-separated parts are x, y.
glm::vec2 ToVector2(std::string_view con);
// "(1,2)|(3,4)" with '|' gives two vectors.
std::vector<glm::vec2> ToVector2(std::string_view con, char one);

}  // namespace StringExtend

namespace util_detail {
// Splits on sep keeping empty parts ("a||b" gives three); "" gives {""}.
std::vector<std::string_view> Split(std::string_view text, char sep);
}  // namespace util_detail
