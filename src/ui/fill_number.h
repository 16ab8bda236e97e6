// FillNumber: runs a number (or a bar) through a queue of timed
// transitions and reports the value every frame in scaled game time.
//
//   fill->OnValueChanged().Add([bar](float v) { bar->SetFillAmount(v / 100); });
//   fill->InitFade(0, 40, 0.5f);    // starts on the next frame
//   fill->InitFade(40, 100, 1.0f);  // queued behind the first
//
// Each transition's last report is exactly its End, followed by
// OnFadeEnded; the next one starts on the next frame. A transition of 0
// seconds ends on its first frame.
#pragma once

#include <deque>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"

class FillNumber : public engine::Component {
public:
    struct FadeNumberModel {
        float Start = 0;
        float End = 0;
        float Duration = 0;
    };
    using FadeEngineEvent = engine::Event<float>;

    engine::Event<> OnFadeEnded;

    FadeEngineEvent& OnValueChanged() { return _onValueChanged; }
    void SetOnValueChanged(FadeEngineEvent e) { _onValueChanged = std::move(e); }

    void InitFade(float start, float end, float duration);
    void InitFadeList(const std::vector<FadeNumberModel>& models);
    void ClearModels();

    // 0 with nothing queued; a transition without duration reads as done.
    float Ratio() const;
    void SetRatio(float value);
    float Value() const;
    size_t QueuedCount() const { return _mModels.size(); }

protected:
    void Update() override;

private:
    FadeEngineEvent _onValueChanged;
    float _timer = 0;
    std::deque<FadeNumberModel> _mModels;
};
