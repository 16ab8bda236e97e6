#include "src/app/loading_manager.h"

#include <algorithm>

namespace Orvel::Loading {

bool LoadingManager::LoadingProcessor::MoveNext() {
    if (_loaders.empty()) return false;
    float c = 0;
    if (_loaders[_index].MoveNext()) {
        c = _loaders[_index].Current();
    } else {
        ++_index;
    }
    _currentProgress = (c + static_cast<float>(_index)) / static_cast<float>(_loaders.size());
    if (_index >= _loaders.size()) {
        if (_onFinish) _onFinish();
        return false;
    }
    return true;
}

void LoadingManager::CreateLoadingProcess(std::vector<engine::StepRoutine> loaders, std::function<void()> onFinish) {
    _processors.push_back(std::make_unique<LoadingProcessor>(std::move(loaders), std::move(onFinish)));
}

void LoadingManager::CreateLoadingProcess(engine::StepRoutine loader, std::function<void()> onFinish) {
    std::vector<engine::StepRoutine> one;
    one.push_back(std::move(loader));
    CreateLoadingProcess(std::move(one), std::move(onFinish));
}

void LoadingManager::Update() {
    if (_processors.empty()) return;
    LoadingProcessor* p = _processors.back().get();
    bool running = p->MoveNext();
    float current = p->Current();
    if (!running) {
        // Remove the processor that ended: a step may have pushed another on top.
        auto it = std::find_if(_processors.begin(), _processors.end(),
                               [p](const std::unique_ptr<LoadingProcessor>& x) { return x.get() == p; });
        if (it != _processors.end()) _processors.erase(it);
    }
    if (current != _progress) {
        _progress = current;
        Orvel::EventSystem::EventDispatcher::DispatchEvent(
            this, Orvel::EventSystem::Witness<LoadingProgressUpdated>::_, _progress);
    }
}

}  // namespace Orvel::Loading
