// DataBase: a scene component that carries one number and one text that a
// template sets; nothing in the game reads them and they are not stored.
#pragma once

#include <string>

#include "engine/core/component.h"

class DataBase : public engine::Component {
public:
    int nParam = 0;
    std::string sParam;
};
