// Item analytics: every tagged change of the bag becomes a gain or use
// event ("Coins_Get", "Coins_Use", "Get_Energy", "Item_Get", "Item_Use") and
// refreshes the item's user property ("Money", "Hint", ...). LogEventItem is
// declared with the bag's event (src/data/track_update_item_event.h); its
// reporting half is defined here.
//
//   LogEventItem::Init();                                  // once, at start-up
//   DB::Bag->Modify(PropID::Money, 50, "Shop", true, "");  // -> "Coins_Get"
//   LogEventItem::Get_Energy(2, "Chest");
#pragma once

#include "src/data/track_update_item_event.h"
