#include "engine/bundle/node_tree.h"

#include <cmath>
#include <map>

#include "engine/bundle/engine_readers.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/log/log.h"

namespace engine {
namespace {

using Json = json::OrderedJson;

// Deeper trees are refused: building recurses once per level.
constexpr int kMaxDepth = 64;

using ReaderMap = std::map<std::string, ComponentRegistry::Reader, std::less<>>;

ReaderMap& Readers() {
    static ReaderMap readers = [] {
        ReaderMap m;
        for (auto& [type, reader] : detail::EngineComponentReaders()) m[type] = std::move(reader);
        return m;
    }();
    return readers;
}

std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// Moves the parts of j into out; j is the caller's parsed copy.
bool ReadNode(Json& j, TreeNode& out, const std::string& where, int depth, std::string& error) {
    if (!j.is_object()) {
        error = where + ": a node must be an object";
        return false;
    }
    if (depth > kMaxDepth) {
        error = where + ": nodes are nested more than " + std::to_string(kMaxDepth) + " deep";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        Json& v = it.value();
        if (key == "name") {
            if (!v.is_string()) {
                error = where + ": \"name\" must be text";
                return false;
            }
            out.name = v.get<std::string>();
        } else if (key == "active") {
            if (!v.is_boolean()) {
                error = where + ": \"active\" must be true or false";
                return false;
            }
            out.active = v.get<bool>();
        } else if (key == "layer") {
            int32_t n = 0;
            if (v.is_string()) {
                out.layerName = v.get<std::string>();
            } else if (json::ReadValue(v, n) && n >= 0 && n < 32) {
                out.layer = n;
            } else {
                error = where + ": \"layer\" must be a layer name or a number from 0 to 31";
                return false;
            }
        } else if (key == "transform" || key == "rectTransform") {
            if (!v.is_object()) {
                error = where + ": \"" + key + "\" must be an object";
                return false;
            }
            if (j.contains("transform") && j.contains("rectTransform")) {
                error = where + ": a node has a \"transform\" or a \"rectTransform\", not both";
                return false;
            }
            out.rectTransform = key == "rectTransform";
            out.transform = std::move(v);
        } else if (key == "components") {
            if (!v.is_array()) {
                error = where + ": \"components\" must be an array";
                return false;
            }
            for (Json& c : v) {
                const Json* type = json::Find(c, "type");
                if (!type || !type->is_string() || type->get_ref<const std::string&>().empty()) {
                    error = where + ": every component must be an object with a \"type\" text";
                    return false;
                }
                out.components.push_back(std::move(c));
            }
        } else if (key == "children") {
            if (!v.is_array()) {
                error = where + ": \"children\" must be an array";
                return false;
            }
            out.children.reserve(v.size());
            for (Json& c : v) {
                out.children.emplace_back();
                const Json* name = json::Find(c, "name");
                std::string childWhere = where + "/" + (name && name->is_string() ? name->get<std::string>() : "?");
                if (!ReadNode(c, out.children.back(), childWhere, depth + 1, error)) return false;
            }
        } else {
            error = where + ": unknown key \"" + key + "\"";
            return false;
        }
    }
    return true;
}

struct PreparedComponent {
    std::string type;
    const Json* fields;
    ComponentRegistry::Reader reader;
};

struct PreparedNode {
    const TreeNode* data = nullptr;
    int layer = 0;
    std::string path;   // from the root, "" for the root
    std::string where;  // how warnings name the node
    PreparedComponent transform;
    std::vector<PreparedComponent> components;
    std::vector<PreparedNode> children;
};

struct Prepared {
    std::shared_ptr<const NodeTree> tree;
    PreparedNode root;
};

void Prepare(const NodeTree& tree, const TreeNode& data, const std::string& path, PreparedNode& out) {
    out.data = &data;
    out.path = path;
    out.where = "Node tree " + tree.name + ": node " + (path.empty() ? tree.name : tree.name + "/" + path);
    const std::string& where = out.where;
    out.layer = data.layer;
    if (!data.layerName.empty()) {
        int l = Layers::NameToLayer(data.layerName);
        if (l < 0) LogWarning(where + ": unknown layer \"" + data.layerName + "\", layer 0 used");
        out.layer = l < 0 ? 0 : l;
    }
    const char* transformType = data.rectTransform ? "RectTransform" : "Transform";
    if (const auto* r = ComponentRegistry::Find(transformType)) out.transform = {transformType, &data.transform, *r};
    for (const Json& c : data.components) {
        const std::string& type = json::Find(c, "type")->get_ref<const std::string&>();
        const auto* reader = ComponentRegistry::Find(type);
        if (!reader) {
            LogWarning(where + ": unknown component type \"" + type + "\" skipped");
            continue;
        }
        out.components.push_back({type, &c, *reader});
    }
    out.children.resize(data.children.size());
    for (size_t i = 0; i < data.children.size(); ++i)
        Prepare(tree, data.children[i], ChildPath(path, data.children[i].name), out.children[i]);
}

}  // namespace

// Friend of ComponentReader: builds a prepared tree onto a root object.
struct NodeTreeBuild {
    static void Run(const Prepared& p, GameObject& root) {
        std::vector<ComponentReader::Pending> pending;
        Apply(p, p.root, root, pending);
        for (auto& ref : pending) {
            GameObject* target = ref.path.empty() ? &root : root.Find(ref.path);
            if (!target)
                LogWarning("Node tree " + p.tree->name + ": field \"" + ref.field + "\" names \"" + ref.path +
                           "\", which is no node of the tree");
            Guarded(p, ref.field, [&] { ref.apply(target); });
        }
    }

private:
    template <class F>
    static void Guarded(const Prepared& p, const std::string& what, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            LogError("Node tree " + p.tree->name + ": " + what + ": " + e.what());
        }
    }

