// The treasure chain's face toward the shop's grant hook, installed by
// src/app:
//
//   TreasureChainServices::InstallServices();
#pragma once

namespace TreasureChainServices {

void InstallServices();

}  // namespace TreasureChainServices
