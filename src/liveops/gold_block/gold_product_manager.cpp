/*
 * Runs the gold block on two sets of state: the stored record in DB::GoldBlock, which outlives a
 * level, and the counters and product map of the level being played. InitData has to run first,
 * since the tables, the random quotas and the event subscriptions come from it.
 * SetGoldProductExist then plans a level and clears its counters, CanCreateGoldProduct spends that
 * plan, and AddGoldProduct puts products under watch. Collect events raise _collectCount, a win
 * adds it to the record, and CreditBankedBlocks later spends it on boxes. A missing record or
 * schedule row reads as a closed activity.
 */
#include "engine/prefs/pref_store.h"
#include "engine/core/service.h"
#include "src/liveops/gold_block/gold_product_manager.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/random.h"
#include "engine/core/template.h"
#include "engine/scene3d/material.h"
#include "engine/scene3d/mesh.h"
#include "engine/text/number.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/activity_schedule.h"
#include "src/config/config_manager.h"
#include "src/core/logger.h"
#include "src/core/util_text.h"
#include "src/data/db.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/product.h"
#include "src/gameplay/views/product_view.h"

using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;
using Orvel::Tessarine::GamePlay::Collector;
using Orvel::Tessarine::GamePlay::Game;
using Orvel::Tessarine::GamePlay::GameLog;
using Orvel::Tessarine::GamePlay::ProductExtra;
using Orvel::Tessarine::GamePlay::ProductView;

namespace {

// Instance() is called inside the lambda, so registering during static initialisation does not by
// itself touch the manager.
const auto registered = ConfigManager::RegisterDataInit(1400, "GoldProductManager.InitData",
                                                        [] { GoldProductManager::Instance().InitData(); });

int MaxPassedLevel() { return DB::User ? DB::User->MaxPassedLevel() : 0; }

}  // namespace

// Rebuilds what comes from the tables, so a second run leaves no old quotas behind. The quota text
// is a list of count and chance pairs: "2:0.25|4:0.1" gives {2, 0.25} and {4, 0.1}. A piece that
// does not split into two parts, or has a number that does not parse, is skipped and the rest
// still load.
void GoldProductManager::InitData() {
    ConfigManager& configs = ConfigManager::Instance();
    _goldBlockActivityLevelConfig = configs.GetConfig<GoldBlockActivityLevelConfig>();
    _goldBlockConst = configs.GetConfig<GoldBlockConst>();
    auto schedule = configs.GetConfig<ActivityInfoConfig>();
    _goldBlockInfo = schedule ? schedule->GetRowData(1) : nullptr;

    _products.clear();
    _randomInfos.clear();
    // The pieces below are string_views into this text, so it has to be a named local that
    // outlives the loop.
    const std::string groups = _goldBlockConst ? _goldBlockConst->GoldProductRandomGroup : std::string();
    for (std::string_view piece : util_detail::Split(groups, '|')) {
        std::vector<std::string_view> parts = util_detail::Split(piece, ':');
        if (parts.size() != 2) continue;
        int32_t count = 0;
        float chance = 0;
        // Table text is invariant: a device with a decimal comma reads "0.5" the same.
        if (!engine::text::TryParseInt(parts[0], count)) continue;
        if (!engine::text::TryParseFloat(parts[1], chance)) continue;
        _randomInfos.push_back({count, chance});
    }

    // Dropping the old subscriptions first keeps a reload from handling each event twice, which
    // would wear hit points and bank a win double.
    _subscriber.Dispose();
    _subscriber.Subscribe<Collector::ProductCollectedEvent>(
        [this](Collector::ProductCollectedEvent* e) { OnProductCollected(e); });
    _subscriber.Subscribe<Game::GameEndResultEvent>([this](Game::GameEndResultEvent* e) { OnGameEnd(e); });
}

// ---- the activity ----------------------------------------------------------------

