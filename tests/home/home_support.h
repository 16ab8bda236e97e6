// The home screen in the harness: the records, the root canvas with layers
// 0 and 3, the home scene opened on layer 0, frames counted, and the tab
// events heard in order ("Change" / "End:<tag>").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/home/scene_main.h"
#include "src/home/scene_main_bottom.h"
#include "src/home/scene_main_content.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace hometest {

inline constexpr double kDt = 1.0 / 64.0;

class Home : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DB::Init());
        screens = std::make_unique<shelftest::Screens>(world);
        screens->layers()->CreateLayer(0);
        DispatcherMgr::On("Change_Module_Event", [this] { events.push_back("Change"); });
        DispatcherMgr::On("Change_Module_End_Event", [this](int tag) { events.push_back("End:" + std::to_string(tag)); });
    }

    SceneMain* OpenHome() { return screens->Open<SceneMain>(SceneMain::Path, 0); }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(1, kDt);
    }
    // Frames until the home page is there, at most a second.
    SceneMainContent* UntilPage() {
        for (int i = 0; i < 64 && !Page(); ++i) Step();
        return Page();
    }
    SceneMainBottom* Bar() const { return SceneMainBottom::instance().get(); }
    SceneMainContent* Page() const {
        engine::GameObject* page = Bar() ? Bar()->tfLayer.get() : nullptr;
        return page ? page->GetComponent<SceneMainContent>() : nullptr;
    }

    shelftest::World world;
    std::unique_ptr<shelftest::Screens> screens;
    std::vector<std::string> events;
};

}  // namespace hometest
