// The UI's type: DejaVu Sans and DejaVu Sans Bold, read with FreeType, and
// the one glyph texture every text mesh samples. A glyph's metrics are in
// font units divided by the face's units per em (so the same on every
// machine, with a window or without); its picture is drawn once, at
// kRasterEm pixels per em without hinting, into a free place of the atlas
// when it is first asked for. Places are never given back during a run, so
// meshes built earlier stay valid. The window uploads what changed.
//
// Missing faces (the font package not installed) are logged once; text then
// measures with a fixed model (half an em per character, a whole one for
// East Asian wide ones) and draws nothing. A code point the face lacks takes
// the face's missing-glyph box, a whole em wide when it is a wide character.
//
//   const engine::GlyphAtlas::Glyph& g = engine::GlyphAtlas::Get(U'W', true);
//   float w = g.advance * 40;   // the pen's move at size 40, bold
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/ui/rect.h"

namespace engine::GlyphAtlas {

// The texture name text meshes use.
inline constexpr std::string_view kTexture = "@glyphs";
// The atlas is kSize x kSize one-channel coverage pixels.
inline constexpr int kSize = 1024;
inline constexpr int kRasterEm = 48;

struct Glyph {
    float advance = 0;  // pen move, em
    // The picture's box from the pen on the baseline, em, y up: left edge,
    // top edge, width and height. Zero-sized for blanks (space).
    float left = 0, top = 0, width = 0, height = 0;
    Rect uv;  // its place in the atlas (uv y up); zero-sized for blanks
};

// The glyph of a code point in the regular or the bold face.
const Glyph& Get(char32_t codePoint, bool bold);
// The face's ascender and descender (positive, below the baseline), em.
float Ascent();
float Descent();
// Whether the faces were found and read.
bool HasFaces();

// The coverage pixels, rows from the bottom (uv y up), kSize x kSize.
const std::vector<uint8_t>& Pixels();
// The rows [y0, y1) drawn since the last call; false when none were.
bool TakeChangedRows(int& y0, int& y1);
// How many glyphs have a place (for tests and the window).
int glyphCount();

}  // namespace engine::GlyphAtlas