bool GoldProductManager::CheckGoldBlockActivityIsOpening() {
    if (!_goldBlockInfo || !DB::GoldBlock) return false;
    const ActivityInfo& row = *_goldBlockInfo;
    ActivitySchedule::Inputs in{ActivitySchedule::ParseStart(row.StartTime), row.ContinuedTime, row.CoolTime,
                                row.UnlockLevel, row.Toggle == 1};
    const ActivitySchedule::Result r = ActivitySchedule::Evaluate(in, MaxPassedLevel(), ActivitySchedule::User::GoldBlock);
    if (!r.running) return false;
    // A query can therefore clear progress and banked blocks. The reset comes after the running
    // test, so a closed activity leaves the old record as it was.
    if (ActivitySchedule::StartsNewIssue(r, DB::GoldBlock->LastTimeOpenIssues(), ActivitySchedule::User::GoldBlock))
        StartNewIssues();
    return true;
}

// The open check comes first because a true result means _goldBlockInfo is set and can be
// dereferenced. It may also start a new issue on the way, before the time is read.
float GoldProductManager::GetRemainingTime() {
    if (!CheckGoldBlockActivityIsOpening()) return 0;
    const ActivityInfo& row = *_goldBlockInfo;
    ActivitySchedule::Inputs in{ActivitySchedule::ParseStart(row.StartTime), row.ContinuedTime, row.CoolTime,
                                row.UnlockLevel, row.Toggle == 1};
    return ActivitySchedule::Evaluate(in, MaxPassedLevel(), ActivitySchedule::User::GoldBlock).remaining;
}

Orvel::Time::DateTime GoldProductManager::GetGoldBlockStartTime() const {
    return ActivitySchedule::ParseStart(_goldBlockInfo ? _goldBlockInfo->StartTime : std::string());
}

int GoldProductManager::LastTimeIssues() const { return DB::GoldBlock ? DB::GoldBlock->LastTimeOpenIssues() : 0; }
int GoldProductManager::ContinuedTime() const { return _goldBlockInfo ? _goldBlockInfo->ContinuedTime : 0; }
int GoldProductManager::CoolDownTimeTime() const { return _goldBlockInfo ? _goldBlockInfo->CoolTime : 0; }

void GoldProductManager::StartNewIssues() {
    if (!DB::GoldBlock || !_goldBlockInfo) return;
    const ActivityInfo& row = *_goldBlockInfo;
    // Unlock level 0 and a fixed true stand in place of the row's own values, so the row's unlock
    // level and toggle play no part in finding the issue number.
    ActivitySchedule::Inputs in{ActivitySchedule::ParseStart(row.StartTime), row.ContinuedTime, row.CoolTime, 0, true};
    const ActivitySchedule::Result r = ActivitySchedule::Evaluate(in, MaxPassedLevel(), ActivitySchedule::User::GoldBlock);
    DataCenter::GoldBlock& record = *DB::GoldBlock;
    // The open check passes this stored number to StartsNewIssue, so it has to be written along
    // with the reset. Blocks banked in the old issue but not yet credited are dropped with the
    // rest.
    record.LastTimeOpenIssues(r.issue);
    record.GoldBlockLeveIsRandom(false);
    record.GoldBlockActivityLevel(1);
    record.GoldBlockCountInActivity(0);
    record.GoldBlockCount(0);
}

bool GoldProductManager::IsFirstOpenActivity() {
    if (!DB::GoldBlock || DB::GoldBlock->IsAutoEjectedDialog()) return false;
    // Asking uses up the one true answer. StartNewIssues leaves this flag alone, so a new issue
    // does not bring it back.
    DB::GoldBlock->IsAutoEjectedDialog(true);
    return true;
}

int GoldProductManager::GoldBlockCount() const { return DB::GoldBlock ? DB::GoldBlock->GoldBlockCount() : 0; }

int GoldProductManager::GoldBlockCountInActivity() const {
    return DB::GoldBlock ? DB::GoldBlock->GoldBlockCountInActivity() : 0;
}

std::shared_ptr<const GoldBlockActivityLevel> GoldProductManager::GetGoldBlockActivityInfoByLevel() const {
    if (!_goldBlockActivityLevelConfig || !DB::GoldBlock) return nullptr;
    return _goldBlockActivityLevelConfig->GetRowData(DB::GoldBlock->GoldBlockActivityLevel());
}

