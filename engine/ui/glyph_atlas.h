// Where text glyphs sit in the one glyph texture. Text meshes map each
// glyph quad onto its code point's cell, so texts of every label batch
// into one texture; the window draws the glyphs into the same cells when it
// first meets them. Cells are handed out in first-use order for the run
// (never reset, so meshes built earlier stay valid). Cell 0 is a blank:
// every code point past the last free cell gets it (logged once).
//
//   engine::Rect uv = engine::GlyphAtlas::Uv(U'A', false);
#pragma once

#include <string_view>

#include "engine/ui/rect.h"

namespace engine::GlyphAtlas {

// The texture name text meshes use.
inline constexpr std::string_view kTexture = "@glyphs";
// kColumns x kRows square cells; uv (0, 0) is the texture's lower left.
inline constexpr int kColumns = 32;
inline constexpr int kRows = 32;

// The cell of a code point, made on first use.
int Cell(char32_t codePoint);
// How many cells are in use (cell 0 included).
int cellCount();
// The code point of a cell; 0 for the blank.
char32_t CodePointOf(int cell);
// The glyph's box inside its cell: as tall as the cell, and wide as the
// text metrics make it (an advance of 0.5 or 1 font size over a line of
// 1.2), from the cell's left edge.
Rect Uv(char32_t codePoint, bool wide);
Rect CellUv(int cell);

}  // namespace engine::GlyphAtlas
