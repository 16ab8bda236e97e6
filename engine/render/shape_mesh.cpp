#include "engine/render/shape_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <glm/gtc/constants.hpp>

namespace engine::render {
namespace {

constexpr int kSlices = 12;  // around a turned shape: round enough at phone size, cheap for a software renderer
constexpr float kPi = glm::pi<float>();

enum class Kind { Box, RoundedBox, Lathe, Gable, Star };

struct Description {
    Kind kind = Kind::Box;
    float round = 0.0f;
    std::vector<glm::vec2> profile;
};

// Points of a circle of radius 1 in profile space (radius, height), from
// angle `from` to `to` (0 at the bottom pole, pi at the top), the circle's
// height scaled by `tall` and moved up by `base`.
void Arc(std::vector<glm::vec2>& out, int steps, float from, float to, float base, float tall) {
    for (int i = 0; i <= steps; ++i) {
        float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        out.push_back({std::sin(a), base + (1.0f - std::cos(a)) * 0.5f * tall});
    }
}

Description Describe(const MeshFilter& mf) {
    Description d;
    const std::string& s = mf.shape;
    if (s == "RoundedBox") {
        d.round = std::clamp(mf.round, 0.0f, 1.0f);
        d.kind = d.round > 0.0f ? Kind::RoundedBox : Kind::Box;
    } else if (s == "Cylinder") {
        d.kind = Kind::Lathe;
        d.profile = {{1, 0}, {1, 1}};
    } else if (s == "Cone") {
        d.kind = Kind::Lathe;
        d.profile = {{1, 0}, {0, 1}};
    } else if (s == "Sphere") {
        d.kind = Kind::Lathe;
        Arc(d.profile, 6, 0.0f, kPi, 0.0f, 1.0f);
    } else if (s == "Capsule") {
        // Ends of a quarter of the height each: round for a capsule twice as tall as wide.
        d.kind = Kind::Lathe;
        Arc(d.profile, 3, 0.0f, kPi * 0.5f, 0.0f, 0.5f);
        Arc(d.profile, 3, kPi * 0.5f, kPi, 0.5f, 0.5f);
    } else if (s == "Lathe" && mf.profile.size() >= 2) {
        d.kind = Kind::Lathe;
        for (glm::vec2 p : mf.profile) d.profile.push_back(glm::clamp(p, glm::vec2(0.0f), glm::vec2(1.0f)));
    } else if (s == "Gable") {
        d.kind = Kind::Gable;
    } else if (s == "Star") {
        d.kind = Kind::Star;
    }
    return d;
}

struct Hasher {
    uint64_t value = 14695981039346656037ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) value = (value ^ b[i]) * 1099511628211ull;
    }
    void Text(const std::string& t) { Bytes(t.data(), t.size() + 1); }
};

bool Same(const Description& a, const Description& b) {
    return a.kind == b.kind && a.round == b.round && a.profile == b.profile;
}

class Builder {
public:
    explicit Builder(MeshData& m) : m_(m) {}
    uint32_t Vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
        m_.vertices.push_back({p, n, uv});
        return static_cast<uint32_t>(m_.vertices.size() - 1);
    }
    // Counter-clockwise seen from outside.
    void Tri(uint32_t a, uint32_t b, uint32_t c) { m_.indices.insert(m_.indices.end(), {a, b, c}); }
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }

private:
    MeshData& m_;
};

// u around the sides for a point of a box face: front and back 0.25..0.75,
// the ends 0..0.25 from front to back.
glm::vec2 BoxUv(glm::vec3 p, int axis, float sign) {
    float v = p.y + 0.5f;
    if (axis == 1) return {p.x + 0.5f, sign > 0 ? 1.0f : 0.0f};
    if (axis == 2) return {0.25f + (sign < 0 ? p.x + 0.5f : 0.5f - p.x) * 0.5f, v};
    return {(p.z + 0.5f) * 0.25f, v};
}