// Takes count blocks out of the bank whichever branch runs, but adds them to the progress only
// when level is the current one. A move to another level starts at zero progress, so the caller
// passes just the blocks that filled the old box.
void GoldProductManager::SetActiityInfo(int level, int count) {
    if (!DB::GoldBlock) return;
    DataCenter::GoldBlock& record = *DB::GoldBlock;
    const int current = record.GoldBlockActivityLevel();
    const int rows = _goldBlockActivityLevelConfig ? static_cast<int>(_goldBlockActivityLevelConfig->GetRowCount()) : 0;
    const int maxFixed = _goldBlockConst ? _goldBlockConst->MaxFixedLevel : 0;
    // Once set, the flag holds until StartNewIssues clears it, and moves draw a level instead of
    // using the one asked for. It is set before the branches below, so with MaxFixedLevel 10 the
    // move from 10 to 11 is already a draw.
    if (level != current && maxFixed < level && !record.GoldBlockLeveIsRandom()) record.GoldBlockLeveIsRandom(true);
    if (level == current) {
        record.GoldBlockCountInActivity(record.GoldBlockCountInActivity() + count);
    } else if (record.GoldBlockLeveIsRandom()) {
        // Levels 1..rows-1 are drawn; with none but the current one left the
        // draw could never end, so the ladder goes back to its first box.
        int drawn = 1;
        // With 3 rows the draw gives 1 or 2, and at least one of them differs from the current
        // level. With 2 rows only 1 can come up, which ends the loop only if the current level is
        // not 1.
        const bool otherLevel = rows - 1 >= 2 || (rows - 1 == 1 && current != 1);
        if (!otherLevel) {
            Logs::Common()->Warning("Gold block: {0} box rows leave no other level to draw; back to level 1", rows);
        } else {
            do {
                drawn = engine::Random::Range(1, rows);
            } while (drawn == current);
        }
        record.GoldBlockActivityLevel(drawn);
        record.GoldBlockCountInActivity(0);
    } else {
        // A fixed ladder that runs past the table starts over: with 8 rows, a move to 9 lands on
        // level 1.
        record.GoldBlockActivityLevel(level > rows ? 1 : level);
        record.GoldBlockCountInActivity(0);
    }
    record.GoldBlockCount(record.GoldBlockCount() - count);
}

void GoldProductManager::AddGoldBlock() {
    if (DB::GoldBlock) DB::GoldBlock->GoldBlockCount(DB::GoldBlock->GoldBlockCount() + _collectCount);
}

// Fills at most one box per call, so a large bank takes several calls. With a box of 50, progress
// 20 and 40 banked, 30 blocks fill the box, the level moves on and 10 stay banked. With only 10
// banked, the progress goes to 30 and the bank to 0.
GoldProductManager::CreditStep GoldProductManager::CreditBankedBlocks() {
    CreditStep step;
    step.row = GetGoldBlockActivityInfoByLevel();
    if (!step.row) return step;
    const GoldBlockActivityLevel& row = *step.row;
    // The credit and the box's goods reach the disk in one commit.
    engine::PrefStore::Batch batch(engine::Service<engine::PrefStore>::Get());
    // All three numbers are read before SetActiityInfo changes the record, because the step
    // reports progress on the scale of the old row.
    const int pending = GoldBlockCount();
    const int needed = row.GoldBlockCount;
    const int progress = GoldBlockCountInActivity();
    step.from = progress;
    if (pending < needed - progress) {
        SetActiityInfo(row.Id, pending);
        step.to = progress + pending;
        return step;
    }
    step.completed = true;
    step.to = needed;
    for (const auto& [id, count] : row.Reward) step.rewards.insert_or_assign(id, count);
    // Only the blocks the box still lacked are paid. step.row holds on to the filled row, so row
    // stays valid after the level has moved.
    SetActiityInfo(row.Id + 1, needed - progress);
    RewardManager::GetRewardByDictionary(step.rewards, RewardSign, RewardType::None, "", REWARD_PLACE::None);
    return step;
}

// ---- golden products in a level --------------------------------------------------------

