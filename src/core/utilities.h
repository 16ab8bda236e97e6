// The game's utility families in one include: configuration-text parsers,
// list and map helpers, random and math helpers, Bézier points,
// intersections, value builders, timers and timestamps, files, scene-object
// helpers and the storable dictionaries. Include a single util_*.h where
// only one family is needed.
#pragma once

#include "src/core/util_dictionary.h"
#include "src/core/util_file.h"
#include "src/core/util_helper.h"
#include "src/core/util_list.h"
#include "src/core/util_math.h"
#include "src/core/util_scene.h"
#include "src/core/util_text.h"
