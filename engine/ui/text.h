// Text: a label. It keeps what a renderer needs (text, size, style, colour,
// alignment, wrapping, rich-text switch, best fit), lays itself out with the
// metrics of the UI's type (glyph_atlas.h: DejaVu Sans, and Sans Bold for
// bold) and measures itself for layouts. The same metrics serve with a
// window and without, so widths, wrap points and preferred sizes never
// depend on a display. Every font name draws in that one family.
//
// Layout: each character advances by its glyph's advance times its size;
// a line is 1.2 x the largest size on it tall, its glyphs on one baseline.
// With rich text on, the tags <b> <i> <size=N> <color=#RRGGBB[AA]|name>
// <material=..> and their closing tags take no room but change what follows
// (a bigger size widens and heightens its line); a tag that does not parse,
// or a closing tag with nothing open, is shown as text. Lines break at '\n'
// and, with horizontal wrapping on and a rect wider than 0, where the next
// word would cross the rect's right edge (after a space, or beside a wide
// East Asian character; a word wider than the line is cut between
// characters). Vertical truncation keeps the lines that fit the rect's
// height from the top (always the first). The preferred width is the
// widest line unwrapped; the preferred height the lines' height, wrapped to
// the rect's width when wrapping is on.
//
// The mesh has one quad per code point of the drawn lines, in order, tag
// characters and line breaks included (those are empty quads, so quad i is
// character i): a glyph's quad is its picture's box in the atlas; corners
// upper-left, upper-right, lower-right, lower-left. The layout is kept until
// the text, a setting or the rect changes.
//
//   auto* label = go->AddComponent<engine::Text>();
//   label->text = "Level <size=60>12</size>";
//   label->fontSize = 40;
//   float w = label->preferredWidth();
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect.h"

namespace engine {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public Graphic, public ILayoutElement {
public:
    std::string text;
    std::string font = "Default";
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool supportRichText = true;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    // Draw at the largest size from min to max at which the text fits the
    // rect (the preferred size still uses fontSize).
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    float preferredWidth() const override;
    float preferredHeight() const override;
    // The size it is drawn at: fontSize, or the best fit.
    int FittedFontSize() const;

    // The metrics, for any text.
    static float Advance(char32_t codePoint, float fontSize, bool bold = false);
    static float LineHeight(float fontSize) { return 1.2f * fontSize; }
    // Widest line and total height, unwrapped.
    static glm::vec2 Measure(std::string_view text, float fontSize, bool richText, bool bold = false);
    // Plain text with line breaks put in at spaces so that every line fits
    // width; a word wider than width on its own gets a line to itself and
    // is broken between characters. Existing line breaks stay.
    static std::string Wrap(std::string_view text, float fontSize, float width, bool bold = false);

    const std::string& mainTexture() const override;
    // The index, in code points, of the first character of each drawn line
    // (the first is 0), and how many characters (quads) the mesh holds; as
    // of the last mesh build.
    const std::vector<int>& lineStarts();
    int characterCount();

    // One laid-out text (see the header comment).
    struct Char {
        char32_t cp = 0;
        float size = 0;
        bool bold = false, italic = false, tag = false;
        bool colored = false;
        Color32 color;
        float x = 0;  // pen position on its line
    };
    struct Line {
        int start = 0, end = 0;  // characters [start, end)
        float width = 0, height = 0;
        float baseline = 0;  // from the line's top, downwards
    };
    struct Layout {
        int size = 0;  // the base size it was laid out at
        std::vector<Char> chars;
        std::vector<Line> lines;
        float width = 0, height = 0;  // widest line, all lines
    };
    // The text as it is drawn now (kept until an input changes).
    const Layout& layout() const;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    bool MeshInputsChanged() override;

private:
    struct Inputs {
        std::string text;
        int fontSize = 0;
        FontStyle style = FontStyle::Normal;
        bool richText = false;
        HorizontalWrapMode wrap = HorizontalWrapMode::Wrap;
        VerticalWrapMode vertical = VerticalWrapMode::Overflow;
        bool bestFit = false;
        int minSize = 0, maxSize = 0;
        Rect rect;
        bool operator==(const Inputs&) const = default;
    };
    bool SameInputs(const Inputs& in, const Rect& rect) const;
    void Capture(Inputs& in, const Rect& rect) const;

    mutable Inputs laidFor_;
    mutable bool laid_ = false;
    mutable Layout layout_;
    // The preferred size, for the text and settings it was measured for.
    mutable Inputs measuredFor_;
    mutable bool measured_ = false;
    mutable glm::vec2 measured_size_{0.0f};

    Inputs builtFor_;
    TextAnchor builtAlignment_ = TextAnchor::UpperLeft;
    bool built_ = false;
    std::vector<int> lineStarts_;
    int characters_ = 0;
};

}  // namespace engine