void GoldProductManager::SetGoldProductExist(const std::vector<std::shared_ptr<const ::LevelData>>& levelData,
                                             bool isLevelOpen, const std::vector<bool>& isOpens) {
    _levelData = levelData;
    _isLevelOpen = isLevelOpen;
    _isStageOpens = isOpens;
    _stageGoldProductInfo.clear();
    _allGoldBlockCount = 0;
    for (size_t i = 0; i < _levelData.size(); ++i) {
        GoldProductCreateInfo info;
        if (i < isOpens.size() && isOpens[i] && isLevelOpen && _levelData[i]) info = GetGoldProductInfo(*_levelData[i]);
        // A closed or missing stage still gets an entry with quota 0, so positions here match the
        // stageIndex that CanCreateGoldProduct receives.
        _stageGoldProductInfo.push_back(info);
        // Quotas count groups and the total counts single products, three to a group: quotas of 2,
        // 0 and 1 make 9.
        _allGoldBlockCount += info.GoldProductCount * 3;
    }
    _checkTimes = 0;
    _alreadyCreateCount = 0;
    _collectCount = 0;
    _meanwhileAcount = 0;
    // The keys are raw pointers to the previous level's products, so they have to go before the
    // new level adds its own.
    _products.clear();
}

// A quota in the level row wins over the random pairs. Without one, each call draws afresh, which
// is why SetGoldProductExist asks once per stage and keeps the answer. With no pairs either, the
// empty result means no golden groups.
GoldProductManager::GoldProductCreateInfo GoldProductManager::GetGoldProductInfo(const ::LevelData& levelData) const {
    if (levelData.GoldProductGroupCount > 0) return {levelData.GoldProductGroupCount, levelData.GoldProductGrowthChance};
    if (_randomInfos.empty()) return {};
    return _randomInfos[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(_randomInfos.size())))];
}

// Decides on one group and records the decision, so it should be asked once for each group made. A
// refusal by one of the tests before the draw leaves the counters alone; only a draw that fails
// raises the chance of the next one.
bool GoldProductManager::CanCreateGoldProduct(int productSurplus, bool controlCount, int stageIndex) {
    if (stageIndex < 0 || static_cast<size_t>(stageIndex) >= _isStageOpens.size()) return false;
    if (!CheckGoldBlockActivityIsOpening()) return false;
    if (!_isLevelOpen || !_isStageOpens[static_cast<size_t>(stageIndex)]) return false;
    // A stage the plan has no entry for (the builder passes fewer rows than flags) gets none.
    if (static_cast<size_t>(stageIndex) >= _stageGoldProductInfo.size()) return false;
    const GoldProductCreateInfo& info = _stageGoldProductInfo[static_cast<size_t>(stageIndex)];
    if (_alreadyCreateCount >= info.GoldProductCount) return false;
    const int initMax = _goldBlockConst ? _goldBlockConst->InitMeanwhileMaxCount : 0;
    // The cap applies only when controlCount is set. Without GoldBlockConst it is 0, so those
    // requests are refused.
    if (controlCount && _meanwhileAcount >= initMax) return false;
    const std::shared_ptr<const ::LevelData>& row = _levelData[static_cast<size_t>(stageIndex)];
    const int groups = row ? row->GoldProductGroupCount : 0;
    // A surplus of 0 divides to ±infinity (or NaN for 0/0, which never creates).
    const float first = static_cast<float>(groups - _alreadyCreateCount) / static_cast<float>(productSurplus);
    // The first part is the share of groups still owed, and the second grows with each miss. With
    // 2 groups owed, a surplus of 10 and a growth of 0.05, the first draw has a chance of 0.2;
    // after a miss, at surplus 9, it is about 0.27. When the groups owed equal the surplus, the
    // chance reaches 1 and the group is certain.
    _chance = first + static_cast<float>(_checkTimes) * info.GrowthChance;
    ++_checkTimes;
    const bool create = _chance >= 1.0f || engine::Random::Value() <= _chance;
    if (!create) return false;
    // A success restarts the growth, so the next group begins again from its plain share.
    _checkTimes = 0;
    ++_alreadyCreateCount;
    if (controlCount) ++_meanwhileAcount;
    return true;
}

