#include "engine/ui/text.h"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>

#include "engine/ui/glyph_atlas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/utf8.h"

namespace engine {
namespace {

bool IsTag(std::string_view body) {
    if (!body.empty() && body[0] == '/') body.remove_prefix(1);
    if (body == "b" || body == "i") return true;
    for (std::string_view name : {std::string_view("size"), std::string_view("color")}) {
        if (body == name) return true;  // a closing tag
        if (body.size() > name.size() + 1 && body.substr(0, name.size()) == name && body[name.size()] == '=') return true;
    }
    return false;
}

}  // namespace

float Text::Advance(char32_t cp, float fontSize) {
    if (cp < 0x80) return 0.5f * fontSize;
    int w = u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_EAST_ASIAN_WIDTH);
    return (w == U_EA_WIDE || w == U_EA_FULLWIDTH ? 1.0f : 0.5f) * fontSize;
}

glm::vec2 Text::Measure(std::string_view text, float fontSize, bool richText) {
    float widest = 0, line = 0;
    int lines = 0;
    for (size_t i = 0; i < text.size();) {
        if (richText && text[i] == '<') {
            size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos && IsTag(text.substr(i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
        }
        if (lines == 0) lines = 1;
        char32_t c = utf8::Next(text, i);
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
            continue;
        }
        line += Advance(c, fontSize);
    }
    widest = std::max(widest, line);
    return {widest, static_cast<float>(lines) * LineHeight(fontSize)};
}

std::string Text::Wrap(std::string_view text, float fontSize, float width) {
    std::string out;
    float line = 0;  // width of the current output line
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            out += '\n';
            line = 0;
            ++i;
            continue;
        }
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // The next word and its width.
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        const std::string_view word = text.substr(i, end - i);
        const float space = Advance(' ', fontSize);
        const float w = Measure(word, fontSize, false).x;
        if (line > 0 && line + space + w <= width) {
            out += ' ';
            out += word;
            line += space + w;
        } else {
            if (line > 0) out += '\n';
            line = 0;
            // A word wider than the line is cut where it fills one.
            for (size_t k = 0; k < word.size();) {
                const size_t from = k;
                const float adv = Advance(utf8::Next(word, k), fontSize);
                if (line > 0 && line + adv > width) {
                    out += '\n';
                    line = 0;
                }
                out.append(word.substr(from, k - from));
                line += adv;
            }
        }
        i = end;
    }
    return out;
}

float Text::preferredWidth() const { return Measure(text, static_cast<float>(fontSize), supportRichText).x; }
float Text::preferredHeight() const { return Measure(text, static_cast<float>(fontSize), supportRichText).y; }

int Text::FittedFontSize() const {
    if (!resizeTextForBestFit) return fontSize;
    Rect r = rectTransform().rect();
    for (int s = resizeTextMaxSize; s > resizeTextMinSize; --s) {
        glm::vec2 m = Measure(text, static_cast<float>(s), supportRichText);
        // 1.2 is not exact in binary: 25 x 1.2 must still fit 30.
        if (m.x <= r.width + 1e-3f && m.y <= r.height + 1e-3f) return s;
    }
    return resizeTextMinSize;
}

}  // namespace engine

namespace engine {

const std::string& Text::mainTexture() const {
    static const std::string glyphs(GlyphAtlas::kTexture);
    return glyphs;
}

bool Text::MeshInputsChanged() {
    bool base = Graphic::MeshInputsChanged();
    int size = FittedFontSize();
    bool own = text != built_.text || size != built_.size || alignment != built_.alignment ||
               supportRichText != built_.richText;
    if (own) built_ = Built{text, size, alignment, supportRichText};
    return base || own;
}

const std::vector<int>& Text::lineStarts() {
    GetMesh();
    return lineStarts_;
}

int Text::characterCount() {
    GetMesh();
    return characters_;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    struct Glyph {
        char32_t cp;
        float advance;  // 0 for tags and line breaks
        bool wide;
    };
    const float size = static_cast<float>(FittedFontSize());
    const float lineHeight = LineHeight(size);
    std::vector<std::vector<Glyph>> lines(1);
    std::vector<float> widths(1, 0.0f);
    lineStarts_.assign(1, 0);
    int index = 0;
    const std::string_view t = text;
    for (size_t i = 0; i < t.size();) {
        if (supportRichText && t[i] == '<') {
            size_t close = t.find('>', i + 1);
            if (close != std::string_view::npos && IsTag(t.substr(i + 1, close - i - 1))) {
                // Each character of the tag keeps its quad, an empty one.
                while (i <= close) {
                    lines.back().push_back({utf8::Next(t, i), 0.0f, false});
                    ++index;
                }
                continue;
            }
        }
        char32_t c = utf8::Next(t, i);
        ++index;
        if (c == '\n') {
            lines.back().push_back({c, 0.0f, false});
            lines.emplace_back();
            widths.push_back(0.0f);
            lineStarts_.push_back(index);
            continue;
        }
        float adv = Advance(c, size);
        lines.back().push_back({c, adv, adv > 0.5f * size});
        widths.back() += adv;
    }
    characters_ = index;

    const Rect r = rectTransform().rect();
    const float total = lineHeight * static_cast<float>(lines.size());
    float top = r.yMax() - AnchorRowFromTop(alignment) * (r.height - total);
    const Color32 col = Color32::From(color);
    const Rect blank = GlyphAtlas::CellUv(0);
    for (size_t l = 0; l < lines.size(); ++l) {
        float pen = r.x + AnchorColumn(alignment) * (r.width - widths[l]);
        const float bottom = top - lineHeight;
        for (const Glyph& g : lines[l]) {
            Rect uv = g.advance > 0.0f ? GlyphAtlas::Uv(g.cp, g.wide) : Rect{blank.x, blank.y, 0.0f, 0.0f};
            float x1 = pen + g.advance;
            std::array<UIVertex, 4> q;
            q[0].position = {pen, top, 0};
            q[0].uv0 = {uv.xMin(), uv.yMax()};
            q[1].position = {x1, top, 0};
            q[1].uv0 = {uv.xMax(), uv.yMax()};
            q[2].position = {x1, bottom, 0};
            q[2].uv0 = {uv.xMax(), uv.yMin()};
            q[3].position = {pen, bottom, 0};
            q[3].uv0 = {uv.xMin(), uv.yMin()};
            for (auto& v : q) v.color = col;
            vh.AddUIVertexQuad(q);
            pen = x1;
        }
        top = bottom;
    }
}

}  // namespace engine
