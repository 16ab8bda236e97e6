// InputField: a one-line text entry. A click focuses it (it becomes the
// selection); typed text is appended character by character while it is
// focused; Enter, a press anywhere else (which deselects it) or disabling
// it ends the edit.
//
//   auto* name = go->AddComponent<engine::InputField>();
//   name->contentType = engine::InputField::ContentType::Name;
//   name->characterLimit = 12;
//   name->onEndEdit.Add([](const std::string& s) { ... });
//   name->ActivateInputField();
//   name->Type("jane doe\n");   // text "Jane Doe", then onEndEdit
//
// Each typed character goes through onValidateInput first (when set), then
// the content type's rule, then the character limit (in code points);
// returning 0 from the hook or failing a rule drops it. SetText applies the
// content type and the limit, not the hook. onValueChanged follows every
// change of the text. Content types, by code point:
//   Standard      anything
//   IntegerNumber ASCII digits; '-' first
//   DecimalNumber ASCII digits; '-' first; one '.'
//   Alphanumeric  letters and decimal digits of any script
//   Name          letters of any script, each word capitalised and the rest
//                 lower case; a space or an apostrophe only after a letter
//   EmailAddress  ASCII letters, digits and !#$%&'*+-/=?^_`{|}~; one '@',
//                 not first; '.' not first and not after '.' or '@'
// Letters, digits and case come from ICU.
#pragma once

#include <functional>
#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/selectable.h"

namespace engine {

class Graphic;
class Text;

class InputField : public Selectable, public IPointerClickHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress };

    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // 0: no limit
    // (text so far, index the character goes to, the character) -> the
    // character to insert, or 0 to drop it.
    std::function<char32_t(const std::string& text, int charIndex, char32_t added)> onValidateInput;
    // Shows the text; the placeholder shows while the text is empty.
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);
    bool isFocused() const { return focused_; }

    // Focuses (and selects) it, when interactable.
    void ActivateInputField();
    // Unfocuses it and raises onEndEdit; nothing when not focused.
    void DeactivateInputField();
    // Keyboard input, while focused: characters, and '\n' or '\r' for Enter.
    void Type(const std::string& utf8);

    // The content type's rule for one character (0 when refused; Name may
    // change its case).
    char32_t Validate(const std::string& text, int charIndex, char32_t c) const;

    void OnPointerClick(PointerEventData& e) override;
    void OnDeselect(BaseEventData& e) override;

protected:
    // A field that goes away while focused ends its edit.
    void OnDisable() override;

private:
    // Filters by content type and limit.
    std::string Filter(const std::string& text) const;
    void Apply(std::string text, bool notify);

    std::string text_;
    bool focused_ = false;
};

}  // namespace engine
