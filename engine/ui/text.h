// Text: a label. It keeps what a renderer needs (text, font name, size,
// colour, alignment, rich-text switch, best fit) and measures itself for
// layouts with a simple metrics model, the same on every machine:
//   - each code point advances 0.5 x the font size, or 1.0 x for wide ones
//     (East Asian wide and full-width characters: CJK, kana, emoji);
//   - lines are split at '\n'; a line is 1.2 x the font size tall;
//   - with rich text on, the tags <b> <i> <size=..> <color=..> and their
//     closing tags take no room.
// The preferred width is the widest line, the preferred height the number
// of lines times the line height (no wrapping; Wrap breaks a text to a width).
//
// The mesh has one quad per code point of the text, in order, rich-text tag
// characters and line breaks included (those are empty quads, so quad i is
// character i): each glyph's quad is its advance wide and a line tall, the
// lines placed in the rect by the alignment; corners upper-left,
// upper-right, lower-right, lower-left. Glyph uvs are cells of the glyph
// texture (glyph_atlas.h). Tags take no room and do not change colour.
//
//   auto* label = go->AddComponent<engine::Text>();
//   label->text = "Level 12";
//   label->fontSize = 40;
//   float w = label->preferredWidth();   // 8 x 20 = 160
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect.h"

namespace engine {

class Text : public Graphic, public ILayoutElement {
public:
    std::string text;
    std::string font = "Default";
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool supportRichText = true;
    // Draw at the largest size from min to max at which the text fits the
    // rect (the preferred size still uses fontSize).
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    float preferredWidth() const override;
    float preferredHeight() const override;
    // The size it is drawn at: fontSize, or the best fit.
    int FittedFontSize() const;

    // The metrics model, for any text.
    static float Advance(char32_t codePoint, float fontSize);
    static float LineHeight(float fontSize) { return 1.2f * fontSize; }
    // Widest line and total height.
    static glm::vec2 Measure(std::string_view text, float fontSize, bool richText);
    // Plain text with line breaks put in at spaces so that every line fits
    // width; a word wider than width on its own gets a line to itself and
    // is broken between characters. Existing line breaks stay.
    static std::string Wrap(std::string_view text, float fontSize, float width);

    const std::string& mainTexture() const override;
    // The index, in code points, of the first character of each drawn line
    // (the first is 0), and how many characters (quads) the mesh holds; as
    // of the last mesh build.
    const std::vector<int>& lineStarts();
    int characterCount();

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    bool MeshInputsChanged() override;

private:
    struct Built {
        std::string text;
        int size;
        TextAnchor alignment;
        bool richText;
        bool operator==(const Built&) const = default;
    };
    Built built_{};
    std::vector<int> lineStarts_;
    int characters_ = 0;
};

}  // namespace engine
