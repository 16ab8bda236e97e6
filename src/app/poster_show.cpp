#include "src/app/poster_show.h"

#include "engine/bundle/node_tree.h"
#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "src/config/config_manager.h"
#include "src/core/util_list.h"

namespace {

void ReadPosterShow(engine::ComponentReader& r) {
    auto* show = r.node().AddComponent<PosterShow>();
    auto it = r.fields().find("_showPosterIds");
    if (it == r.fields().end()) return;
    if (!it->is_array()) {
        r.Warn("_showPosterIds is no list");
        return;
    }
    for (const auto& value : *it) {
        int id = 0;
        if (r.Convert(value, "_showPosterIds", id)) show->_showPosterIds.push_back(id);
    }
}

const engine::ComponentRegistration kPosterShowReader("PosterShow", ReadPosterShow);

}  // namespace

void PosterShow::Start() {
    if (_showPosterIds.empty()) return;
    if (engine::GameObject* placeholder = gameObject()->child(0)) engine::Destroy(placeholder);
    if (auto table = ConfigManager::Instance().GetConfig<PosterDataConfig>())
        for (int id : _showPosterIds)
            if (auto row = table->GetRowData(id)) _canShowPosters.push_back(row);
    if (!_canShowPosters.empty()) ShowPoster();
}

void PosterShow::ShowPoster() {
    if (_canShowPosters.empty()) return;
    ListExt::Shuffle(_canShowPosters);
    const AssetRefPtr& ref = _canShowPosters[0]->PosterAsset;
    if (!ref) return;
    const int holders = ref->refCounter();
    const engine::bundle::Asset* asset = ref->Load<engine::bundle::AssetType::Template>();
    if (ref->refCounter() > holders) {
        if (_held) _held->Release();
        _held = ref;
    }
    if (asset && asset->tmpl) engine::Instantiate(asset->tmpl, gameObject());
}

void PosterShow::OnDestroy() {
    if (_held) _held->Release();
    _held.reset();
}
