#include "engine/ui/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <unicode/uchar.h>

#include "engine/ui/glyph_atlas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/utf8.h"

namespace engine {
namespace {

constexpr float kItalicSlant = 0.2f;  // x moved per unit of height above the baseline
constexpr size_t kLongestTag = 64;

bool IsWide(char32_t cp) {
    if (cp < 0x1100) return false;
    int w = u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_EAST_ASIAN_WIDTH);
    return w == U_EA_WIDE || w == U_EA_FULLWIDTH;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name.
bool ParseColor(std::string_view v, Color32& out) {
    struct Named {
        std::string_view name;
        uint32_t rgba;
    };
    static constexpr Named names[] = {
        {"aqua", 0x00ffffff},     {"black", 0x000000ff},  {"blue", 0x0000ffff},      {"brown", 0xa52a2aff},
        {"cyan", 0x00ffffff},     {"darkblue", 0x0000a0ff}, {"fuchsia", 0xff00ffff}, {"green", 0x008000ff},
        {"grey", 0x808080ff},     {"gray", 0x808080ff},   {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff},
        {"magenta", 0xff00ffff},  {"maroon", 0x800000ff}, {"navy", 0x000080ff},      {"olive", 0x808000ff},
        {"orange", 0xffa500ff},   {"purple", 0x800080ff}, {"red", 0xff0000ff},       {"silver", 0xc0c0c0ff},
        {"teal", 0x008080ff},     {"white", 0xffffffff},  {"yellow", 0xffff00ff},
    };
    auto set = [&out](uint32_t rgba) {
        out = {static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16), static_cast<uint8_t>(rgba >> 8),
               static_cast<uint8_t>(rgba)};
    };
    if (v.empty()) return false;
    if (v[0] != '#') {
        for (const Named& n : names)
            if (n.name == v) {
                set(n.rgba);
                return true;
            }
        return false;
    }
    v.remove_prefix(1);
    if (v.size() != 3 && v.size() != 4 && v.size() != 6 && v.size() != 8) return false;
    const bool shortForm = v.size() <= 4;
    uint32_t rgba = 0;
    int channels = 0;
    for (size_t i = 0; i < v.size(); i += shortForm ? 1 : 2) {
        int hi = Hex(v[i]), lo = shortForm ? hi : Hex(v[i + 1]);
        if (hi < 0 || lo < 0) return false;
        rgba = (rgba << 8) | static_cast<uint32_t>(hi * 16 + lo);
        ++channels;
    }
    if (channels == 3) rgba = (rgba << 8) | 0xff;
    set(rgba);
    return true;
}

std::string_view Unquoted(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

// The open tags while a text is read.
struct Styles {
    std::vector<float> sizes;
    std::vector<Color32> colors;
    int bold = 0, italic = 0, material = 0;
};

// Whether body (between '<' and '>') is a tag that parses; if so it is
// applied to the styles.
bool ApplyTag(std::string_view body, Styles& s) {
    if (body == "b") return ++s.bold, true;
    if (body == "i") return ++s.italic, true;
    if (body == "/b") return s.bold > 0 && (--s.bold, true);
    if (body == "/i") return s.italic > 0 && (--s.italic, true);
    if (body == "/size") return s.sizes.size() > 1 && (s.sizes.pop_back(), true);
    if (body == "/color") return !s.colors.empty() && (s.colors.pop_back(), true);
    if (body == "/material") return s.material > 0 && (--s.material, true);
    const size_t eq = body.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view name = body.substr(0, eq), value = Unquoted(body.substr(eq + 1));
    if (name == "size") {
        float v = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (ec != std::errc() || end != value.data() + value.size() || !(v > 0.0f) || v > 1000.0f) return false;
        s.sizes.push_back(v);
        return true;
    }
    if (name == "color") {
        Color32 c;
        if (!ParseColor(value, c)) return false;
        s.colors.push_back(c);
        return true;
    }
    if (name == "material") {
        if (value.empty()) return false;
        ++s.material;
        return true;
    }
    return false;
}

float AdvanceOf(const Text::Char& c) {
    if (c.tag || c.cp == '\n') return 0.0f;
    return GlyphAtlas::Get(c.cp, c.bold).advance * c.size;
}

// The characters of text with their styles; tags marked (rich text only).
void Parse(std::string_view text, float size, bool bold, bool italic, bool rich, std::vector<Text::Char>& out) {
    out.clear();
    Styles s;
    s.sizes.push_back(size);
    for (size_t i = 0; i < text.size();) {
        if (rich && text[i] == '<') {
            const size_t close = text.find_first_of(">\n<", i + 1);
            if (close != std::string_view::npos && text[close] == '>' && close - i <= kLongestTag) {
                Text::Char before;
                before.size = s.sizes.back();
                before.bold = bold || s.bold > 0;
                before.italic = italic || s.italic > 0;
                before.tag = true;
                if (ApplyTag(text.substr(i + 1, close - i - 1), s)) {
                    // Each character of the tag keeps its place, an empty one.
                    while (i <= close) {
                        Text::Char c = before;
                        c.cp = utf8::Next(text, i);
                        out.push_back(c);
                    }
                    continue;
                }
            }
        }
        Text::Char c;
        c.cp = utf8::Next(text, i);
        c.size = s.sizes.back();
        c.bold = bold || s.bold > 0;
        c.italic = italic || s.italic > 0;
        if (!s.colors.empty()) {
            c.colored = true;
            c.color = s.colors.back();
        }
        out.push_back(c);
    }
}

// Pen positions and lines; wrapWidth <= 0 breaks at '\n' only.
void Break(Text::Layout& l, float wrapWidth) {
    std::vector<Text::Char>& ch = l.chars;
    l.lines.clear();
    const int n = static_cast<int>(ch.size());
    int start = 0, lastBreak = -1;  // a line may end after lastBreak
    float pen = 0;
    bool inked = false;  // the line has a character other than spaces and tags
    auto endLine = [&](int end, bool wrapped) {
        Text::Line line;
        line.start = start;
        line.end = end;
        float w = 0;
        for (int k = start; k < end; ++k) {
            const Text::Char& c = ch[static_cast<size_t>(k)];
            if (c.tag || c.cp == '\n') continue;
            // A line broken at a space does not count the space.
            if (wrapped && (c.cp == ' ' || c.cp == 0x3000)) continue;
            w = std::max(w, c.x + AdvanceOf(c));
        }
        line.width = w;
        l.lines.push_back(line);
        start = end;
        lastBreak = -1;
        inked = false;
    };
    for (int i = 0; i < n; ++i) {
        Text::Char& c = ch[static_cast<size_t>(i)];
        if (c.tag) {
            c.x = pen;
            continue;
        }
        if (c.cp == '\n') {
            c.x = pen;
            endLine(i + 1, false);
            pen = 0;
            continue;
        }
        const bool space = c.cp == ' ' || c.cp == 0x3000;
        const bool wide = IsWide(c.cp);
        if (wide && inked && i > start) lastBreak = i - 1;
        const float adv = AdvanceOf(c);
        if (wrapWidth > 0.0f && !space && inked && pen + adv > wrapWidth + 1e-3f) {
            const int next = lastBreak >= start ? lastBreak + 1 : i;
            endLine(next, true);
            const float shift = next < i ? ch[static_cast<size_t>(next)].x : pen;
            for (int k = next; k < i; ++k) {
                Text::Char& moved = ch[static_cast<size_t>(k)];
                moved.x -= shift;
                if (moved.tag) continue;
                if (moved.cp != ' ') inked = true;
                if (moved.cp == ' ' || IsWide(moved.cp)) lastBreak = k;
            }
            pen -= shift;
        }
        c.x = pen;
        pen += adv;
        if (!space) inked = true;
        if (space || wide) lastBreak = i;
    }
    if (start < n || l.lines.empty() || ch.back().cp == '\n') endLine(n, false);
    if (n == 0) l.lines.clear();

    // Heights: the largest size on the line; baseline below its top.
    const float asc = GlyphAtlas::Ascent(), desc = GlyphAtlas::Descent();
    const float above = (1.2f - asc - desc) * 0.5f + asc;
    l.width = 0;
    l.height = 0;
    for (Text::Line& line : l.lines) {
        float biggest = 0;
        for (int k = line.start; k < line.end; ++k)
            if (!ch[static_cast<size_t>(k)].tag) biggest = std::max(biggest, ch[static_cast<size_t>(k)].size);
        if (biggest == 0) biggest = line.start < n ? ch[static_cast<size_t>(line.start)].size : static_cast<float>(l.size);
        line.height = Text::LineHeight(biggest);
        line.baseline = above * biggest;
        l.width = std::max(l.width, line.width);
        l.height += line.height;
    }
}

void LayOut(Text::Layout& l, std::string_view text, int size, FontStyle style, bool rich, float wrapWidth) {
    l.size = size;
    const bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
    const bool italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
    Parse(text, static_cast<float>(size), bold, italic, rich, l.chars);
    Break(l, wrapWidth);
}

}  // namespace

float Text::Advance(char32_t cp, float fontSize, bool bold) {
    if (cp == '\n') return 0.0f;
    return GlyphAtlas::Get(cp, bold).advance * fontSize;
}

glm::vec2 Text::Measure(std::string_view text, float fontSize, bool richText, bool bold) {
    static Layout scratch;  // main thread only
    scratch.chars.clear();
    Parse(text, fontSize, bold, false, richText, scratch.chars);
    scratch.size = static_cast<int>(fontSize);
    Break(scratch, 0.0f);
    return {scratch.width, scratch.height};
}

std::string Text::Wrap(std::string_view text, float fontSize, float width, bool bold) {
    std::string out;
    float line = 0;  // width of the current output line
    size_t i = 0;
    const float space = Advance(' ', fontSize, bold);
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
        const float w = Measure(word, fontSize, false, bold).x;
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
                const float adv = Advance(utf8::Next(word, k), fontSize, bold);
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

void Text::Capture(Inputs& in, const Rect& rect) const {
    in.text = text;
    in.fontSize = fontSize;
    in.style = fontStyle;
    in.richText = supportRichText;
    in.wrap = horizontalOverflow;
    in.vertical = verticalOverflow;
    in.bestFit = resizeTextForBestFit;
    in.minSize = resizeTextMinSize;
    in.maxSize = resizeTextMaxSize;
    in.rect = rect;
}

bool Text::SameInputs(const Inputs& in, const Rect& rect) const {
    return in.text == text && in.fontSize == fontSize && in.style == fontStyle && in.richText == supportRichText &&
           in.wrap == horizontalOverflow && in.vertical == verticalOverflow && in.bestFit == resizeTextForBestFit &&
           in.minSize == resizeTextMinSize && in.maxSize == resizeTextMaxSize && in.rect == rect;
}

float Text::preferredWidth() const {
    const Rect r = rectTransform().rect();
    if (!measured_ || !SameInputs(measuredFor_, r)) {
        Capture(measuredFor_, r);
        measured_ = true;
        Layout l;
        LayOut(l, text, fontSize, fontStyle, supportRichText, 0.0f);
        measured_size_.x = l.width;
        const float w = measuredFor_.rect.width;
        if (horizontalOverflow == HorizontalWrapMode::Wrap && w > 0.0f) LayOut(l, text, fontSize, fontStyle, supportRichText, w);
        measured_size_.y = l.height;
    }
    return measured_size_.x;
}

float Text::preferredHeight() const {
    preferredWidth();
    return measured_size_.y;
}

const Text::Layout& Text::layout() const {
    const Rect rect = rectTransform().rect();
    if (laid_ && SameInputs(laidFor_, rect)) return layout_;
    Capture(laidFor_, rect);
    laid_ = true;
    const Rect& r = laidFor_.rect;
    const float wrap = horizontalOverflow == HorizontalWrapMode::Wrap && r.width > 0.0f ? r.width : 0.0f;
    if (!resizeTextForBestFit) {
        LayOut(layout_, text, fontSize, fontStyle, supportRichText, wrap);
    } else {
        int s = resizeTextMaxSize;
        for (; s > resizeTextMinSize; --s) {
            LayOut(layout_, text, s, fontStyle, supportRichText, wrap);
            // 1.2 is not exact in binary: 25 x 1.2 must still fit 30.
            if (layout_.width <= r.width + 1e-3f && layout_.height <= r.height + 1e-3f) break;
        }
        if (s <= resizeTextMinSize) LayOut(layout_, text, resizeTextMinSize, fontStyle, supportRichText, wrap);
    }
    if (verticalOverflow == VerticalWrapMode::Truncate && layout_.lines.size() > 1) {
        float h = layout_.lines[0].height;
        size_t keep = 1;
        while (keep < layout_.lines.size() && h + layout_.lines[keep].height <= r.height + 1e-3f)
            h += layout_.lines[keep++].height;
        layout_.lines.resize(keep);
        layout_.height = h;
        layout_.width = 0;
        for (const Line& line : layout_.lines) layout_.width = std::max(layout_.width, line.width);
    }
    return layout_;
}

int Text::FittedFontSize() const { return layout().size; }

const std::string& Text::mainTexture() const {
    static const std::string glyphs(GlyphAtlas::kTexture);
    return glyphs;
}

bool Text::MeshInputsChanged() {
    bool base = Graphic::MeshInputsChanged();
    bool own = !built_ || !SameInputs(builtFor_, checkedRect()) || alignment != builtAlignment_;
    if (own) {
        Capture(builtFor_, checkedRect());
        builtAlignment_ = alignment;
        built_ = true;
    }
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
    const Layout& l = layout();
    const Rect r = rectTransform().rect();
    const Color32 base = Color32::From(color);
    lineStarts_.clear();
    characters_ = l.lines.empty() ? 0 : l.lines.back().end;
    float top = r.yMax() - AnchorRowFromTop(alignment) * (r.height - l.height);
    for (const Line& line : l.lines) {
        lineStarts_.push_back(line.start);
        const float left = r.x + AnchorColumn(alignment) * (r.width - line.width);
        const float baseline = top - line.baseline;
        for (int k = line.start; k < line.end; ++k) {
            const Char& c = l.chars[static_cast<size_t>(k)];
            Color32 col = base;
            if (c.colored) {
                col = c.color;
                col.a = static_cast<uint8_t>(std::lround(c.color.a * (base.a / 255.0f)));
            }
            const float pen = left + c.x;
            std::array<UIVertex, 4> q;
            for (auto& v : q) {
                v.color = col;
                v.position = {pen, baseline, 0};
            }
            const GlyphAtlas::Glyph* g = c.tag || c.cp == '\n' ? nullptr : &GlyphAtlas::Get(c.cp, c.bold);
            if (g && g->width > 0.0f) {
                const float x0 = pen + g->left * c.size, x1 = x0 + g->width * c.size;
                const float y1 = baseline + g->top * c.size, y0 = y1 - g->height * c.size;
                const float slant = c.italic ? kItalicSlant : 0.0f;
                q[0].position = {x0 + slant * (y1 - baseline), y1, 0};
                q[1].position = {x1 + slant * (y1 - baseline), y1, 0};
                q[2].position = {x1 + slant * (y0 - baseline), y0, 0};
                q[3].position = {x0 + slant * (y0 - baseline), y0, 0};
                const Rect& uv = g->uv;
                q[0].uv0 = {uv.xMin(), uv.yMax()};
                q[1].uv0 = {uv.xMax(), uv.yMax()};
                q[2].uv0 = {uv.xMax(), uv.yMin()};
                q[3].uv0 = {uv.xMin(), uv.yMin()};
            }
            vh.AddUIVertexQuad(q);
        }
        top -= line.height;
    }
}

}  // namespace engine
