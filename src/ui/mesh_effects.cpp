#include "src/ui/mesh_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/service.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"

using engine::UIVertex;
using engine::VertexHelper;

namespace {

engine::Rect RectOf(const engine::BaseMeshEffect& e) {
    engine::Graphic* g = e.graphic();
    return g ? g->rectTransform().rect() : engine::Rect{};
}

// Length of the rich-text tag of REGEX_TAGS starting at pos, or 0. The
// valued tags end at the first '>' on the same line.
size_t TagLength(const std::u32string& s, size_t pos) {
    static const std::u32string plain[] = {U"<b>", U"</b>", U"<i>", U"</i>", U"</size>", U"</color>", U"</material>"};
    static const std::u32string valued[] = {U"<size=", U"<color=", U"<material="};
    for (auto& t : plain)
        if (s.compare(pos, t.size(), t) == 0) return t.size();
    for (auto& t : valued) {
        if (s.compare(pos, t.size(), t) != 0) continue;
        for (size_t i = pos + t.size(); i < s.size() && s[i] != U'\n'; ++i)
            if (s[i] == U'>') return i + 1 - pos;
    }
    return 0;
}

engine::Color32 Times(const glm::vec4& a, const glm::vec4& b) { return engine::Color32::From(a * b); }

}  // namespace

// ---- UIGradient ----

std::vector<float> UIGradient::_timeSorter;

void UIGradient::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    if (!_gradient) return;
    const engine::Gradient& g = *_gradient;
    _timeSorter.clear();
    for (auto& k : g.colorKeys) _timeSorter.push_back(k.time);
    for (auto& k : g.alphaKeys) _timeSorter.push_back(k.time);
    engine::Rect r = rectTransform().rect();
    auto addPair = [&](float p, float c) {
        engine::Color32 col = Times(g.Evaluate(c), color);
        if (_gradientDir == GradientDir::Horizontal) {
            vh.AddVert({r.xMin() + r.width * p, r.y, 0}, col, {p, 0});
            vh.AddVert({r.xMin() + r.width * p, r.yMax(), 0}, col, {p, 1});
        } else {
            vh.AddVert({r.xMin(), r.y + r.height * p, 0}, col, {0, p});
            vh.AddVert({r.xMax(), r.y + r.height * p, 0}, col, {1, p});
        }
    };
    auto quadFromPrevious = [&vh] {
        int s = vh.currentVertCount() - 4;
        vh.AddTriangle(s, s + 2, s + 3);
        vh.AddTriangle(s + 3, s + 1, s);
    };
    addPair(0, 0);
    for (size_t i = 0; i < _timeSorter.size(); ++i) {
        float t = _timeSorter[i];
        if (t == 0 || t == 1) continue;
        addPair(t, t);
        quadFromPrevious();
        if (g.mode == engine::GradientMode::Fixed) addPair(t, i + 1 < _timeSorter.size() ? _timeSorter[i + 1] : 1.0f);
    }
    addPair(1, 1);
    quadFromPrevious();
}

// ---- UIGradientColor ----

void UIGradientColor::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
    vh.GetUIVertexStream(vertexList);
    if (vertexList.empty()) return;
    int axis = GradientType == Type::Horizontal ? 0 : 1;
    float lo = vertexList[0].position[axis], hi = lo;
    for (auto& v : vertexList) {
        lo = std::min(lo, v.position[axis]);
        hi = std::max(hi, v.position[axis]);
    }
    float span = hi - lo;
    UIVertex v;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        float t = (span > 0 ? (v.position[axis] - lo) / span : 0.0f) - Offset;
        v.color = engine::Color32::From(gradient.Evaluate(t));
        vh.SetUIVertex(v, i);
    }
}

// ---- UIGrayscaleImage ----

const std::shared_ptr<engine::Material>& UIGrayscaleImage::GrayscaleMaterial() {
    static engine::ResetSlot<std::shared_ptr<engine::Material>> shared;
    if (!*shared) {
        *shared = std::make_shared<engine::Material>("UI/SpriteGrayscale");
        (*shared)->SetFloat("_EffectAmount", 1.0f);
    }
    return *shared;
}

void UIGrayscaleImage::Awake() {
    engine::Image::Awake();
    SwitchMaterial();
}

void UIGrayscaleImage::SetGrayscale(bool value) {
    if (value == _grayscale) return;
    _grayscale = value;
    SwitchMaterial();
}

void UIGrayscaleImage::SwitchMaterial() {
    const auto& gray = GrayscaleMaterial();
    bool usesGray = material() == gray;
    if (_grayscale && !usesGray) {
        // The default material is not remembered: going back to null is going back to it.
        _originMaterial = material() == defaultGraphicMaterial() ? nullptr : material();
        _remembered = true;
        SetMaterial(gray);
        SetVerticesDirty();
    } else if (!_grayscale && usesGray) {
        SetMaterial(_remembered ? _originMaterial : nullptr);
        SetVerticesDirty();
    }
}

// ---- UIMirror ----

