/*
 * Filters typed text, restyles objects when an interactable flag changes and turns pointer events
 * into gestures. The input filters hook into a field in Awake: one judges each character before it
 * enters, the other rewrites the whole text after a change. Where an effect has a look to restore,
 * InitSet records it and Interactable puts back either that look or the alternative one;
 * SubscribeInteractableEffects ties the effects to a bool event. The gesture part keeps a map of
 * pointer positions shared by its down, drag and up handlers, and the size of that map decides
 * which gesture is reported.
 */
#include "src/ui/input_helpers.h"

#include <iterator>
#include <memory>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include "engine/core/delegate.h"
#include "engine/core/service.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/log/log.h"

// ---- InputDelEmoji -----------------------------------------------------

namespace {

// Whether any pattern matches somewhere in s; a pattern that does not
// compile is logged and skipped.
bool AnyMatch(const std::vector<std::string>& patterns, const icu::UnicodeString& s) {
    for (const std::string& p : patterns) {
        UErrorCode status = U_ZERO_ERROR;
        // The matcher refers to s instead of copying it, so s must outlive it; the caller's string
        // does. Patterns are compiled anew on every call.
        std::unique_ptr<icu::RegexMatcher> m(
            new icu::RegexMatcher(icu::UnicodeString::fromUTF8(p), s, 0, status));
        if (U_FAILURE(status)) {
            engine::LogError("InputDelEmoji: bad pattern " + p);
            continue;
        }
        // An error during the search counts as no match, and the next pattern gets its turn.
        if (m->find(status) && U_SUCCESS(status)) return true;
    }
    return false;
}

}  // namespace

// The patterns are added before the field is looked up, so IsEmoji works even on an object without
// an input field. They are appended, which keeps entries already in the list.
void InputDelEmoji::Awake() {
    patterns.push_back("\\p{Cs}");
    patterns.push_back("\\p{Co}");
    patterns.push_back("\\p{Cn}");
    patterns.push_back("[\\u2702-\\u27B0]");
    inputField = GetComponent<engine::InputField>();
    engine::InputField* field = inputField.get();
    if (!field) return;
    // This assignment replaces any validator the field had. The lambda holds a Ref instead of a
    // bare this, so once the component is gone the field accepts characters unchanged.
    field->onValidateInput = [self = engine::Ref<InputDelEmoji>(this)](const std::string& text, int index,
                                                                       char32_t c) -> char32_t {
        return self ? self->OnValidateInput(text, index, c) : c;
    };
    engine::Ref<engine::InputField> ref(field);
    // Copies the field's text into its visible label, ignoring the string passed in. Both the
    // field and the label are checked on each call, as either may be gone by then.
    auto show = [ref](const std::string&) {
        if (ref && ref->textComponent) ref->textComponent->text = ref->text();
    };
    field->onEndEdit.Add(engine::Delegate<void(const std::string&)>(show));
    field->onValueChanged.Add(engine::Delegate<void(const std::string&)>(show));
}

bool InputDelEmoji::IsEmoji(const std::string& str) const {
    return AnyMatch(patterns, icu::UnicodeString::fromUTF8(str));
}

// Returns the character to accept it or 0 to refuse it. U+2705 lies within 2702 to 27B0 and is
// refused; U+1F600 splits into D83D and DE00, and the first half already matches the surrogate
// class Cs. Every character beyond the basic plane is refused that way while the Cs pattern is in
// the list.
char32_t InputDelEmoji::OnValidateInput(const std::string&, int, char32_t addedChar) const {
    if (patterns.empty()) return addedChar;
    // The keyboard delivers UTF-16 units one at a time: a character beyond
    // the basic plane arrives as two halves, each tested on its own.
    UChar units[2];
    int n = 0;
    UBool error = false;
    U16_APPEND(units, n, 2, static_cast<UChar32>(addedChar), error);
    // U16_APPEND reports an error for values above 0x10FFFF, which are no code points; they are
    // refused.
    if (error) return 0;
    for (int i = 0; i < n; ++i)
        if (AnyMatch(patterns, icu::UnicodeString(units[i]))) return 0;
    return addedChar;
}

// ---- LimitStringLengthByByteCount --------------------------------------

void LimitStringLengthByByteCount::Awake() {
    inf = GetComponent<engine::InputField>();
    if (engine::InputField* field = inf.get()) field->onValueChanged.Add(engine::Bind(this, &LimitStringLengthByByteCount::OnValueChanged));
}

// Works in two passes: skip leading white space, then take characters while their weight fits.
// With maxLen 5, two spaces followed by "ab你好" lose the spaces; a and b weigh 2, 你 brings 4, 好
// would bring 6, so "ab你" is returned. Text of white space alone gives an empty string.
std::string LimitStringLengthByByteCount::Limit(const std::string& text, int maxLen) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    int32_t start = 0;
    while (start < s.length()) {
        UChar32 c = s.char32At(start);
        if (!u_isUWhiteSpace(c)) break;
        start += U16_LENGTH(c);
    }
    int weight = 0;
    int32_t end = start;
    while (end < s.length()) {
        UChar u = s.charAt(end);
        int w = u < 0x80 ? 1 : 2;  // a 3-byte unit (CJK, each surrogate half) counts 2
        // Half a pair cannot be written back: keep both halves or neither.
        int units = U16_IS_LEAD(u) && end + 1 < s.length() && U16_IS_TRAIL(s.charAt(end + 1)) ? 2 : 1;
        // The first character that does not fit ends the text, even if a lighter one follows. An
        // emoji made of two units weighs 4, so it needs all 4 still free.
        if (weight + w * units > maxLen) break;
        weight += w * units;
        end += units;
    }
    std::string out;
    // The temporary substring may share the buffer of s, so it is converted while s is still
    // alive.
    s.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

