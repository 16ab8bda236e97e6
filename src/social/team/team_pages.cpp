#include "src/social/team/team_pages.h"

void TeamNoTeamPage::Show(bool /*isWait*/) {
    if (TeamMaskCtl::I) TeamMaskCtl::I->Hide(true);
}