    static void Read(const Prepared& p, const PreparedComponent& c, GameObject& go, const std::string& where,
                     std::vector<ComponentReader::Pending>& pending) {
        ComponentReader r(go, *c.fields, c.type, where, pending);
        Guarded(p, c.type, [&] { c.reader(r); });
    }

    static void Apply(const Prepared& p, const PreparedNode& n, GameObject& go,
                      std::vector<ComponentReader::Pending>& pending) {
        const std::string& where = n.where;
        go.SetLayer(n.layer);
        if (!n.data->active) go.SetActive(false);
        if (n.transform.reader) Read(p, n.transform, go, where, pending);
        for (const PreparedComponent& c : n.components) Read(p, c, go, where, pending);
        for (const PreparedNode& child : n.children) {
            GameObject* obj = GameObject::Create(child.data->name, &go);
            Apply(p, child, *obj, pending);
        }
    }
};

std::shared_ptr<const NodeTree> ReadNodeTree(std::string_view text, std::string name, std::string& error) {
    Json doc;
    if (!json::Parse(text, doc)) {
        error = "Node tree " + name + ": not valid JSON";
        return nullptr;
    }
    auto tree = std::make_shared<NodeTree>();
    tree->name = std::move(name);
    if (!ReadNode(doc, tree->root, "Node tree " + tree->name + ": node " + tree->name, 0, error)) return nullptr;
    return tree;
}

Template::Builder NodeTreeBuilder(std::shared_ptr<const NodeTree> tree) {
    auto p = std::make_shared<Prepared>();
    p->tree = std::move(tree);
    Prepare(*p->tree, p->tree->root, "", p->root);
    return [p](GameObject& root) { NodeTreeBuild::Run(*p, root); };
}

Template NodeTreeTemplate(std::shared_ptr<const NodeTree> tree) {
    std::string name = tree->name;
    return Template(std::move(name), NodeTreeBuilder(std::move(tree)));
}

// ---- registry ----

void ComponentRegistry::Register(std::string type, Reader reader) { Readers()[std::move(type)] = std::move(reader); }

const ComponentRegistry::Reader* ComponentRegistry::Find(std::string_view type) {
    auto& r = Readers();
    auto it = r.find(type);
    return it == r.end() ? nullptr : &it->second;
}

ComponentRegistration::ComponentRegistration(std::string type, ComponentRegistry::Reader reader) {
    ComponentRegistry::Register(std::move(type), std::move(reader));
}

// ---- field reads ----

namespace {

template <int N>
bool Floats(const Json& v, float (&out)[N]) {
    if (!v.is_array() || v.size() != N) return false;
    float tmp[N];
    for (int i = 0; i < N; ++i)
        if (!json::ReadValue(v[static_cast<size_t>(i)], tmp[i])) return false;
    for (int i = 0; i < N; ++i) out[i] = tmp[i];
    return true;
}

template <class T>
bool Scalar(const ComponentReader& r, const Json& value, std::string_view what, const char* kind, T& out) {
    if (json::ReadValue(value, out)) return true;
    r.Warn("\"" + std::string(what) + "\" must be " + kind);
    return false;
}

template <class T>
bool Field(const ComponentReader& r, const Json& fields, std::string_view key, T& out) {
    const Json* v = json::Find(fields, key);
    return v && r.Convert(*v, key, out);
}

}  // namespace

