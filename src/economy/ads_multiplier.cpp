/*
 * Drives two ways of picking a multiplier, each reporting through a callback. The bar compares the
 * arrow's position with its cells on every tween step until SetStop ends the sequence. The reel
 * builds its image cells in Awake and its shuffled strip in Start; Update then moves the cells by
 * nStatus: Start scrolls and recycles them, End slows them until one lands on height 0 and its
 * multiplier goes to the callback. _nCellIndex ties cells and strip together, as the strip
 * position shown by the top cell.
 */
#include "src/economy/ads_multiplier.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/core/template.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "src/config/cf_const.h"

// ---- the bar ----

void LeftRightMoveAdsCtl::Start() {
    // Reports once for the arrow's place in the layout, before _Move puts it at the left end.
    _Multiple();
    _Move();
}

void LeftRightMoveAdsCtl::_Multiple() {
    engine::Transform* arrow = arrowTra.get();
    if (!arrow) return;
    const float x = arrow->localPosition().x;
    for (const engine::Ref<Lattice>& ref : lattices) {
        const Lattice* cell = ref.get();
        if (cell && x >= cell->leftBoundary && x <= cell->rightBoundary) {
            if (cback) cback(cell->multiple);
            return;
        }
    }
}

void LeftRightMoveAdsCtl::_Move() {
    engine::Transform* arrow = arrowTra.get();
    if (!arrow || lattices.empty() || !lattices.front() || !lattices.back()) return;
    const float left = lattices.front()->leftBoundary;
    const float right = lattices.back()->rightBoundary;
    const glm::vec3 p = arrow->localPosition();
    arrow->SetLocalPosition({left, p.y, p.z});
    // A second call must not leave two sequences pulling at the same arrow.
    sequence.Kill(false);
    engine::Ref<LeftRightMoveAdsCtl> self(this);
    auto report = [self] {
        if (LeftRightMoveAdsCtl* bar = self.get()) bar->_Multiple();
    };
    sequence = engine::Sequence::Create();
    // The second leg ends where the first begins, so the endless loop has no jump.
    sequence.Append(engine::Tween::LocalMove(arrow, {right, p.y, p.z}, SweepSeconds)
                        .SetEase(engine::Ease::InOutQuad)
                        .OnUpdate(report))
        .Append(engine::Tween::LocalMove(arrow, {left, p.y, p.z}, SweepSeconds)
                    .SetEase(engine::Ease::InOutQuad)
                    .OnUpdate(report))
        .SetLoops(-1)
        .SetUpdate(true);
}

void LeftRightMoveAdsCtl::SetStop() {
    sequence.Kill(false);
    sequence = engine::Sequence();
}

// ---- the reel ----

namespace {
constexpr int kReelCells = 5;
constexpr float kTopHeight = -90;
}  // namespace

float TurnAdsControl::Height(int i) const {
    const engine::Image* cell = _ltCellNums[static_cast<size_t>(i)].get();
    return cell ? cell->transform().localPosition().y : 0.0f;
}

void TurnAdsControl::SetHeight(int i, float y) {
    if (engine::Image* cell = _ltCellNums[static_cast<size_t>(i)].get()) {
        const glm::vec3 p = cell->transform().localPosition();
        cell->transform().SetLocalPosition({p.x, y, p.z});
    }
}

void TurnAdsControl::Awake() {
    engine::Image* tmpl = imgCellNum.get();
    engine::RectTransform* content = tfContent.get();
    if (!tmpl || !content) return;
    for (int i = 0; i < kReelCells; ++i) {
        engine::GameObject* go = engine::GameObject::Create(tmpl->gameObject()->name() + std::to_string(i));
        go->UseTransform<engine::RectTransform>();
        go->SetParent(content->gameObject(), false);
        auto& rt = static_cast<engine::RectTransform&>(go->transform());
        rt.SetSizeDelta(static_cast<engine::RectTransform&>(tmpl->transform()).sizeDelta());
        auto* image = go->AddComponent<engine::Image>();
        image->color = tmpl->color;
        image->raycastTarget = false;
        // With the default interval of 82 the cells start at -90, -172, -254, -336 and -418, top
        // cell first.
        rt.SetLocalPosition({0, kTopHeight - _nInterval * static_cast<float>(i), 0});
        _ltCellNums.emplace_back(image);
    }
    tmpl->gameObject()->SetActive(false);
    // The height at which Update takes the top cell off and puts it back at the bottom.
    _nHeight = content->sizeDelta().y;
}

