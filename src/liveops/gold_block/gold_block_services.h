// The gold block's faces toward the modules below it (the level model and
// its views, the HUD, the level analytics), installed by src/app:
//
//   GoldBlock::InstallServices();
#pragma once

namespace GoldBlock {

void InstallServices();

}  // namespace GoldBlock
