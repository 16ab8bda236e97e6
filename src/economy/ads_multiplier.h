// The two widgets that choose the multiplier a rewarded ad applies.
//
// LeftRightMoveAdsCtl: a bar of Lattice cells with an arrow that swings
// from the first cell's left boundary to the last cell's right boundary in
// 1.5 s and back (in-out quad), for ever, in unscaled time; after every
// step it reports the multiple of the first cell whose span holds the
// arrow (so a shared boundary belongs to the left cell), nothing off the
// cells. SetStop leaves the arrow where it is.
//
// TurnAdsControl: a vertical reel of five cells over a shuffled strip built
// from cf_const::victoryStarAdsMul (rows: multiplier, minimum, maximum
// count); it spins from its first frame until SetEnd, then slows to 80 %
// and reports the multiplier of the cell that lands on the stop line.
//
//   bar->cback = [](float m) { label->text = engine::text::Format("X{0}", m); };
//   reel->SetEnd([](int m) { ... });
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

class Lattice : public engine::Component {
public:
    float multiple = 1;
    // The span on the arrow's local x axis, both ends included.
    float leftBoundary = 0;
    float rightBoundary = 0;
};

class LeftRightMoveAdsCtl : public engine::Component {
public:
    static constexpr float SweepSeconds = 1.5f;

    std::vector<engine::Ref<Lattice>> lattices;  // left to right
    engine::Ref<engine::Transform> arrowTra;
    std::function<void(float)> cback;
    engine::Sequence sequence;

    void _Multiple();
    void _Move();
    void SetStop();
    bool Stopped() const { return !sequence.IsActive(); }

protected:
    void Start() override;
    void OnDestroy() override { SetStop(); }
};

class TurnAdsControl : public engine::Component {
public:
    enum class _Status { None = 0, Start = 1, End = 2 };

    engine::Ref<engine::RectTransform> tfContent;
    engine::Ref<engine::Image> imgCellNum;
    // By multiplier: index = multiplier - 2.
    std::vector<std::string> spNums;
    float _fSpeed = 500;
    float _nInterval = 82;

    std::vector<engine::Ref<engine::Image>> _ltCellNums;  // top cell first
    std::vector<int> _ltMultiples;
    _Status nStatus = _Status::None;
    // The last result; 2 before any.
    int _nMul = 2;
    int _nCellIndex = 0;
    float _nHeight = 0;
    std::function<void(int)> func_callback_end;

    // Stops and reports; while already stopping, reports the last result at once.
    void SetEnd(std::function<void(int)> callback);
    // 1 for an empty strip.
    int GetMul(int i) const;
    void UpdateCell();
    void SetImage(int i);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    float Height(int i) const;
    void SetHeight(int i, float y);
};
