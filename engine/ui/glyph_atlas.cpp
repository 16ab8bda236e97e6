#include "engine/ui/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include <unicode/uchar.h>

#include "engine/log/log.h"

namespace engine::GlyphAtlas {
namespace {

constexpr int kPad = 3;  // empty pixels around each picture, so filtering never reaches a neighbour

bool IsWide(char32_t cp) {
    if (cp < 0x1100) return false;
    int w = u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_EAST_ASIAN_WIDTH);
    return w == U_EA_WIDE || w == U_EA_FULLWIDTH;
}

struct Atlas {
    FT_Library library = nullptr;
    std::array<FT_Face, 2> faces{};
    float ascent = 0.928f, descent = 0.236f;
    bool faces_ok = false;

    std::unordered_map<uint32_t, Glyph> glyphs;
    std::array<const Glyph*, 256> ascii{};  // code points below 128, regular then bold
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(kSize) * kSize, 0);
    int penX = kPad, penY = kPad, rowHeight = 0;
    int changedFrom = kSize, changedTo = 0;
    bool fullLogged = false;
    int placed = 0;

    Atlas() {
        if (FT_Init_FreeType(&library) != 0) {
            LogWarning("GlyphAtlas: FreeType does not start; text draws blank");
            return;
        }
        const char* paths[2] = {SHELF_FONT_REGULAR, SHELF_FONT_BOLD};
        for (int i = 0; i < 2; ++i) {
            if (FT_New_Face(library, paths[i], 0, &faces[static_cast<size_t>(i)]) != 0) {
                LogWarning(std::string("GlyphAtlas: cannot read the font \"") + paths[i] +
                           "\"; text measures with fixed widths and draws blank");
                return;
            }
            FT_Set_Pixel_Sizes(faces[static_cast<size_t>(i)], 0, kRasterEm);
        }
        const FT_Face f = faces[0];
        ascent = static_cast<float>(f->ascender) / static_cast<float>(f->units_per_EM);
        descent = -static_cast<float>(f->descender) / static_cast<float>(f->units_per_EM);
        faces_ok = true;
    }

    // A free place of w x h pixels, or false when the atlas is full.
    bool Place(int w, int h, int& x, int& y) {
        if (penX + w + kPad > kSize) {
            penX = kPad;
            penY += rowHeight + kPad;
            rowHeight = 0;
        }
        if (penY + h + kPad > kSize || w + 2 * kPad > kSize) return false;
        x = penX;
        y = penY;
        penX += w + kPad;
        rowHeight = std::max(rowHeight, h);
        return true;
    }

    Glyph Make(char32_t cp, bool bold) {
        Glyph g;
        const bool wide = IsWide(cp);
        if (!faces_ok) {
            g.advance = cp == '\n' ? 0.0f : wide ? 1.0f : 0.5f;
            return g;
        }
        if (cp < 0x20 || cp == 0x7f) return g;  // controls take no room
        FT_Face face = faces[bold ? 1 : 0];
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(cp));
        // The advance from the unscaled outline: exact, and free of hinting.
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) return g;
        g.advance = static_cast<float>(face->glyph->advance.x) / static_cast<float>(face->units_per_EM);
        if (index == 0 && wide) g.advance = 1.0f;
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) return g;
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        if (w == 0 || h == 0) return g;
        int x = 0, y = 0;
        if (!Place(w, h, x, y)) {
            if (!fullLogged) LogWarning("GlyphAtlas: the glyph texture is full; further characters draw blank");
            fullLogged = true;
            return g;
        }
        const float em = static_cast<float>(kRasterEm);
        g.left = static_cast<float>(face->glyph->bitmap_left) / em;
        g.top = static_cast<float>(face->glyph->bitmap_top) / em;
        g.width = static_cast<float>(w) / em;
        g.height = static_cast<float>(h) / em;
        // Stored bottom row first; y counts down from the top of the place.
        for (int r = 0; r < h; ++r) {
            const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
            uint8_t* dst = pixels.data() + static_cast<size_t>(y + h - 1 - r) * kSize + static_cast<size_t>(x);
            std::copy(src, src + w, dst);
        }
        changedFrom = std::min(changedFrom, y);
        changedTo = std::max(changedTo, y + h);
        const float s = static_cast<float>(kSize);
        g.uv = {static_cast<float>(x) / s, static_cast<float>(y) / s, static_cast<float>(w) / s, static_cast<float>(h) / s};
        ++placed;
        return g;
    }

    const Glyph& Find(char32_t cp, bool bold) {
        if (cp < 128) {
            const Glyph*& fast = ascii[static_cast<size_t>(cp) + (bold ? 128 : 0)];
            if (!fast) fast = &Slow(cp, bold);
            return *fast;
        }
        return Slow(cp, bold);
    }

    const Glyph& Slow(char32_t cp, bool bold) {
        const uint32_t key = static_cast<uint32_t>(cp) | (bold ? 0x80000000u : 0u);
        auto it = glyphs.find(key);
        if (it != glyphs.end()) return it->second;
        return glyphs.emplace(key, Make(cp, bold)).first->second;
    }
};

Atlas& A() {
    static auto* a = new Atlas();  // lives to process end; never reset (meshes keep its places)
    return *a;
}

}  // namespace

const Glyph& Get(char32_t cp, bool bold) { return A().Find(cp, bold); }
float Ascent() { return A().ascent; }
float Descent() { return A().descent; }
bool HasFaces() { return A().faces_ok; }
const std::vector<uint8_t>& Pixels() { return A().pixels; }
int glyphCount() { return A().placed; }

bool TakeChangedRows(int& y0, int& y1) {
    Atlas& a = A();
    if (a.changedTo <= a.changedFrom) return false;
    y0 = a.changedFrom;
    y1 = a.changedTo;
    a.changedFrom = kSize;
    a.changedTo = 0;
    return true;
}

}  // namespace engine::GlyphAtlas
