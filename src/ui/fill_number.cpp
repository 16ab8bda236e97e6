/*
 * Plays queued transitions one at a time: Update advances a timer shared by the whole queue,
 * reports the front entry's value and drops that entry once its time is up.
 */
#include "src/ui/fill_number.h"

#include <algorithm>

#include "engine/time/time.h"

void FillNumber::InitFade(float start, float end, float duration) {
    _mModels.push_back({start, end, duration});
    // Only the first entry resets the timer; one queued behind a running transition must not
    // restart it.
    if (_mModels.size() == 1) _timer = 0;
}

void FillNumber::InitFadeList(const std::vector<FadeNumberModel>& models) {
    for (const auto& m : models) InitFade(m.Start, m.End, m.Duration);
}

void FillNumber::ClearModels() {
    _mModels.clear();
    OnFadeEnded.Invoke();
}

float FillNumber::Ratio() const {
    if (_mModels.empty()) return 0;
    float duration = _mModels.front().Duration;
    // A transition without duration is over at once, not a division by 0.
    if (duration <= 0) return 1;
    return _timer / duration;
}

void FillNumber::SetRatio(float value) {
    if (_mModels.empty()) return;
    _timer = _mModels.front().Duration * value;
}

float FillNumber::Value() const {
    if (_mModels.empty()) return 0;
    const auto& m = _mModels.front();
    // The last frame usually overshoots: 0.52 s into a 0.5 s fade gives 1.04, held to 1 so that
    // End is reported exactly.
    return m.Start + (m.End - m.Start) * std::clamp(Ratio(), 0.0f, 1.0f);
}

void FillNumber::Update() {
    if (_mModels.empty()) return;
    _timer += static_cast<float>(engine::Time::deltaTime());
    _onValueChanged.Invoke(Value());
    // If a listener has just cleared the queue, Ratio is 0 and nothing is popped.
    if (Ratio() >= 1) {
        _timer = 0;
        _mModels.pop_front();
        OnFadeEnded.Invoke();
    }
}
