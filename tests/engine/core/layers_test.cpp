// Named layers: the project's own names survive the reset to defaults,
// names set for one run do not.
#include <gtest/gtest.h>

#include "engine/core/kernel.h"
#include "engine/core/layers.h"

namespace {

using engine::Layers;

TEST(Layers, ProjectLayersStayNamedAcrossTheResetAndRunLayersDoNot) {
    EXPECT_EQ(Layers::DefineDefault(9, "Props"), 9);
    EXPECT_EQ(Layers::DefineDefault(32, "Nowhere"), -1);
    Layers::Define(10, "Scratch");
    EXPECT_EQ(Layers::NameToLayer("Props"), 9);
    EXPECT_EQ(Layers::GetMask({"Props", "Scratch"}), (1u << 9) | (1u << 10));
    engine::ResetEngine();
    EXPECT_EQ(Layers::NameToLayer("Props"), 9);
    EXPECT_EQ(Layers::NameToLayer("Scratch"), -1);
    EXPECT_EQ(Layers::NameToLayer("Nowhere"), -1);
    EXPECT_EQ(Layers::LayerToName(5), "UI");
    Layers::DefineDefault(9, "");  // leaves the engine tests as they found them
    Layers::ResetToDefaults();
}

}  // namespace