// Writes back only when something was cut. Limit returns its own results unchanged, so if SetText
// raises the change event again, the second pass finds equal texts and stops.
void LimitStringLengthByByteCount::OnValueChanged(const std::string& text) {
    engine::InputField* field = inf.get();
    if (!field) return;
    std::string kept = Limit(text, maxLen);
    if (kept != field->text()) field->SetText(kept);
}

// ---- InputHidePlaceholder ----------------------------------------------

void InputHidePlaceholder::OnPointerClick(engine::PointerEventData& e) {
    // The base handler runs first, so the hint ends up disabled whatever the base did with it.
    // Nothing here enables it again.
    engine::InputField::OnPointerClick(e);
    if (engine::Graphic* p = placeholder.get()) p->SetEnabled(false);
}

// ---- interactable-state effects ----------------------------------------

void InteractableSetColor::InitSet() {
    // The two vectors grow in step: _colors_old[i] belongs to _texts[i]. Entries are appended, so
    // a second call would list the texts again with the colours they have by then.
    for (engine::Text* t : gameObject()->GetComponents<engine::Text>()) {
        _texts.emplace_back(t);
        _colors_old.push_back(t->color);
    }
}

void InteractableSetColor::Interactable(bool b_interactable) {
    // Texts destroyed since InitSet are skipped but keep their slot, which leaves the indices of
    // the others matched to their colours.
    for (size_t i = 0; i < _texts.size(); ++i)
        if (engine::Text* t = _texts[i].get()) t->color = b_interactable ? _colors_old[i] : color;
}

void InteractableSetText::InitSet() {
    _text = GetComponent<engine::Text>();
    if (_text) _text_color_old = _text->color;
}

void InteractableSetText::Interactable(bool b_interactable) {
    if (engine::Text* t = _text.get()) t->color = b_interactable ? _text_color_old : color;
}

void InteractableSetOutLine::InitSet() {
    for (Outline* o : gameObject()->GetComponents<Outline>()) {
        _outlines.emplace_back(o);
        _colors_old.push_back(o->effectColor);
    }
}

void InteractableSetOutLine::Interactable(bool b_interactable) {
    // Restores each outline's own recorded colour, while the disabled state gives all of them the
    // same one.
    for (size_t i = 0; i < _outlines.size(); ++i)
        if (Outline* o = _outlines[i].get()) o->effectColor = b_interactable ? _colors_old[i] : color;
}

void InteractableSetShadow::InitSet() {
    for (Shadow* s : gameObject()->GetComponents<Shadow>()) {
        _shadows.emplace_back(s);
        _colors_old.push_back(s->effectColor);
    }
}

void InteractableSetShadow::Interactable(bool b_interactable) {
    for (size_t i = 0; i < _shadows.size(); ++i)
        if (Shadow* s = _shadows[i].get()) s->effectColor = b_interactable ? _colors_old[i] : color;
}

void InteractableSetImage::InitSet() {
    _image = GetComponent<engine::Image>();
    _sprite_old = _image ? _image->sprite : std::string();
}

void InteractableSetImage::Interactable(bool b_interactable) {
    engine::Image* image = _image.get();
    // Without an alternative sprite the effect does nothing in either direction, and
    // onLoadCompleted stays silent.
    if (!image || sprite.empty()) return;
    image->sprite = b_interactable ? _sprite_old : sprite;
    onLoadCompleted.Invoke(this);
}

void InteractableSetSize::InitSet() {
    // The cast gives null for an object that is not a UI element; Interactable tests for that
    // before it touches the size.
    myRectTransform = dynamic_cast<engine::RectTransform*>(&transform());
    _size_old = myRectTransform ? myRectTransform->sizeDelta() : glm::vec2(0.0f);
}

void InteractableSetSize::Interactable(bool b_interactable) {
    if (!myRectTransform) return;
    myRectTransform->SetSizeDelta(b_interactable ? _size_old : size);
    onLoadCompleted.Invoke(this);
}

void InteractableSetPos::InitSet() {
    if (auto* rt = dynamic_cast<engine::RectTransform*>(&transform())) {
        oldPos = rt->anchoredPosition();
    } else {
        // The error is logged once, here; Interactable repeats the cast and quietly does nothing
        // for such an object.
        engine::LogError("InteractableSetPos on " + name() + ": not a UI element");
    }
}

void InteractableSetPos::Interactable(bool b_interactable) {
    if (auto* rt = dynamic_cast<engine::RectTransform*>(&transform()))
        rt->SetAnchoredPosition(b_interactable ? oldPos : pos);
}

