// The level screens' answer to the bot's question "which rewarded ad is
// offered now": the failure dialog's revive button or the victory
// dialog's multiplier button, while it shows and takes taps.
//
//   engine::Service<GamePlay::IOfferedAdButton>::Install(std::make_shared<OfferedAdButton>());
#pragma once

#include "src/gameplay/level_start.h"

class MButton;

class OfferedAdButton final : public Orvel::Tessarine::GamePlay::IOfferedAdButton {
public:
    bool AdOffered() const override;
    bool OfferedAdPoint(glm::vec2& screen) const override;

private:
    // The usable ad button of the open result dialog, or null; opening:
    // the dialog's mask still takes the taps.
    static MButton* Offered(bool& opening);
};