void UIMirror::Mirror(VertexHelper& vh, int axis) {
    engine::Rect r = RectOf(*this);
    float lo = axis == 0 ? r.xMin() : r.y;
    float centre = r.center()[axis];
    int n = vh.currentVertCount();
    _quadIndex = 0;
    UIVertex v;
    for (int i = 0; i < n; ++i) {
        vh.PopulateUIVertex(v, i);
        v.position[axis] = (v.position[axis] + lo) * 0.5f;
        vh.SetUIVertex(v, i);
        UIVertex copy = v;
        copy.position[axis] = 2 * centre - v.position[axis];
        _quad[static_cast<size_t>(_quadIndex++)] = copy;
        if (_quadIndex == 4) {
            vh.AddUIVertexQuad(_quad);
            _quadIndex = 0;
        }
    }
}

void UIMirror::ModifyMesh(VertexHelper& vh) {
    if (_horizontal) Mirror(vh, 0);
    if (_vertical) Mirror(vh, 1);
}

// ---- UIFlip ----

void UIFlip::SetHorizontal(bool v) {
    _horizontal = v;
    if (auto* g = graphic()) g->SetVerticesDirty();
}

void UIFlip::SetVertical(bool v) {
    _veritical = v;
    if (auto* g = graphic()) g->SetVerticesDirty();
}

void UIFlip::ModifyMesh(VertexHelper& vh) {
    glm::vec2 c = RectOf(*this).center();
    UIVertex v;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        if (_horizontal) v.position.x = 2 * c.x - v.position.x;
        if (_veritical) v.position.y = 2 * c.y - v.position.y;
        vh.SetUIVertex(v, i);
    }
}

// ---- CharacterSpacing ----

void CharacterSpacing::SetOffset(float v) {
    if (m_Offset == v) return;
    m_Offset = v;
    if (auto* g = graphic()) g->SetVerticesDirty();
}

void CharacterSpacing::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    auto* text = dynamic_cast<engine::Text*>(graphic());
    if (!text) return;
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);

    std::u32string chars;
    for (size_t i = 0; i < text->text.size();) chars.push_back(engine::utf8::Next(text->text, i));
    const std::vector<int>& starts = text->lineStarts();
    int visible = text->characterCount();

    float L = m_Offset * static_cast<float>(text->FittedFontSize()) / 100.0f;
    float a = 0;
    switch (text->alignment) {
        case engine::TextAnchor::UpperCenter:
        case engine::TextAnchor::MiddleCenter:
        case engine::TextAnchor::LowerCenter:
            a = 0.5f;
            break;
        case engine::TextAnchor::UpperRight:
        case engine::TextAnchor::MiddleRight:
        case engine::TextAnchor::LowerRight:
            a = 1.0f;
            break;
        default:
            break;
    }

    int glyph = 0;  // glyph slots consumed so far
    for (size_t li = 0; li < starts.size(); ++li) {
        size_t from = std::min(static_cast<size_t>(std::max(starts[li], 0)), chars.size());
        size_t to = li + 1 < starts.size() ? std::min(static_cast<size_t>(std::max(starts[li + 1], 0)), chars.size())
                                            : chars.size();
        std::u32string split = chars.substr(from, to > from ? to - from : 0);
        std::u32string line = split;
        int left = visible - glyph;
        if (static_cast<int>(line.size()) > left) {
            line = line.substr(0, static_cast<size_t>(std::max(left, 0)));
            line.push_back(U' ');
        }
        // Tags as (start, length) in code points.
        std::vector<std::pair<size_t, size_t>> found;
        int n = static_cast<int>(line.size());
        if (text->supportRichText) {
            for (size_t c = 0; c < line.size();) {
                size_t len = TagLength(line, c);
                if (len == 0) {
                    ++c;
                    continue;
                }
                found.push_back({c, len});
                n -= static_cast<int>(len);
                c += len;
            }
        }
        if (!split.empty() && (split.back() == U' ' || split.back() == U'\n')) n -= 1;
        float lineOffset = -a * L * static_cast<float>(n - 1);

        int k = 0;
        size_t tag = 0;
        for (size_t c = 0; c < line.size();) {
            if (tag < found.size() && found[tag].first == c) {
                glyph += static_cast<int>(found[tag].second);
                c += found[tag].second;
                ++tag;
                continue;
            }
            size_t base = static_cast<size_t>(glyph) * 6;
            if (base + 6 > stream.size()) {
                vh.Clear();
                vh.AddUIVertexTriangleStream(stream);
                return;
            }
            for (size_t v = base; v < base + 6; ++v) stream[v].position.x += lineOffset + L * static_cast<float>(k);
            ++k;
            ++glyph;
            ++c;
        }
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(stream);
}

// ---- CircleText ----

