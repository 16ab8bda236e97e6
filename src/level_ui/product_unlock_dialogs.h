// The product-unlock screens: the progress component (on the victory
// dialog, "2/5", and in the progress dialog), the progress dialog
// "Prefabs/UI/ProductUnlock/ProductUnlockProgressDialog" shown after the
// win that unlocks products (its bar fills, the "open" clip plays) and the
// unlock dialog "Prefabs/UI/ProductUnlock/ProductUnlockDialog" that shows
// the new products as rotating models of the "UnlockItem3D" scene object;
// its receive button goes on to the victory dialog.
//
//   if (!ProductUnlockProgressDialog::TryShow()) OpenVictoryDialog();
#pragma once

#include <functional>
#include <memory>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/object.h"
#include "engine/scene3d/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/economy/economy_services.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

class ProductUnlockProgressCom : public engine::Component {
public:
    engine::Ref<engine::Text> numText;
    engine::Ref<engine::Image> progressImage;
    bool isVictoryPanel = false;
    bool _hasUnlock = false;
    std::function<void()> _endCall;
    engine::Tween _tweener;

    // The level just played unlocks products (and not everything is unlocked).
    static bool HaveUnlock();
    void SetProgress();

protected:
    void Start() override;
    void OnDestroy() override;
};

class ProductUnlockProgressDialog : public DialogShow {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/ProductUnlock/ProductUnlockProgressDialog";
    engine::Ref<ProductUnlockProgressCom> productUnlockProgressCom;
    engine::Ref<engine::SkeletonAnimation> SkeletonGraphic;

    // Opens the dialog on layer 3 when the level just won unlocks products.
    static bool TryShow();

protected:
    void Start() override;

private:
    void OnClipComplete(const std::string& clip);
};

// The camera's picture of the unlock scene: 720 x 1280 with 24 depth bits.
struct UnlockRenderTexture {
    int width = 0;
    int height = 0;
    int depth = 0;
};

class ProductUnlockDialog : public DialogShow {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/ProductUnlock/ProductUnlockDialog";
    static constexpr const char* BundleName = "res/prefabs/unlockitem3d";
    static constexpr const char* AssetName = "UnlockItem3D";
    static constexpr const char* RenderLayer = "ProductUnlock";
    static constexpr int _maxShow = 9;
    static constexpr float _smallButtonLocalY = -110;

    engine::Ref<engine::Transform> buttonTransform;
    engine::Ref<engine::Transform> _contentTransform;
    engine::Ref<engine::Camera> _unlockCamera;
    engine::Ref<engine::RawImage> unlockProductRawImage;
    std::shared_ptr<UnlockRenderTexture> _renderTexture;
    engine::Ref<engine::Transform> _positionTransform;

    void ClickReceive(MButton* button);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void ShowModels(int level);
    engine::Ref<engine::GameObject> _scene;
};

class ProductUnlockProgressDialogService : public IProductUnlockProgressDialog {
public:
    bool TryShow() override { return ProductUnlockProgressDialog::TryShow(); }
};

// The victory dialog's progress component (isVictoryPanel), under parent.
ProductUnlockProgressCom* BuildVictoryProductUnlockProgress(engine::GameObject* parent, glm::vec2 pos);
