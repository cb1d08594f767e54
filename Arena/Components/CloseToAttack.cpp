#include "Arena/Components/CloseToAttack.h"

#include <utility>

namespace {
CloseToAttackOffer& Installed()
{
    static CloseToAttackOffer offer;
    return offer;
}
}  // namespace

bool OfferCloseToAttack(const std::vector<AttackRec>& records)
{
    const CloseToAttackOffer& offer = Installed();
    return offer ? offer(records) : false;
}

void SetCloseToAttackOffer(CloseToAttackOffer offer) { Installed() = std::move(offer); }
