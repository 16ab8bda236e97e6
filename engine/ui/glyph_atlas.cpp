#include "engine/ui/glyph_atlas.h"

#include <unordered_map>
#include <vector>

#include "engine/log/log.h"

namespace engine::GlyphAtlas {
namespace {

struct Table {
    std::unordered_map<char32_t, int> cells;
    std::vector<char32_t> codePoints{0};
    bool fullLogged = false;
};

Table& T() {
    static auto* t = new Table();  // lives to process end; never reset
    return *t;
}

}  // namespace

int Cell(char32_t cp) {
    Table& t = T();
    auto it = t.cells.find(cp);
    if (it != t.cells.end()) return it->second;
    if (t.codePoints.size() >= static_cast<size_t>(kColumns * kRows)) {
        if (!t.fullLogged) LogWarning("GlyphAtlas: every cell is taken; further characters draw blank");
        t.fullLogged = true;
        return 0;
    }
    int cell = static_cast<int>(t.codePoints.size());
    t.codePoints.push_back(cp);
    t.cells.emplace(cp, cell);
    return cell;
}

int cellCount() { return static_cast<int>(T().codePoints.size()); }

char32_t CodePointOf(int cell) {
    const Table& t = T();
    return cell >= 0 && static_cast<size_t>(cell) < t.codePoints.size() ? t.codePoints[static_cast<size_t>(cell)] : 0;
}

Rect CellUv(int cell) {
    const float w = 1.0f / kColumns, h = 1.0f / kRows;
    int col = cell % kColumns, row = cell / kColumns;
    return {col * w, row * h, w, h};
}

Rect Uv(char32_t cp, bool wide) {
    Rect r = CellUv(Cell(cp));
    r.width *= (wide ? 1.0f : 0.5f) / 1.2f;
    return r;
}

}  // namespace engine::GlyphAtlas