void ComponentReader::Warn(std::string_view text) const { LogWarning(where_ + ": " + type_ + ": " + std::string(text)); }

bool ComponentReader::Convert(const Json& value, std::string_view what, bool& out) const {
    return Scalar(*this, value, what, "true or false", out);
}
bool ComponentReader::Convert(const Json& value, std::string_view what, int& out) const {
    return Scalar(*this, value, what, "a whole number", out);
}
bool ComponentReader::Convert(const Json& value, std::string_view what, float& out) const {
    return Scalar(*this, value, what, "a number", out);
}
bool ComponentReader::Convert(const Json& value, std::string_view what, std::string& out) const {
    return Scalar(*this, value, what, "text", out);
}
bool ComponentReader::Convert(const Json& value, std::string_view what, std::vector<std::string>& out) const {
    return Scalar(*this, value, what, "an array of texts", out);
}

bool ComponentReader::Convert(const Json& value, std::string_view what, glm::vec2& out) const {
    float f[2];
    if (Floats<2>(value, f)) {
        out = {f[0], f[1]};
        return true;
    }
    Warn("\"" + std::string(what) + "\" must be 2 numbers");
    return false;
}

bool ComponentReader::Convert(const Json& value, std::string_view what, glm::vec3& out) const {
    float f[3];
    if (Floats<3>(value, f)) {
        out = {f[0], f[1], f[2]};
        return true;
    }
    Warn("\"" + std::string(what) + "\" must be 3 numbers");
    return false;
}

bool ComponentReader::Convert(const Json& value, std::string_view what, glm::vec4& out) const {
    float f4[4];
    float f3[3];
    if (Floats<4>(value, f4)) {
        out = {f4[0], f4[1], f4[2], f4[3]};
        return true;
    }
    if (Floats<3>(value, f3)) {
        out = {f3[0], f3[1], f3[2], 1.0f};
        return true;
    }
    Warn("\"" + std::string(what) + "\" must be 3 or 4 numbers");
    return false;
}

bool ComponentReader::Convert(const Json& value, std::string_view what, glm::quat& out) const {
    float f4[4];
    float f3[3];
    if (Floats<4>(value, f4)) {
        glm::quat q(f4[3], f4[0], f4[1], f4[2]);
        float len = glm::length(q);
        if (len > 0 && std::isfinite(len)) {
            out = q / len;
            return true;
        }
    } else if (Floats<3>(value, f3)) {
        out = Transform::FromEuler({f3[0], f3[1], f3[2]});
        return true;
    }
    Warn("\"" + std::string(what) + "\" must be 3 Euler angles or a non-zero quaternion x, y, z, w");
    return false;
}

bool ComponentReader::Read(std::string_view key, bool& out) const { return Field(*this, fields_, key, out); }
bool ComponentReader::Read(std::string_view key, int& out) const { return Field(*this, fields_, key, out); }
bool ComponentReader::Read(std::string_view key, float& out) const { return Field(*this, fields_, key, out); }
bool ComponentReader::Read(std::string_view key, std::string& out) const { return Field(*this, fields_, key, out); }
bool ComponentReader::Read(std::string_view key, std::vector<std::string>& out) const {
    return Field(*this, fields_, key, out);
}
bool ComponentReader::Read(std::string_view key, glm::vec2& out) const { return Field(*this, fields_, key, out); }
bool ComponentReader::Read(std::string_view key, glm::vec3& out) const { return Field(*this, fields_, key, out); }
bool ComponentReader::Read(std::string_view key, glm::vec4& out) const { return Field(*this, fields_, key, out); }
bool ComponentReader::Read(std::string_view key, glm::quat& out) const { return Field(*this, fields_, key, out); }

void ComponentReader::ReadNode(std::string_view key, std::function<void(GameObject*)> apply) {
    std::string path;
    if (!Read(key, path)) return;
    pending_.push_back({std::move(path), type_ + "." + std::string(key), std::move(apply)});
}

}  // namespace engine