// A box whose faces are grids; with a radius, points near the edges are
// pushed onto rounded edges and corners.
void BuildBox(MeshData& m, float round) {
    Builder b(m);
    const float r = round * 0.5f, inner = 0.5f - r;
    std::vector<float> line{-0.5f};
    if (r > 0.0f) {
        const int arc = 1;  // a bevel: reads as rounded at phone size
        for (int i = 1; i <= arc; ++i) line.push_back(-0.5f + r * (1.0f - std::cos(0.5f * kPi * i / arc)));
        for (int i = arc; i >= 1; --i) line.push_back(0.5f - r * (1.0f - std::cos(0.5f * kPi * i / arc)));
        if (inner <= 0.0f) line.erase(line.begin() + arc);  // both arcs meet in the middle
    }
    line.push_back(0.5f);
    const int n = static_cast<int>(line.size());
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            glm::vec3 normal(0.0f);
            normal[axis] = sign;
            const uint32_t first = static_cast<uint32_t>(m.vertices.size());
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    glm::vec3 p;
                    p[axis] = 0.5f * sign;
                    p[u] = line[static_cast<size_t>(i)];
                    p[w] = line[static_cast<size_t>(j)];
                    glm::vec3 q = p, nn = normal;
                    if (r > 0.0f) {
                        glm::vec3 c = glm::clamp(p, glm::vec3(-inner), glm::vec3(inner));
                        glm::vec3 d = p - c;
                        float len = glm::length(d);
                        if (len > 1e-6f) {
                            nn = d / len;
                            q = c + nn * r;
                        }
                    }
                    b.Vertex(q, nn, BoxUv(p, axis, sign));
                }
            }
            for (int j = 0; j + 1 < n; ++j) {
                for (int i = 0; i + 1 < n; ++i) {
                    uint32_t a = first + static_cast<uint32_t>(j * n + i);
                    uint32_t bb = a + 1, c = a + static_cast<uint32_t>(n) + 1, d = a + static_cast<uint32_t>(n);
                    // (u, w, axis) is right-handed: the quad faces +axis.
                    if (sign > 0) b.Quad(a, bb, c, d);
                    else b.Quad(a, d, c, bb);
                }
            }
        }
    }
}

glm::vec3 Around(float radius, float y, float angle) { return {std::sin(angle) * radius, y, -std::cos(angle) * radius}; }

// The profile turned about the upright axis. Corners sharper than about 40
// degrees keep a hard edge; open ends are closed by flat caps.
void BuildLathe(MeshData& m, const std::vector<glm::vec2>& profile) {
    Builder b(m);
    std::vector<glm::vec2> pts;
    for (glm::vec2 p : profile) pts.push_back({p.x * 0.5f, p.y - 0.5f});
    const size_t count = pts.size();
    // Each segment's outward normal in profile space (radius, height).
    std::vector<glm::vec2> seg(count - 1);
    for (size_t i = 0; i + 1 < count; ++i) {
        glm::vec2 d = pts[i + 1] - pts[i];
        glm::vec2 nrm(d.y, -d.x);
        float len = glm::length(nrm);
        seg[i] = len > 1e-6f ? nrm / len : glm::vec2(1, 0);
    }
    // A ring of vertices at each point, shared by the segments on both
    // sides where the corner is smooth, two rings where it is sharp.
    auto ring = [&](size_t point, glm::vec2 n) {
        const uint32_t first = static_cast<uint32_t>(m.vertices.size());
        for (int i = 0; i <= kSlices; ++i) {
            float u = static_cast<float>(i) / kSlices;
            float a = (u - 0.5f) * 2.0f * kPi;
            b.Vertex(Around(pts[point].x, pts[point].y, a), Around(n.x, n.y, a), {u, pts[point].y + 0.5f});
        }
        return first;
    };
    auto strip = [&](uint32_t lower, uint32_t upper) {
        for (uint32_t i = 0; i < static_cast<uint32_t>(kSlices); ++i) b.Quad(lower + i, upper + i, upper + i + 1, lower + i + 1);
    };
    uint32_t below = 0;  // the ring the next segment starts from
    bool open = false;
    for (size_t s = 0; s + 1 < count; ++s) {
        if (glm::length(pts[s + 1] - pts[s]) < 1e-6f) continue;
        if (!open) below = ring(s, seg[s]);
        // The segment's top: shared with the next segment when they turn gently.
        const bool last = s + 2 >= count;
        const bool smooth = !last && glm::dot(seg[s], seg[s + 1]) > 0.76f;
        const uint32_t top = ring(s + 1, smooth ? glm::normalize(seg[s] + seg[s + 1]) : seg[s]);
        strip(below, top);
        below = top;
        open = smooth;
    }
    auto cap = [&](glm::vec2 p, float ny) {
        if (p.x <= 1e-6f) return;
        const uint32_t centre = b.Vertex({0, p.y, 0}, {0, ny, 0}, {0.5f, p.y + 0.5f});
        for (int i = 0; i <= kSlices; ++i) {
            float u = static_cast<float>(i) / kSlices;
            b.Vertex(Around(p.x, p.y, (u - 0.5f) * 2.0f * kPi), {0, ny, 0}, {u, p.y + 0.5f});
        }
        for (int i = 0; i < kSlices; ++i) {
            uint32_t a = centre + 1 + static_cast<uint32_t>(i);
            if (ny > 0) b.Tri(centre, a + 1, a);
            else b.Tri(centre, a, a + 1);
        }
    };
    cap(pts.front(), -1.0f);
    cap(pts.back(), 1.0f);
}

