// LoadingManager runs loading processes: ordered lists of step routines,
// advanced one step per frame, their values folded into one progress figure
// announced through LoadingProgressUpdated. A process created while another
// runs goes on top and runs to its end first.
//
//   std::vector<engine::StepRoutine> steps;
//   steps.push_back(LoadConfig());
//   LoadingManager::Instance()->CreateLoadingProcess(std::move(steps), [] { OpenHome(); });
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/step_routine.h"
#include "src/core/event_system.h"
#include "src/core/singleton.h"

namespace Orvel::Loading {

class LoadingProgressUpdated : public Orvel::EventSystem::EventBase<float> {
public:
    float Progress() const { return Field1(); }
};

class LoadingManager : public Orvel::Singleton::MonoSingleton<LoadingManager>,
                       public Orvel::EventSystem::IEventSender {
public:
    // One process; itself advanced like a step routine.
    class LoadingProcessor {
    public:
        LoadingProcessor(std::vector<engine::StepRoutine> loaders, std::function<void()> onFinish)
            : _loaders(std::move(loaders)), _onFinish(std::move(onFinish)) {}
        bool MoveNext();
        float Current() const { return _currentProgress; }
        void Reset() {
            _index = 0;
            _currentProgress = 0;
        }
        void Dispose() { _loaders.clear(); }

    private:
        std::vector<engine::StepRoutine> _loaders;
        size_t _index = 0;
        float _currentProgress = 0;
        std::function<void()> _onFinish;
    };

    void CreateLoadingProcess(std::vector<engine::StepRoutine> loaders, std::function<void()> onFinish = {});
    void CreateLoadingProcess(engine::StepRoutine loader, std::function<void()> onFinish = {});
    float Progress() const { return _progress; }

protected:
    void Update() override;

private:
    float _progress = 0;
    std::vector<std::unique_ptr<LoadingProcessor>> _processors;  // top = back
};

}  // namespace Orvel::Loading
