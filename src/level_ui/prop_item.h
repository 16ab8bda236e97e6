// PropItem: an icon-and-count cell for one prop or one reward entry
// ("id:count"), used by the consecutive-failure offers and by reward lists.
// Its fields are set by the template that carries it.
//
//   item->SetInfo(10, 3);              // icon of prop 10, "X3"
//   item->SetInfo("21:3", false);      // "3h": hours of unlimited energy
//   item->SetFailPropInfo(10, 3, true); // "3" with the add badge
//   PropItem* cell = PropItem::Build(row, "Item0", {0, 0});   // the cell as lists place it
//
// SetPropIcon gives any image the icon of a prop ("Sprites/Icon/prop{id}").
#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

// The icon resource of a prop id; the image keeps the path as its sprite
// name when no such sprite is packed (it then draws in its colour).
void SetPropIcon(engine::Image* image, int id);
std::string PropIconPath(int id);

class PropItem : public engine::Component {
public:
    // A 160 x 190 cell under parent at pos: icon, count below it, an add
    // badge at the upper right and a check mark (both hidden).
    static PropItem* Build(engine::GameObject* parent, const std::string& name, glm::vec2 pos);

    engine::Ref<engine::Image> _icon;
    engine::Ref<engine::Text> _count;
    engine::Ref<engine::Image> _add;       // may be absent
    engine::Ref<engine::GameObject> _hook;  // check mark

    // info is "id:count". An id that is not a number shows id 0 and logs;
    // a count that is missing or not a number leaves the count text.
    void SetInfo(const std::string& info, bool showAdd);
    void SetInfo(int id, int count);
    void SetInfo(int id, int count, bool isGet);
    void SetFailPropInfo(int id, int count, bool showAdd);
    int GetPropId() const { return _propId; }

private:
    void SetIcon(int id);
    int _propId = 0;
};
