// Node trees: object trees described as data (models, effects) instead of
// code. A bundle asset holds one as JSON; it becomes a Template, so
// Instantiate builds it like any code-built template, with lifecycle hooks
// held back until the whole tree (references included) is in place.
//
//   std::string error;
//   auto tree = engine::ReadNodeTree(text, "Bottle", error);  // null + error if malformed
//   engine::Template t = engine::NodeTreeTemplate(tree);      // once per asset
//   engine::GameObject* copy = engine::Instantiate(t, parent);
//
// A node is an object with any of:
//   "name"           text ("GameObject"); the root takes the template's name
//   "active"         bool (true)
//   "layer"          a layer name or a number 0..31 (0)
//   "transform"      {"position": [x,y,z], "rotation": [x,y,z] Euler degrees
//                     or [x,y,z,w], "scale": [x,y,z]}
//   "rectTransform"  in place of "transform", for UI: also "anchorMin",
//                    "anchorMax", "pivot", "anchoredPosition", "sizeDelta"
//   "components"     [{"type": "MeshFilter", ...fields}], in the order added
//   "children"       [node, ...]
//
// Component types that may appear in data register a reader by type name
// where they are defined; the reader adds the component and reads its
// fields. A field may name another node of the same tree by its path from
// the tree's root ("" is the root itself); it is resolved once every node
// exists:
//   static engine::ComponentRegistration reg("ShelfView", [](engine::ComponentReader& r) {
//       auto* view = r.node().AddComponent<ShelfView>();
//       r.Read("capacity", view->capacity);
//       r.ReadNode("firstSlot", [view](engine::GameObject* slot) { view->firstSlot = slot; });
//   });
// An unknown type is logged as a warning naming it and skipped; the rest of
// the tree still builds. The engine's own readers: Transform, RectTransform,
// MeshFilter, MeshRenderer, BoxCollider, Camera, Animator, AudioSource.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/template.h"
#include "engine/json/json.h"

namespace engine {

class GameObject;

struct TreeNode {
    std::string name = "GameObject";
    bool active = true;
    // A layer name (resolved when the template is made) or a number.
    std::string layerName;
    int layer = 0;
    bool rectTransform = false;
    json::OrderedJson transform = json::OrderedJson::object();
    // Each an object with a text "type".
    std::vector<json::OrderedJson> components;
    std::vector<TreeNode> children;
};

struct NodeTree {
    std::string name;
    TreeNode root;
};

// Checks the structure only (component types and layer names are looked up
// by NodeTreeTemplate, so a tool without the game's readers can check
// trees). Null, with a reason in error, for malformed text.
std::shared_ptr<const NodeTree> ReadNodeTree(std::string_view text, std::string name, std::string& error);

// Looks up the readers and layer names once, logging the unknown ones.
Template::Builder NodeTreeBuilder(std::shared_ptr<const NodeTree> tree);
// A template named after the tree.
Template NodeTreeTemplate(std::shared_ptr<const NodeTree> tree);

class ComponentReader;

class ComponentRegistry {
public:
    using Reader = std::function<void(ComponentReader&)>;
    // Replaces an earlier reader of that type.
    static void Register(std::string type, Reader reader);
    // Null for a type nothing registered.
    static const Reader* Find(std::string_view type);
};

class ComponentRegistration {
public:
    ComponentRegistration(std::string type, ComponentRegistry::Reader reader);
};

// What a reader gets: the node to add its component to, the component's
// JSON, typed reads of its fields and references to other nodes.
//
// Read returns whether the field was read. A missing field leaves out as it
// was, quietly; a field of the wrong kind leaves it too and logs a warning
// naming the tree, node, type and field.
class ComponentReader {
public:
    GameObject& node() const { return node_; }
    const json::OrderedJson& fields() const { return fields_; }
    const std::string& type() const { return type_; }

    bool Read(std::string_view key, bool& out) const;
    bool Read(std::string_view key, int& out) const;
    bool Read(std::string_view key, float& out) const;
    bool Read(std::string_view key, std::string& out) const;
    bool Read(std::string_view key, std::vector<std::string>& out) const;
    bool Read(std::string_view key, glm::vec2& out) const;
    bool Read(std::string_view key, glm::vec3& out) const;
    // Four numbers, or three with the fourth 1 (colours).
    bool Read(std::string_view key, glm::vec4& out) const;
    // Three Euler angles in degrees, or a quaternion as x, y, z, w.
    bool Read(std::string_view key, glm::quat& out) const;

    // The same conversions for values inside a field (an array element, a
    // member of a nested object); what names the value in a warning.
    bool Convert(const json::OrderedJson& value, std::string_view what, bool& out) const;
    bool Convert(const json::OrderedJson& value, std::string_view what, int& out) const;
    bool Convert(const json::OrderedJson& value, std::string_view what, float& out) const;
    bool Convert(const json::OrderedJson& value, std::string_view what, std::string& out) const;
    bool Convert(const json::OrderedJson& value, std::string_view what, std::vector<std::string>& out) const;
    bool Convert(const json::OrderedJson& value, std::string_view what, glm::vec2& out) const;
    bool Convert(const json::OrderedJson& value, std::string_view what, glm::vec3& out) const;
    bool Convert(const json::OrderedJson& value, std::string_view what, glm::vec4& out) const;
    bool Convert(const json::OrderedJson& value, std::string_view what, glm::quat& out) const;

    // The field holds a node path; apply runs when the whole tree is built,
    // before any lifecycle hook, with the node or, when no node has that
    // path, with null (logged). A missing field calls nothing.
    void ReadNode(std::string_view key, std::function<void(GameObject*)> apply);

    // A warning prefixed with the tree, node and type.
    void Warn(std::string_view text) const;

private:
    friend struct NodeTreeBuild;
    struct Pending {
        std::string path;
        std::string field;
        std::function<void(GameObject*)> apply;
    };
    ComponentReader(GameObject& node, const json::OrderedJson& fields, std::string type, std::string where,
                    std::vector<Pending>& pending)
        : node_(node), fields_(fields), type_(std::move(type)), where_(std::move(where)), pending_(pending) {}

    GameObject& node_;
    const json::OrderedJson& fields_;
    std::string type_;
    std::string where_;  // "Node tree Bottle: node Bottle/Cap"
    std::vector<Pending>& pending_;
};

}  // namespace engine
