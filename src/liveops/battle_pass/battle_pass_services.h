// The battle pass's faces toward the modules below it (the level end, the
// energy, the purchase flow, the home page), installed by src/app:
//
//   BattlePass::InstallServices();
#pragma once

namespace BattlePass {

void InstallServices();

}  // namespace BattlePass
