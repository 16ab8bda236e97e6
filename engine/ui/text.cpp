#include "engine/ui/text.h"

#include <algorithm>

#include <unicode/uchar.h>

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