// A roof: the ridge runs along x at the top, the eaves at the bottom front and back.
void BuildGable(MeshData& m) {
    Builder b(m);
    const glm::vec3 fl(-0.5f, -0.5f, -0.5f), fr(0.5f, -0.5f, -0.5f), bl(-0.5f, -0.5f, 0.5f), br(0.5f, -0.5f, 0.5f);
    const glm::vec3 rl(-0.5f, 0.5f, 0.0f), rr(0.5f, 0.5f, 0.0f);
    auto face = [&](std::initializer_list<glm::vec3> ps, glm::vec3 n) {
        std::vector<uint32_t> ids;
        for (glm::vec3 p : ps) {
            int axis = std::abs(n.x) > 0.9f ? 0 : (std::abs(n.y) > 0.9f ? 1 : 2);
            float sign = n[axis] >= 0 ? 1.0f : -1.0f;
            ids.push_back(b.Vertex(p, n, BoxUv(p, axis == 1 ? 2 : axis, axis == 1 ? -1.0f : sign)));
        }
        for (size_t i = 1; i + 1 < ids.size(); ++i) b.Tri(ids[0], ids[i], ids[i + 1]);
    };
    const glm::vec3 front = glm::normalize(glm::vec3(0, 0.5f, -1)), back = glm::normalize(glm::vec3(0, 0.5f, 1));
    face({fl, rl, rr, fr}, front);
    face({br, rr, rl, bl}, back);
    face({fl, fr, br, bl}, {0, -1, 0});
    face({fl, bl, rl}, {-1, 0, 0});
    face({fr, rr, br}, {1, 0, 0});
}