void TurnAdsControl::Start() {
    _ltMultiples.clear();
    for (const std::vector<int>& row : cf_const::victoryStarAdsMul) {
        if (row.size() < 3) continue;
        // Range excludes its upper end, hence the + 1: a row {3, 1, 2} adds one or two entries of
        // 3.
        const int n = engine::Random::Range(row[1], row[2] + 1);
        for (int k = 0; k < n; ++k) _ltMultiples.push_back(row[0]);
    }
    // Swaps each entry, from the last down, with a random one at or before it; otherwise equal
    // multipliers would stay side by side in table order.
    for (int k = static_cast<int>(_ltMultiples.size()) - 1; k >= 0; --k)
        std::swap(_ltMultiples[static_cast<size_t>(k)],
                  _ltMultiples[static_cast<size_t>(engine::Random::Range(0, k + 1))]);
    UpdateCell();
    // An empty strip has nothing to spin: it shows nothing and reports 1.
    nStatus = _ltMultiples.empty() ? _Status::None : _Status::Start;
}

int TurnAdsControl::GetMul(int i) const {
    if (_ltMultiples.empty()) return 1;
    // The strip is read as a ring: with 4 entries and _nCellIndex 3, cell 2 shows entry 5 % 4 = 1.
    return _ltMultiples[static_cast<size_t>(i + _nCellIndex) % _ltMultiples.size()];
}

void TurnAdsControl::UpdateCell() {
    for (int i = 0; i < static_cast<int>(_ltCellNums.size()); ++i) SetImage(i);
}

void TurnAdsControl::SetImage(int i) {
    engine::Image* cell = _ltCellNums[static_cast<size_t>(i)].get();
    if (!cell) return;
    const int index = GetMul(i) - 2;
    // A multiplier without a sprite (or an empty strip) hides the cell.
    const bool has = !_ltMultiples.empty() && index >= 0 && index < static_cast<int>(spNums.size());
    cell->SetEnabled(has);
    if (has) cell->sprite = spNums[static_cast<size_t>(index)];
}

void TurnAdsControl::Update() {
    if (_ltCellNums.empty()) return;
    const float dt = engine::Time::deltaTime();
    if (nStatus == _Status::Start) {
        for (int i = 0; i < static_cast<int>(_ltCellNums.size()); ++i) SetHeight(i, Height(i) + _fSpeed * dt);
        // The count n ends the loop after one full round, however far a long frame has moved the
        // cells.
        for (size_t n = 0; n < _ltCellNums.size() && Height(0) >= _nHeight; ++n) {
            const float lowest = Height(static_cast<int>(_ltCellNums.size()) - 1);
            engine::Ref<engine::Image> top = _ltCellNums.front();
            _ltCellNums.erase(_ltCellNums.begin());
            _ltCellNums.push_back(top);
            SetHeight(static_cast<int>(_ltCellNums.size()) - 1, lowest - _nInterval);
            // Each remaining cell has moved up one place in the list, so advancing the index by
            // one keeps its multiplier; only the recycled cell needs a new image.
            _nCellIndex = _ltMultiples.empty() ? 0 : (_nCellIndex + 1) % static_cast<int>(_ltMultiples.size());
            SetImage(static_cast<int>(_ltCellNums.size()) - 1);
        }
        return;
    }
    if (nStatus != _Status::End) return;
    const float step = _fSpeed * 0.8f * dt;
    for (int i = 0; i < static_cast<int>(_ltCellNums.size()); ++i) {
        const float y = Height(i);
        // Cells already above the stop line move on; the first one at or below it is the nearest
        // and is the one to land. At height -3 a step of 6.4 is cut to exactly 0, so the equality
        // test below holds.
        if (y > 0) {
            SetHeight(i, y + step);
            continue;
        }
        const float next = std::min(0.0f, y + step);
        SetHeight(i, next);
        if (next == 0.0f) {
            _nMul = GetMul(i);
            nStatus = _Status::None;
            // Copied, with the status set beforehand, because the callback may call SetEnd again
            // and so replace func_callback_end while it runs.
            std::function<void(int)> cb = func_callback_end;
            if (cb) cb(_nMul);
            return;
        }
    }
}

void TurnAdsControl::SetEnd(std::function<void(int)> callback) {
    if (nStatus == _Status::End) {
        if (callback) callback(_nMul);
        return;
    }
    if (_ltMultiples.empty()) {
        // Nothing spins: report 1 at once.
        if (callback) callback(1);
        return;
    }
    func_callback_end = std::move(callback);
    nStatus = _Status::End;
}
