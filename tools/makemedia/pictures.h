// The game's pictures: SVG sources under content/pictures rasterised with
// librsvg into PNG files of the staging content folder, at the sizes the
// templates draw them. content/pictures/pictures.json lists them:
//
//   "pictures": [{"out": "resources/Sprites/Icon/prop0", "svg": "props/prop.svg",
//                 "size": [W, H], "border": [l, b, r, t], "params": {"key": "value"}}]
//       one PNG each ("out" below the staging folder, without ".png");
//   "sheets": [{"out": "resources/Sprites/UI/UiSheet", "width": W, "sprites": [
//                 {"name": "ui_panel", "svg": ..., "size": ..., "border": ..., "params": ...}]}]
//       one PNG holding several sprites, placed in rows, each named with its
//       place and border in the PNG's "sprite" text (engine/bundle/asset_file.h);
//   "families": [{"out": "resources/Sprites/TeamIcon/team-icon-{n}", "svg": ..., "size": ...,
//                 "count": 68, "first": 1, "params": {"key": ["value", ...]}}]
//       count PNGs from one template: picture i takes, per list in name
//       order, one value by counting through the lists like the digits of a
//       number, so no two share all their values ({n} is first + i); a value
//       is a text for its key or an object setting several keys.
//
// In an SVG, {{key}} is replaced by its parameter; a value "@file.svg" by
// that file's text (a fragment below content/pictures, taken as it is); {{key-6}} or
// {{key+2}} by a whole-number parameter moved by that much. {{w}} and {{h}}
// are the picture's size, so a frame keeps its corners in pixels at any
// size. A key left without a value is an error. A border is in pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pictures {

// Straight (not premultiplied) RGBA, rows from the top.
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
};

// The SVG text drawn to fill width x height (its view box scaled to fit);
// false with a reason.
bool Render(const std::string& svg, int width, int height, Rgba& out, std::string& error);

// {{key}} replaced by params (a "@file" value by the file below base);
// false with a reason for an unknown key or an unreadable file.
bool Substitute(std::string& svg, const std::map<std::string, std::string>& params, const std::filesystem::path& base,
                std::string& error);

// Fully transparent pixels take the colour of their drawn neighbours, so
// filtering at an outline does not darken it.
void Bleed(Rgba& image);

// PNG bytes; a non-empty spriteText is stored in a tEXt chunk "sprite".
std::string EncodePng(const Rgba& image, const std::string& spriteText);

// Everything pictures.json lists, written below out; false (with the
// reasons on stderr) when any picture fails.
bool MakeAll(const std::filesystem::path& source, const std::filesystem::path& out, int& count);

}  // namespace pictures
