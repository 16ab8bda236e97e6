// What the level entry asks of energy, and the get-energy box it opens
// when there is too little. The energy module installs the real manager
// and registers the box template; until then every player has energy and
// spending takes nothing.
//
//   if (engine::Service<IEnergyManager>::Get().HasEnergy()) ...
//   auto* box = SceneMgr::AddNode<EnergyBox>(EnergyBox::TemplatePath, 3);
//   if (box) box->CallBack = [] { GameManager::Instance()->CreateLevel(); };
#pragma once

#include <functional>

#include "engine/core/service.h"
#include "src/ui/layer_manager.h"

class IEnergyManager {
public:
    virtual ~IEnergyManager() = default;
    // Enough energy to enter a level.
    virtual bool HasEnergy() const { return true; }
    // Spends one level's energy.
    virtual void ConsumeEnergy() {}
};

// The get-energy box on the pop-up layer.
class EnergyBox : public Orvel::UI::Layer::LayerContent {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/GeneralPopBox/GetEnergyBox";
    // Run by the box after the player gained energy in it and it closed;
    // closing it without energy runs nothing.
    std::function<void()> CallBack;
};