// A five-pointed star, flat along z.
void BuildStar(MeshData& m) {
    Builder b(m);
    std::vector<glm::vec2> rim;
    for (int i = 0; i < 10; ++i) {
        float a = kPi * 0.5f + static_cast<float>(i) * kPi / 5.0f;
        float r = i % 2 == 0 ? 0.5f : 0.2f;
        rim.push_back({std::cos(a) * r, std::sin(a) * r});
    }
    // Stretched to fill its box, as every shape does.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (glm::vec2 p : rim) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    for (glm::vec2& p : rim) p = (p - (lo + hi) * 0.5f) / (hi - lo);
    for (float z : {-0.5f, 0.5f}) {
        const glm::vec3 n(0, 0, z < 0 ? -1.0f : 1.0f);
        const uint32_t centre = b.Vertex({0, 0, z}, n, {0.5f, 0.5f});
        for (glm::vec2 p : rim) b.Vertex({p, z}, n, {0.25f + (p.x + 0.5f) * 0.5f, p.y + 0.5f});
        for (uint32_t i = 0; i < 10; ++i) {
            uint32_t a = centre + 1 + i, c = centre + 1 + (i + 1) % 10;
            if (z < 0) b.Tri(centre, a, c);
            else b.Tri(centre, c, a);
        }
    }
    for (size_t i = 0; i < 10; ++i) {
        glm::vec2 p = rim[i], q = rim[(i + 1) % 10];
        glm::vec2 d = q - p;
        glm::vec3 n = glm::normalize(glm::vec3(d.y, -d.x, 0));
        uint32_t a = b.Vertex({p, -0.5f}, n, {0, p.y + 0.5f});
        uint32_t c = b.Vertex({q, -0.5f}, n, {0.25f, q.y + 0.5f});
        uint32_t e = b.Vertex({q, 0.5f}, n, {0.25f, q.y + 0.5f});
        uint32_t f = b.Vertex({p, 0.5f}, n, {0, p.y + 0.5f});
        b.Quad(a, f, e, c);
    }
}

// Normals and winding both face out: flip any triangle that disagrees with
// its vertices' normals, so the builders above need not be exact about it.
void FaceOut(MeshData& m) {
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& c = m.vertices[m.indices[i + 2]];
        glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::dot(face, a.normal + b.normal + c.normal) < 0.0f) std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
}

struct Entry {
    Description description;
    std::shared_ptr<const MeshData> mesh;
};

std::unordered_map<uint64_t, Entry>& Cache() {
    static std::unordered_map<uint64_t, Entry> cache;
    return cache;
}

std::shared_ptr<const MeshData> Build(const Description& d) {
    auto m = std::make_shared<MeshData>();
    switch (d.kind) {
    case Kind::Box: BuildBox(*m, 0.0f); break;
    case Kind::RoundedBox: BuildBox(*m, d.round); break;
    case Kind::Lathe: BuildLathe(*m, d.profile); break;
    case Kind::Gable: BuildGable(*m); break;
    case Kind::Star: BuildStar(*m); break;
    }
    FaceOut(*m);
    return m;
}

}  // namespace

uint64_t ShapeKey(const MeshFilter& mf) {
    // From the description's own fields: the draw list asks for every
    // instance each frame, so no profile is built here.
    const std::string& s = mf.shape;
    Hasher h;
    if (s == "RoundedBox" && mf.round > 0.0f) {
        h.Text(s);
        const float round = std::min(mf.round, 1.0f);
        h.Bytes(&round, sizeof round);
    } else if (s == "Lathe" && mf.profile.size() >= 2) {
        h.Text(s);
        for (glm::vec2 p : mf.profile) {
            p = glm::clamp(p, glm::vec2(0.0f), glm::vec2(1.0f));
            h.Bytes(&p, sizeof p);
        }
    } else if (s == "Cylinder" || s == "Cone" || s == "Sphere" || s == "Capsule" || s == "Gable" || s == "Star") {
        h.Text(s);
    } else {
        h.Text("Box");
    }
    return h.value;
}

std::shared_ptr<const MeshData> ShapeMesh(const MeshFilter& mf) {
    Description d = Describe(mf);
    const uint64_t key = ShapeKey(mf);
    auto& cache = Cache();
    auto it = cache.find(key);
    if (it != cache.end() && Same(it->second.description, d)) return it->second.mesh;
    // A key taken by another description (a 64-bit collision) still gets
    // its own mesh, built again each time.
    auto mesh = Build(d);
    if (it == cache.end()) cache.emplace(key, Entry{std::move(d), mesh});
    return mesh;
}

std::shared_ptr<const MeshData> FindShapeMesh(uint64_t key) {
    auto& cache = Cache();
    auto it = cache.find(key);
    return it == cache.end() ? nullptr : it->second.mesh;
}

size_t ShapeMeshCount() { return Cache().size(); }

}  // namespace engine::render
