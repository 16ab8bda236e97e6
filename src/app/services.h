// The one place that installs the game's process-wide services into the
// slots of the modules below them. The host program calls it before the
// first frame; tests call it to run with the real wiring. Installing twice
// replaces the services with fresh ones.
#pragma once

#include <string>

namespace App {

void InstallServices();

// The store, the purchase flow and the desktop sandbox store; part of
// InstallServices, alone for tests that want only the shop.
void InstallShop();

// The gold block (golden products, its bar and box) and the treasure chain;
// part of InstallServices.
void InstallGoldBlockAndTreasureChain();

// A bundle the package cannot give, told where the player looks: in the
// window a message box, headless a line on stderr (the bundle manager has
// logged it). The installed bundle-fault report calls it.
void TellBundleFault(const std::string& bundleName, const std::string& message, bool window);

}  // namespace App
