// The node-tree readers of the engine's own components, handed to the
// component registry when it first starts (so they are there even when
// nothing references this file's symbols from outside the engine library).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/bundle/node_tree.h"

namespace engine::detail {

std::vector<std::pair<std::string, ComponentRegistry::Reader>> EngineComponentReaders();

}  // namespace engine::detail
