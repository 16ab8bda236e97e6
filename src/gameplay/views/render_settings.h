// RenderSettings: the scene component that hands the game's shaders their
// three global lighting values. It applies them when it starts and again
// whenever one of them is set.
//
//   auto* rs = lights->AddComponent<RenderSettings>();
//   rs->SetLambertCut(0.35f);        // applied at once
//   engine::Shader::GetGlobalFloat(RenderSettings::LambertCutID());
//
// In a node tree: {"type": "RenderSettings", "_lambertCut": 0.3,
// "_specularClamp": 0.28, "_shadowOcclusion": 0}.
#pragma once

#include "engine/core/component.h"

namespace engine {
class ComponentReader;
}

class RenderSettings : public engine::Component {
public:
    // The engine's ids of "_LambertCut", "_SpecularClamp", "_ShadowOcclusion".
    static int LambertCutID();
    static int SpecularClampID();
    static int ShadowOcclusionID();

    float LambertCut() const { return _lambertCut; }
    float SpecularClamp() const { return _specularClamp; }
    float ShadowOcclusion() const { return _shadowOcclusion; }
    void SetLambertCut(float value);
    void SetSpecularClamp(float value);
    void SetShadowOcclusion(float value);

    // Sets the global shader floats: lambert cut, specular clamp, shadow
    // occlusion, in that order.
    void Apply();

protected:
    void Start() override { Apply(); }

private:
    // The node-tree reader sets the authored values; Start applies them.
    friend void ReadRenderSettings(engine::ComponentReader& r);

    float _lambertCut = 0.3f;
    float _specularClamp = 0.28f;
    float _shadowOcclusion = 0.0f;
};