void CircleText::ModifyMesh(VertexHelper& vh) {
    if (radius == 0) return;
    const float r = static_cast<float>(radius);
    UIVertex v[4];
    for (int q = 0; q + 3 < vh.currentVertCount(); q += 4) {
        for (int i = 0; i < 4; ++i) vh.PopulateUIVertex(v[i], q + i);
        glm::vec3 c = (v[0].position + v[2].position) * 0.5f;
        float theta = static_cast<float>(M_PI) / 2 - c.x * spaceCoff / r;
        float turn = theta - static_cast<float>(M_PI) / 2;  // the rotation, in radians
        float cs = std::cos(turn), sn = std::sin(turn);
        for (int i = 0; i < 4; ++i) {
            glm::vec3 p = v[i].position - c;
            glm::vec3 turned{p.x * cs - p.y * sn, p.x * sn + p.y * cs, p.z};
            turned += glm::vec3(std::cos(theta) * r, std::sin(theta) * r, 0);
            turned.y = turned.y - r + c.y;
            v[i].position = turned;
            vh.SetUIVertex(v[i], q + i);
        }
    }
}

// ---- TextVerticalGradientTwoColor ----

void TextVerticalGradientTwoColor::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    engine::Color32 top = engine::Color32::From(colorTop), bottom = engine::Color32::From(colorBottom);
    for (size_t g = 0; g + 6 <= stream.size(); g += 6) {
        float lo = stream[g].position.y, hi = lo;
        for (size_t i = g; i < g + 6; ++i) {
            lo = std::min(lo, stream[i].position.y);
            hi = std::max(hi, stream[i].position.y);
        }
        float mid = (lo + hi) * 0.5f;
        for (size_t i = g; i < g + 6; ++i) stream[i].color = stream[i].position.y > mid ? top : bottom;
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(stream);
}

// ---- OutlineEx ----

std::vector<UIVertex> OutlineEx::m_VetexList;

void OutlineEx::Start() {
    engine::Graphic* g = graphic();
    if (!g) return;
    material_ = std::make_shared<engine::Material>("DAZ Shaders/UI/OutlineEx");
    g->SetMaterial(material_);
    if (engine::Canvas* c = g->canvas())
        c->additionalShaderChannels |= engine::Canvas::TexCoord1 | engine::Canvas::TexCoord2;
    if (m_UseGraphicAlpha)
        material_->EnableKeyword("_CANVAS_GROUP_COMPATIBLE_ON");
    else
        material_->DisableKeyword("_CANVAS_GROUP_COMPATIBLE_ON");
    Refresh();
}

void OutlineEx::Refresh() {
    if (material_) {
        material_->SetColor("_OutlineColor", _OutlineColor);
        material_->SetFloat("_OutlineWidth", _OutlineWidth);
    }
    if (auto* g = graphic()) g->SetVerticesDirty();
}

void OutlineEx::SetOutlineColor(const glm::vec4& c) {
    if (c == _OutlineColor) return;
    _OutlineColor = c;
    Refresh();
}

void OutlineEx::SetOutlineWidth(float w) {
    if (w == _OutlineWidth) return;
    _OutlineWidth = w;
    Refresh();
}

void OutlineEx::ModifyMesh(VertexHelper& vh) {
    vh.GetUIVertexStream(m_VetexList);
    for (size_t t = 0; t + 3 <= m_VetexList.size(); t += 3) {
        UIVertex* v = &m_VetexList[t];
        glm::vec2 lo(v[0].position), hi = lo;
        glm::vec2 uvLo = v[0].uv0, uvHi = uvLo;
        for (int i = 1; i < 3; ++i) {
            lo = glm::min(lo, glm::vec2(v[i].position));
            hi = glm::max(hi, glm::vec2(v[i].position));
            uvLo = glm::min(uvLo, v[i].uv0);
            uvHi = glm::max(uvHi, v[i].uv0);
        }
        glm::vec2 centre = (lo + hi) * 0.5f;
        glm::vec2 e12 = glm::vec2(v[1].position - v[0].position), e23 = glm::vec2(v[2].position - v[1].position);
        glm::vec2 uv12 = v[1].uv0 - v[0].uv0, uv23 = v[2].uv0 - v[1].uv0;
        auto horizontalness = [](glm::vec2 e) {
            float len = glm::length(e);
            return len > 0 ? std::abs(e.x) / len : 0.0f;
        };
        bool firstIsX = horizontalness(e12) >= horizontalness(e23);
        glm::vec2 triX = firstIsX ? e12 : e23, triY = firstIsX ? e23 : e12;
        glm::vec2 uvX = firstIsX ? uv12 : uv23, uvY = firstIsX ? uv23 : uv12;
        float lenX = glm::length(triX), lenY = glm::length(triY);
        for (int i = 0; i < 3; ++i) {
            float dx = v[i].position.x > centre.x ? _OutlineWidth : -_OutlineWidth;
            float dy = v[i].position.y > centre.y ? _OutlineWidth : -_OutlineWidth;
            v[i].position.x += dx;
            v[i].position.y += dy;
            if (lenX > 0) v[i].uv0 += uvX / lenX * dx * (triX.x > 0 ? 1.0f : -1.0f);
            if (lenY > 0) v[i].uv0 += uvY / lenY * dy * (triY.y > 0 ? 1.0f : -1.0f);
            v[i].uv1 = uvLo;
            v[i].uv2 = uvHi;
        }
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(m_VetexList);
}
