/*
 * Sends three lighting floats from a scene component to the engine's global shader properties. The
 * node-tree reader only fills the fields; Start or a setter then pushes them through Apply. The
 * properties are global, so with several components the last one to apply decides the values.
 */
#include "src/gameplay/views/render_settings.h"

#include "engine/bundle/node_tree.h"
#include "engine/core/game_object.h"
#include "engine/scene3d/material.h"

void ReadRenderSettings(engine::ComponentReader& r) {
    auto* rs = r.node().AddComponent<RenderSettings>();
    r.Read("_lambertCut", rs->_lambertCut);
    r.Read("_specularClamp", rs->_specularClamp);
    r.Read("_shadowOcclusion", rs->_shadowOcclusion);
}

namespace {
const engine::ComponentRegistration registration("RenderSettings", ReadRenderSettings);
}  // namespace

// The name is looked up on the first call and the id is kept in a function-local static, so later
// calls skip the lookup.
int RenderSettings::LambertCutID() {
    static const int id = engine::Shader::PropertyToID("_LambertCut");
    return id;
}

int RenderSettings::SpecularClampID() {
    static const int id = engine::Shader::PropertyToID("_SpecularClamp");
    return id;
}

int RenderSettings::ShadowOcclusionID() {
    static const int id = engine::Shader::PropertyToID("_ShadowOcclusion");
    return id;
}

void RenderSettings::SetLambertCut(float value) {
    _lambertCut = value;
    Apply();
}

void RenderSettings::SetSpecularClamp(float value) {
    _specularClamp = value;
    Apply();
}

void RenderSettings::SetShadowOcclusion(float value) {
    _shadowOcclusion = value;
    Apply();
}

void RenderSettings::Apply() {
    engine::Shader::SetGlobalFloat(LambertCutID(), _lambertCut);
    engine::Shader::SetGlobalFloat(SpecularClampID(), _specularClamp);
    engine::Shader::SetGlobalFloat(ShadowOcclusionID(), _shadowOcclusion);
}
