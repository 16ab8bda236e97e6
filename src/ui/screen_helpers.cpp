/*
 * Fits panels to the safe area, spins and scales objects, keeps graphics that take no hits out of
 * hit testing, and times particle effects. Panel fitting runs once, on creation, and reads the
 * canvas size held by SceneMgr, so that has to be set before such a panel is created. The particle
 * components share one duration calculation, wait that long in a routine, and then destroy or hide
 * their object.
 */
#include "src/ui/screen_helpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/kernel.h"
#include "engine/screen/screen.h"
#include "engine/time/time.h"
#include "src/ui/scene_mgr.h"

bool AreaFitMono::IsIPad() {
    std::string model = engine::Screen::deviceModel();
    std::transform(model.begin(), model.end(), model.begin(), [](unsigned char c) { return std::tolower(c); });
    return model.rfind("ipad", 0) == 0;
}

void AreaFitMono::Awake() {
    auto* rt = dynamic_cast<engine::RectTransform*>(&transform());
    int screenHeight = engine::Screen::height();
    if (!rt || screenHeight <= 0) return;
    // The safe area is in screen pixels and the offsets in canvas units. With a canvas 1000 high
    // on a 2000 pixel screen the factor is 0.5, so a safe area ending at 1900 moves the top edge
    // down by 50.
    float factor = SceneMgr::canvasSize().y / static_cast<float>(screenHeight);
    engine::ScreenRect safe = engine::Screen::safeArea();
    float top = factor * (static_cast<float>(screenHeight) - safe.yMax());
    float bottom = factor * safe.yMin();
    if (bUpOffset && top != 0) {
        glm::vec2 o = rt->offsetMax();
        rt->SetOffsetMax({o.x, o.y - top});
    }
    if (bottom != 0 && bDownOffset) {
        glm::vec2 o = rt->offsetMin();
        rt->SetOffsetMin({o.x, o.y + bottom});
    }
}

void UnregisterGraphicRaycast::Awake() {
    _allGraphics.clear();
    for (engine::Graphic* g : gameObject()->GetComponentsInChildren<engine::Graphic>()) _allGraphics.emplace_back(g);
}

void UnregisterGraphicRaycast::onShow() {
    // A graphic destroyed since Awake reads as null here and is skipped.
    for (auto& ref : _allGraphics)
        if (engine::Graphic* g = ref.get(); g && !g->raycastTarget)
            engine::GraphicRegistry::UnregisterGraphicForCanvas(g->canvas(), g);
}

void MImage::OnEnable() {
    // The base call goes first because it can put the image into the registry; unregistering
    // before it would be undone.
    engine::Image::OnEnable();
    UnregisterIfNoHits();
}

void MImage::OnTransformParentChanged() {
    engine::Image::OnTransformParentChanged();
    UnregisterIfNoHits();
}

void MImage::OnCanvasHierarchyChanged() {
    engine::Image::OnCanvasHierarchyChanged();
    UnregisterIfNoHits();
}

void MImage::UnregisterIfNoHits() {
    if (!raycastTarget) engine::GraphicRegistry::UnregisterGraphicForCanvas(canvas(), this);
}

void AutoRotate::Update() {
    glm::vec3 degrees = rotateAxis * rotateSpeed * static_cast<float>(engine::Time::deltaTime());
    engine::Transform& tf = transform();
    // Multiplying on the right turns the object about its own axes, not its parent's.
    tf.SetLocalRotation(tf.localRotation() * engine::Transform::FromEuler(degrees));
}

void AutoScale::Start() {
    auto* own = dynamic_cast<engine::RectTransform*>(&transform());
    engine::RectTransform* screen = screenRectTransform.get();
    if (!own || !screen) return;
    engine::Rect o = own->rect(), s = screen->rect();
    if (o.width <= 0 || o.height <= 0) return;
    // The larger ratio covers both sides: 100x200 against 300x400 gives 3 and 2, so 3 is used and
    // the result is 300x600.
    float scale = std::max(s.width / o.width, s.height / o.height);
    glm::vec3 ls = own->localScale();
    own->SetLocalScale({scale, scale, ls.z});
}

float ParticleSystemExtend::GetDuration(const engine::ParticleSystem* particle, bool allowLoop) {
    if (!particle) return -1;
    // Tested before the loop check, so a looping system with emission off counts as 0, not -1.
    if (!particle->emission.enabled) return 0;
    if (particle->main.loop && !allowLoop) return -1;
    float rate = particle->emission.rateOverTime;
    float delay = particle->main.startDelay;
    float life = particle->main.startLifetime;
    if (rate <= 0) return delay + life;
    // Delay 0.5, duration 2 and lifetime 3 give 3.5: the longer of the last two counts, not their
    // sum.
    return delay + std::max(particle->main.duration, life);
}

float ParticleSystemExtend::GetParticleDuration(const engine::GameObject* gameObject, bool includeChildren,
                                                bool includeInactive, bool allowLoop) {
    if (!gameObject) return -1;
    if (!includeChildren) {
        auto* own = gameObject->GetComponent<engine::ParticleSystem>();
        return own ? GetDuration(own, allowLoop) : -1;
    }
    // Starting at -1 lets any known duration win: 2, -1 and 3.5 give 3.5, and -1 remains only when
    // no system has a known duration.
    float longest = -1;
    for (auto* ps : gameObject->GetComponentsInChildren<engine::ParticleSystem>(includeInactive))
        longest = std::max(longest, GetDuration(ps, allowLoop));
    return longest;
}

void ParticleSystemControl::Play() {
    if (auto* own = GetComponent<engine::ParticleSystem>()) {
        own->Play();
        return;
    }
    for (auto* ps : gameObject()->GetComponentsInChildren<engine::ParticleSystem>(false)) ps->Play(false);
}

void ParticleSystemControl::Start() {
    // The wait counts from Start, whether or not Play is called.
    if (bDestroySelf) StartRoutine(DestroyAfter(ParticleSystemExtend::GetParticleDuration(gameObject(), true, false, false)));
}

engine::Routine ParticleSystemControl::DestroyAfter(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    engine::Destroy(gameObject());
}

void ParticleSystemStop::Play(glm::vec3 pos) {
    // Measured on the first play only; later changes to the particle settings do not alter
    // stopTime.
    if (!cached_) {
        cached_ = true;
        self = &transform();
        particle = GetComponent<engine::ParticleSystem>();
        stopTime = ParticleSystemExtend::GetParticleDuration(gameObject(), true, false, false) + 0.5f;
    }
    isStop = false;
    transform().SetPosition(pos);
    gameObject()->SetActive(true);
    if (auto* ps = particle.get()) ps->Play(true);
    // A replay owns the effect from now on: the earlier play's hide would
    // cut it short.
    StopRoutine(hide_);
    hide_ = StartRoutine(HideAfter(stopTime, ++plays_));
}

engine::Routine ParticleSystemStop::HideAfter(float seconds, int play) {
    co_await engine::WaitForSeconds{seconds};
    // A second play raises plays_ to 2, so a wait started with 1 that still wakes up leaves the
    // object visible.
    if (play != plays_) co_return;
    isStop = true;
    gameObject()->SetActive(false);
}
