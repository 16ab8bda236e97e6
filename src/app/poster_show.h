// PosterShow: a place on a screen that shows one poster, picked at random
// from the posters its id list names in the poster table (PosterData). When
// it starts it replaces its placeholder (the first child) with a copy of
// the chosen poster's template; ids without a row, an empty list or a
// template that does not load show nothing.
//
//   auto* place = go->AddComponent<PosterShow>();
//   place->_showPosterIds = {1, 2};            // or "_showPosterIds" in a node tree
//
// Screens kept in bundles place it by its type name "PosterShow".
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "src/assets/asset_ref.h"
#include "src/config/config_tables.h"

class PosterShow : public engine::Component {
public:
    std::vector<int> _showPosterIds;
    std::vector<std::shared_ptr<const PosterData>> _canShowPosters;

    // Shuffles the candidates and shows the first one's poster.
    void ShowPoster();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // The poster reference this place took a holder of.
    AssetRefPtr _held;
};