void InteractableSetShow::Interactable(bool b_interactable) {
    // The two objects are shown in opposition, and either may be left unset.
    if (objOn) objOn->SetActive(b_interactable);
    if (objOff) objOff->SetActive(!b_interactable);
}

void InteractableSetSingleShow::Interactable(bool b_interactable) {
    if (obj) obj->SetActive(b_interactable);
}

void InteractableSetSHowOrHide::Interactable(bool b_interactable) { gameObject()->SetActive(b_interactable); }

// Effects are looked up at this moment, so they must be on the object before the switch is added;
// later ones are not subscribed.
void InteractableSwitch::Awake() { SubscribeInteractableEffects(gameObject(), eventInteractable); }

void SubscribeInteractableEffects(engine::GameObject* go, engine::Event<bool>& ev) {
    for (InteractableSetBase* effect : go->GetComponentsInChildren<InteractableSetBase>())
        ev.Add(engine::Bind(effect, &InteractableSetBase::Interactable));
}

// ---- MouseTouchListening -------------------------------------------------

void MouseTouchListening::Awake() {
    auto* trigger = GetComponent<engine::EventTrigger>();
    if (!trigger) trigger = gameObject()->AddComponent<engine::EventTrigger>();
    trigger->Add(engine::EventTriggerType::PointerDown, engine::Bind(this, &MouseTouchListening::OnDown));
    trigger->Add(engine::EventTriggerType::PointerUp, engine::Bind(this, &MouseTouchListening::OnUp));
    trigger->Add(engine::EventTriggerType::Drag, engine::Bind(this, &MouseTouchListening::OnDrag));
    // A cancel that carries a pointer ends it; the back key's carries none.
    trigger->Add(engine::EventTriggerType::Cancel, engine::Bind(this, &MouseTouchListening::OnUp));
}

void MouseTouchListening::OnDown(engine::BaseEventData& e) {
    const engine::PointerEventData* p = e.AsPointer();
    if (!p) return;
    // Every finger is recorded, but only the first raises the down event and clears bMove. A
    // second finger joins silently and makes the next drags a pinch.
    dictTouchs[p->pointerId] = p->position;
    if (dictTouchs.size() != 1) return;
    bMove = false;
    FunTouchOptDown.Invoke(glm::vec3(p->position, 0.0f));
}

void MouseTouchListening::OnDrag(engine::BaseEventData& e) {
    const engine::PointerEventData* p = e.AsPointer();
    if (!p) return;
    // Set before the pointer is looked up, so a drag by any pointer makes the coming release an up
    // instead of a click.
    bMove = true;
    auto moving = dictTouchs.find(p->pointerId);
    // There is no earlier position to measure from, so this first drag only stores one.
    if (moving == dictTouchs.end()) {  // went down elsewhere: tracked from here on
        dictTouchs[p->pointerId] = p->position;
        return;
    }
    if (dictTouchs.size() == 1) {
        const glm::vec2 delta = p->position - moving->second;
        // The position is stored before the handlers run, so the iterator is not used after they
        // may have changed the map. A drag from (100, 50) to (104, 47) reports (4, -3, 0).
        moving->second = p->position;
        FunTouchOptMove.Invoke(glm::vec3(delta, 0.0f));
        return;
    }
    if (dictTouchs.size() != 2) return;
    // Both positions are copied before the moving one is overwritten, so the distance and the
    // centre describe the state before this event. With fingers at (0, 0) and (100, 0), moving the
    // second to (80, 0) gives distances 100 and 80: the event carries centre (50, 0, 0) and 20.
    const glm::vec2 a = dictTouchs.begin()->second;
    const glm::vec2 b = std::next(dictTouchs.begin())->second;
    const float d0 = glm::distance(a, b);
    moving->second = p->position;
    const float d1 = glm::distance(dictTouchs.begin()->second, std::next(dictTouchs.begin())->second);
    // Fingers that turn around each other at an equal distance raise nothing.
    if (d1 != d0) FunTouchOptScale.Invoke(glm::vec3((a + b) * 0.5f, 0.0f), d0 - d1);
}

void MouseTouchListening::OnUp(engine::BaseEventData& e) {
    const engine::PointerEventData* p = e.AsPointer();
    if (!p) return;
    dictTouchs.erase(p->pointerId);
    // While other fingers remain the gesture goes on; the last one to leave decides between up and
    // click through bMove.
    if (!dictTouchs.empty()) return;
    const glm::vec3 at(p->position, 0.0f);
    if (bMove) FunTouchOptUp.Invoke(at);
    else FunTouchOptClick.Invoke(at);
}

void MouseTouchListening::Update() {
    // The wheel is polled every frame instead of arriving through the trigger, with no test here
    // of where the pointer is. An axis value of 0.1 becomes -50, the sign of fingers spreading.
    const float wheel = engine::Service<engine::EventSystem>::Get().scrollWheelAxis();
    if (wheel != 0.0f) FunTouchOptScale.Invoke(glm::vec3(0.0f), wheel * -500.0f);
}
