// Drawing components of the UI toolkit. UIGradient draws a gradient strip
// of its own; UIGrayscaleImage switches an image to the shared grayscale
// material; the rest are mesh effects that rewrite the mesh of the graphic
// on their object each time it is rebuilt: gradients, mirroring, flipping,
// letter spacing, text on a circle, two-colour text and outlines.
//
//   icon->GetComponent<UIGrayscaleImage>()->SetGrayscale(locked);
//   title->AddComponent<CharacterSpacing>()->SetOffset(10);   // 0.1 font size apart
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene3d/material.h"
#include "engine/ui/gradient.h"
#include "engine/ui/graphic.h"
#include "engine/ui/vertex_helper.h"

class UIGradient : public engine::Graphic {
public:
    enum class GradientDir { Horizontal = 0, Vertical = 1 };

    GradientDir _gradientDir = GradientDir::Horizontal;

    // Null: nothing is drawn.
    const std::shared_ptr<engine::Gradient>& Gradient() const { return _gradient; }
    void SetGradient(std::shared_ptr<engine::Gradient> g) {
        _gradient = std::move(g);
        SetVerticesDirty();
    }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    std::shared_ptr<engine::Gradient> _gradient;
    static std::vector<float> _timeSorter;
};

class UIGradientColor : public engine::BaseMeshEffect {
public:
    enum class Type { Vertical = 0, Horizontal = 1 };
    Type GradientType = Type::Vertical;
    float Offset = 0;
    engine::Gradient gradient;

    void ModifyMesh(engine::VertexHelper& vh) override;

private:
    std::vector<engine::UIVertex> vertexList;
};

class UIGrayscaleImage : public engine::Image {
public:
    bool Grayscale() const { return _grayscale; }
    void SetGrayscale(bool value);
    // The one material every grayed image shares.
    static const std::shared_ptr<engine::Material>& GrayscaleMaterial();

protected:
    void Awake() override;

private:
    void SwitchMaterial();
    bool _grayscale = false;
    std::shared_ptr<engine::Material> _originMaterial;
    bool _remembered = false;
};

class UIMirror : public engine::BaseMeshEffect {
public:
    bool _horizontal = false;
    bool _vertical = false;

    void ModifyMesh(engine::VertexHelper& vh) override;

private:
    void Mirror(engine::VertexHelper& vh, int axis);
    std::array<engine::UIVertex, 4> _quad;
    int _quadIndex = 0;
};

class UIFlip : public engine::BaseMeshEffect {
public:
    bool horizontal() const { return _horizontal; }
    bool vertical() const { return _veritical; }
    void SetHorizontal(bool v);
    void SetVertical(bool v);

    void ModifyMesh(engine::VertexHelper& vh) override;

private:
    bool _horizontal = false;
    bool _veritical = false;
};

class CharacterSpacing : public engine::BaseMeshEffect {
public:
    static constexpr const char* REGEX_TAGS =
        "<b>|</b>|<i>|</i>|<size=.*?>|</size>|<color=.*?>|</color>|<material=.*?>|</material>";

    float offset() const { return m_Offset; }
    void SetOffset(float v);

    void ModifyMesh(engine::VertexHelper& vh) override;

private:
    float m_Offset = 0;
};

class CircleText : public engine::BaseMeshEffect {
public:
    int radius = 100;
    float spaceCoff = 1;

    void ModifyMesh(engine::VertexHelper& vh) override;
};

class TextVerticalGradientTwoColor : public engine::BaseMeshEffect {
public:
    glm::vec4 colorTop{1, 0, 0, 1};
    glm::vec4 colorBottom{0, 1, 0, 1};

    void ModifyMesh(engine::VertexHelper& vh) override;
};

class OutlineEx : public engine::BaseMeshEffect {
public:
    bool m_UseGraphicAlpha = true;

    glm::vec4 OutlineColor() const { return _OutlineColor; }
    void SetOutlineColor(const glm::vec4& c);
    float OutlineWidth() const { return _OutlineWidth; }
    void SetOutlineWidth(float w);

    void ModifyMesh(engine::VertexHelper& vh) override;

protected:
    void Start() override;

private:
    void Refresh();
    glm::vec4 _OutlineColor{1, 1, 1, 1};
    float _OutlineWidth = 1;
    std::shared_ptr<engine::Material> material_;
    static std::vector<engine::UIVertex> m_VetexList;
};
