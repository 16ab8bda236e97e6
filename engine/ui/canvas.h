// Canvases and canvas groups.
//
// A Canvas is the root of a UI tree drawn on the screen (every canvas is a
// screen-space overlay). A root canvas's rect is driven from the screen: it
// sits at the screen's centre, scaled by its scale factor, and is as big as
// the screen divided by that factor, so a 1080 x 1920 reference layout fills
// any screen. The scale factor comes from a CanvasScaler on the same object
// (1 without one). A canvas inside another one draws with its parent
// canvas, unless it overrides the sorting: then it is a layer of its own,
// ordered by its sortingOrder like a root canvas. Higher orders are drawn
// over lower ones and take pointer hits first.
//
//   auto* root = engine::GameObject::Create("Canvas");
//   root->AddComponent<engine::Canvas>()->sortingOrder = 3;
//   root->AddComponent<engine::CanvasScaler>()->matchWidthOrHeight = 1;
//
// A CanvasGroup acts on its object and everything below it: blocksRaycasts
// false lets pointer hits pass through, interactable false turns off every
// Selectable below, alpha fades them; a group with ignoreParentGroups does
// not inherit from the groups above it.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class GameObject;
class Graphic;
class RectTransform;

class Canvas : public Component {
public:
    ~Canvas() override;

    // Vertex channels beyond position, colour and uv0 that shaders of this
    // canvas read (AdditionalShaderChannels bits); the window passes all.
    enum AdditionalShaderChannels : unsigned { None = 0, TexCoord1 = 1, TexCoord2 = 2, TexCoord3 = 4, Normal = 8, Tangent = 16 };

    int sortingOrder = 0;
    bool overrideSorting = false;
    unsigned additionalShaderChannels = None;

    RectTransform& rectTransform() const;
    // No canvas above it. A canvas whose component is disabled hides what it
    // holds, nested canvases included.
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // The root canvas's: its scaler's factor for the current screen, else 1.
    float scaleFactor();

    // Sizes and places every root canvas for the current screen. The frame
    // does it in its Input phase and at its end; the harness after it
    // changes the screen.
    static void UpdateRootCanvases();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class GraphicRegistry;
    // Tells the live graphics it covers (not those below a nested enabled
    // canvas) that their canvas may have changed.
    void NotifyGraphicsBelow();

    std::vector<Graphic*> graphics_;  // its hit-test registry
};

class CanvasScaler : public Component {
public:
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    // 0 scales with the screen's width, 1 with its height; in between blends
    // the two on a logarithmic scale.
    float matchWidthOrHeight = 0.0f;

    float ScaleFactor() const;

protected:
    void OnEnable() override;
};

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The groups on go and above it, up to the first that ignores its
    // parents, all allow interaction (or pointer hits).
    static bool AllowsInteraction(const GameObject* go);
    static bool AllowsRaycasts(const GameObject* go);

protected:
    void Awake() override;
};

// The canvases that draw on their own (root canvases, and nested ones with
// overrideSorting), active and enabled, in draw order: by sorting order,
// then by hierarchy (scene, then sibling indices). Hit tests walk it from
// the back. Fills out (cleared first), so a caller can reuse its buffer.
void CanvasesInDrawOrder(std::vector<Canvas*>& out);

}  // namespace engine