bool GoldProductManager::CanPopGoldProduct(bool isInit) {
    if (!CheckGoldBlockActivityIsOpening()) return false;
    const int initMax = _goldBlockConst ? _goldBlockConst->InitMeanwhileMaxCount : 0;
    // The limit here is three times the one for groups: with InitMeanwhileMaxCount 2, pops during
    // init stop once the counter is at 6. Later pops are not held back but still raise the
    // counter.
    if (isInit && _meanwhileAcount >= initMax * 3) return false;
    ++_meanwhileAcount;
    return true;
}

void GoldProductManager::AddGoldProduct(Product* product) {
    // Adding a product again changes nothing, so one that is already worn keeps its lower hit
    // points.
    if (!product || _products.find(product) != _products.end()) return;
    _products.insert({product, GoldProductHitPoint()});
}

int GoldProductManager::GetProductHitPoint(const Product* product) const {
    // The map is keyed by non-const pointers, so the cast serves the lookup alone and nothing is
    // written through it. An unknown product reads as 0.
    auto it = _products.find(const_cast<Product*>(product));
    return it == _products.end() ? 0 : it->second;
}

void GoldProductManager::RemoveGoldProduct(Product* product) {
    if (!product) return;
    // The mark on the product and its map entry go together; clearing only one would leave the
    // product looking golden without hit points, or the reverse.
    product->SetProductExtra(ProductExtra::None);
    _products.erase(product);
}

int GoldProductManager::GoldProductHitPoint() const { return _goldBlockConst ? _goldBlockConst->GoldProductHitPoint : 0; }

// Settles the collected product first and wears the others after it. Since the collected one has
// left the map by then, it cannot be worn by its own collect.
void GoldProductManager::OnProductCollected(Collector::ProductCollectedEvent* e) {
    Product* collected = e->Product();
    auto it = _products.find(collected);
    if (it != _products.end() && it->second > 0) {
        ++_collectCount;
        glm::vec3 position(0);
        if (ProductView::HasProductView(collected)) {
            std::shared_ptr<ProductView> view = ProductView::GetProductView(collected);
            view->SetGoldInfo(0);
            if (engine::GameObject* go = view->SceneObject()) position = go->transform().position();
        }
        // Sent while the product is still in the map, so a listener can still read its hit points.
        // Without a view the position is the origin.
        EventDispatcher::DispatchEvent(this, Witness<Game::GoldProductCollectedEvent>::_, position);
        RemoveGoldProduct(collected);
    }
    _dataCache.clear();
    // The return sits below the counting, so a golden product taken by the hint still counts as a
    // block.
    if (e->UseHint()) return;
    // The products are copied out first because the next loop can erase entries from _products,
    // which must not happen while it is being iterated.
    for (const auto& [product, hitPoint] : _products)
        if (product->Front() && product->Shelf()) _dataCache.push_back(product);
    for (Product* product : _dataCache) {
        auto p = _products.find(product);
        if (p == _products.end() || p->second <= 0) continue;
        // A product starting at 3 hit points has 2 and then 1 left after two plain collects at the
        // front. The third makes it an ordinary product, and collecting it later counts nothing.
        const int left = p->second - 1;
        if (left <= 0)
            RemoveGoldProduct(product);
        else
            p.value() = left;
        if (ProductView::HasProductView(product)) ProductView::GetProductView(product)->SetGoldInfo(std::max(left, 0));
    }
}

void GoldProductManager::OnGameEnd(Game::GameEndResultEvent* e) {
    // After a loss the count is not banked, and the next SetGoldProductExist clears it.
    // AddGoldBlock does not reset the count, so it has to run once per won level.
    if (e->Won()) AddGoldBlock();
}

// ---- the look ------------------------------------------------------------------------

std::shared_ptr<engine::Material> GoldProductManager::GetGoldMaterial() {
    // Only a loaded material is kept, so after a failed load the next call tries again.
    if (_goldMaterial) return _goldMaterial;
    auto* bundles = Orvel::AssetBundles::AssetBundleManager::Instance();
    auto asset = bundles ? bundles->LoadAsset<engine::bundle::AssetType::Template>(BundleName, "GoldMaterial")
                         : std::nullopt;
    if (!asset || !asset->tmpl) return nullptr;
    // The material is authored on a renderer of its own tree; the copy made
    // to read it goes at once.
    engine::GameObject* holder = engine::Instantiate(asset->tmpl);
    if (!holder) return nullptr;
    // The shared_ptr taken here keeps the material alive once the holder is destroyed.
    if (auto* renderer = holder->GetComponentInChildren<engine::MeshRenderer>(true)) _goldMaterial = renderer->sharedMaterial();
    engine::DestroyImmediate(holder);
    return _goldMaterial;
}

