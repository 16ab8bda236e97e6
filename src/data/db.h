// DB: the 22 persisted player records every subsystem reads and writes.
// Init creates them in their fixed order on the registry (Servlet()), and
// that order is the order of every all-records operation:
//
//   DB::Init();
//   DB::Servlet().LoadLocalData();            // device copies into memory
//   DB::User->MaxPassedLevel(DB::User->MaxPassedLevel() + 1);   // stored at once
//
// A second Init without Clear fails at the first record (logged) and keeps
// the records there are. Clear empties the registry (the game reload does
// that before the start-up creates the records again); the fields keep
// their records, alive and readable, until the next Init replaces them, so
// nothing in between meets a null record. The registry is the data manager
// (DataCenter::DataManager::I()).
#pragma once

#include <memory>

#include "src/data/assemble_db.h"
#include "src/data/bag.h"
#include "src/data/data_manager.h"
#include "src/data/records_account.h"
#include "src/data/records_activity.h"
#include "src/data/records_economy.h"
#include "src/data/records_progress.h"

class DB {
public:
    DB() = delete;

    static DataCenter::Team* Team;
    static DataCenter::AdRewardBox* AdRewardBox;
    static DataCenter::Track* Track;
    static DataCenter::StarActivity* StarActivity;
    static DataCenter::StarRankingActivity* StarRankingActivity;
    static DataCenter::User* User;
    static DataCenter::ConsecutiveFailuresGift* ConsecutiveFailuresGift;
    static DataCenter::Account* Account;
    static DataCenter::Achieve* Achieve;
    static DataCenter::Bag* Bag;
    static DataCenter::Tmp* Tmp;
    static DataCenter::TreasureChain* TreasureChain;
    static DataCenter::Other* Other;
    static DataCenter::Chest* Chest;
    static DataCenter::StoreMultipleActivity* StoreMultipleActivity;
    static DataCenter::VictoriesActivity* VictoriesActivity;
    static DataCenter::AdsData* AdsData;
    static DataCenter::BattlePass* BattlePass;
    static DataCenter::GiftStalls* GiftStalls;
    static DataCenter::Settings* Settings;
    static DataCenter::Booster* Booster;
    static DataCenter::GoldBlock* GoldBlock;

    // Creates the records with their defaults; false when a name was taken.
    static bool Init();
    // Empties the registry; the records stay in the fields until Init.
    static void Clear();

    // The registry the records are created on: the data manager.
    static DataCenter::DataManager& Servlet();
};
