#include "engine/ui/input_field.h"

#include <unicode/uchar.h>

#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"

namespace engine {
namespace {

bool IsLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; }
bool IsDigit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)) != 0; }
bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char32_t LastOf(const std::string& s) {
    char32_t last = 0;
    for (size_t i = 0; i < s.size();) last = utf8::Next(s, i);
    return last;
}

bool Has(const std::string& s, char c) { return s.find(c) != std::string::npos; }

}  // namespace

char32_t InputField::Validate(const std::string& text, int charIndex, char32_t c) const {
    if (c == 0) return 0;
    switch (contentType) {
        case ContentType::Standard:
            return c;
        case ContentType::IntegerNumber:
            if (IsAsciiDigit(c)) return c;
            return c == '-' && charIndex == 0 && !Has(text, '-') ? c : 0;
        case ContentType::DecimalNumber:
            if (IsAsciiDigit(c)) return c;
            if (c == '-') return charIndex == 0 && !Has(text, '-') ? c : 0;
            return c == '.' && !Has(text, '.') ? c : 0;
        case ContentType::Alphanumeric:
            return IsLetter(c) || IsDigit(c) ? c : 0;
        case ContentType::Name: {
            char32_t prev = LastOf(text);
            if (IsLetter(c)) {
                bool wordStart = prev == 0 || prev == ' ';
                return static_cast<char32_t>(wordStart ? u_toupper(static_cast<UChar32>(c)) : u_tolower(static_cast<UChar32>(c)));
            }
            return (c == ' ' || c == '\'') && IsLetter(prev) ? c : 0;
        }
        case ContentType::EmailAddress: {
            if (IsAsciiLetter(c) || IsAsciiDigit(c)) return c;
            char32_t prev = LastOf(text);
            if (c == '@') return charIndex > 0 && !Has(text, '@') ? c : 0;
            if (c == '.') return prev != 0 && prev != '.' && prev != '@' ? c : 0;
            static const std::string kOthers = "!#$%&'*+-/=?^_`{|}~";
            return c < 0x80 && Has(kOthers, static_cast<char>(c)) ? c : 0;
        }
    }
    return 0;
}

std::string InputField::Filter(const std::string& in) const {
    std::string out;
    int count = 0;
    for (size_t i = 0; i < in.size();) {
        if (characterLimit > 0 && count >= characterLimit) break;
        char32_t c = Validate(out, count, utf8::Next(in, i));
        if (c == 0) continue;
        utf8::Append(out, c);
        ++count;
    }
    return out;
}

void InputField::Apply(std::string text, bool notify) {
    if (text == text_) return;
    text_ = std::move(text);
    if (Text* t = textComponent.get()) t->text = text_;
    if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::SetText(const std::string& text) { Apply(Filter(text), true); }
void InputField::SetTextWithoutNotify(const std::string& text) { Apply(Filter(text), false); }

void InputField::ActivateInputField() {
    if (!IsInteractable() || focused_) return;
    focused_ = true;
    Select();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::Type(const std::string& utf8) {
    Ref<Component> self(this);
    for (size_t i = 0; i < utf8.size() && self && focused_ && IsInteractable();) {
        char32_t c = utf8::Next(utf8, i);
        if (c == '\n' || c == '\r') {
            DeactivateInputField();
            return;
        }
        int index = static_cast<int>(utf8::Count(text_));
        if (characterLimit > 0 && index >= characterLimit) continue;
        if (onValidateInput) c = onValidateInput(text_, index, c);
        c = Validate(text_, index, c);
        if (c == 0) continue;
        std::string next = text_;
        utf8::Append(next, c);
        Apply(std::move(next), true);
    }
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::OnDisable() { DeactivateInputField(); }

void InputField::OnDeselect(BaseEventData& e) {
    Selectable::OnDeselect(e);
    DeactivateInputField();
}

}  // namespace engine