std::string GoldProductManager::GetGoldMaterialTexture(int hitPoint) {
    auto cached = _goldMaterialTextures.find(hitPoint);
    if (cached != _goldMaterialTextures.end()) return cached->second;
    auto* bundles = Orvel::AssetBundles::AssetBundleManager::Instance();
    const std::string name = "GoldMask" + std::to_string(hitPoint);
    auto sprite = bundles ? bundles->LoadAsset<engine::bundle::AssetType::Sprite>(BundleName, name) : std::nullopt;
    if (!sprite) return {};
    // Only names that were found are remembered; a missing sprite is asked for again on the next
    // call.
    _goldMaterialTextures.insert({hitPoint, sprite->name});
    return sprite->name;
}

// Reuses the effect returned last, or makes a new one when the pool has none left. Returns null
// when the template cannot be loaded, so both callers test the result.
engine::GameObject* GoldProductManager::PopPooled(std::vector<engine::Ref<engine::GameObject>>& pool,
                                                  engine::Template& tmpl, const char* name) {
    while (!pool.empty()) {
        engine::Ref<engine::GameObject> last = pool.back();
        pool.pop_back();
        // A pooled object may have been destroyed in the meantime. Its reference then gives null,
        // and the loop drops it and tries the next.
        if (engine::GameObject* go = last.get()) return go;
    }
    if (!tmpl) {
        auto* bundles = Orvel::AssetBundles::AssetBundleManager::Instance();
        auto asset = bundles ? bundles->LoadAsset<engine::bundle::AssetType::Template>(BundleName, name) : std::nullopt;
        if (!asset || !asset->tmpl) return nullptr;
        // tmpl refers to the caller's member, so each effect loads its template once and later
        // calls only instantiate.
        tmpl = asset->tmpl;
    }
    return engine::Instantiate(tmpl);
}

engine::GameObject* GoldProductManager::PopGoldBreakEff(const glm::vec3& position) {
    engine::GameObject* effect = PopPooled(_goldBreakEffObjects, _goldBreakEff, "GoldBreak_Eff");
    if (!effect) return nullptr;
    // The effect is handed out switched off, also when newly made, so the caller has to activate
    // it once it is ready to play.
    effect->SetActive(false);
    // The offset moves the effect one unit along y and z: a position of (2, 0, 5) becomes (2, 1,
    // 6).
    effect->transform().SetPosition(position + glm::vec3(0, 1, 1));
    return effect;
}

void GoldProductManager::BackGoldBreakEff(engine::GameObject* effObj) {
    if (!effObj) return;
    effObj->SetActive(false);
    // There is no test for duplicates, so an effect must be given back once per pop; otherwise two
    // callers could get the same object.
    _goldBreakEffObjects.emplace_back(effObj);
}

engine::GameObject* GoldProductManager::PopGoldLightEffect(engine::Transform* parentTransform) {
    engine::GameObject* effect = PopPooled(_goldLightEffObjects, _goldLightEff, "GoldLight_Eff");
    if (!effect) return nullptr;
    effect->SetActive(true);
    if (parentTransform) effect->SetParent(parentTransform->gameObject(), false);
    // A reused effect may carry an old transform, so position, rotation and scale are reset after
    // the parent is set. The quaternion takes w first, so this one is no rotation.
    effect->transform().SetLocalPosition(glm::vec3(0));
    effect->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
    effect->transform().SetLocalScale(glm::vec3(1));
    return effect;
}

void GoldProductManager::BackGoldLightEffect(engine::GameObject* effObj) {
    if (!effObj) return;
    effObj->SetActive(false);
    // Detached so that the waiting effect no longer hangs under its last parent and does not
    // follow what happens to it.
    effObj->SetParent(nullptr, true);
    _goldLightEffObjects.emplace_back(effObj);
}
