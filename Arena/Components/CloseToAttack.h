#pragma once
// The offer to close on targets that are out of reach, made when the player's attack order finds
// weapons that could be used from nearer. The offer asks the player a staff question; a yes makes an
// intercept mission of the player's selection against the offer's targets.
#include <cstdint>
#include <functional>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "common/IDListOf.h"
#include "common/IDRecList.h"
#include "common/TreeListBase.h"

/// One open offer, between its question and the answer.
class CloseToAttack : public TreeList<CloseToAttack> {
public:
    IDRecList attackers;
    IDRecList targets;
};

/// The open offers (empty at start; cleared when the session's world goes).
IDListOf<CloseToAttack>& CloseToAttackOffers();
void ClearCloseToAttackOffers();
/// Locked lookup; null for an offer that is not open.
CloseToAttack* FindCloseToAttack(std::uint16_t id);

/// Offers the player to close to attack with the records' attackers; true when a question was asked
/// (the attack order then ends without a dialog). Only records out of range alone qualify, and only
/// where closing could help (no facility, no ship against aircraft or weapons, no torpedoes).
bool OfferCloseToAttack(const std::vector<AttackRec>& records);
/// The question's answer: the offer leaves; a yes orders an intercept of the player's selection
/// against the offer's targets (the client asks its server). A missing offer is skipped.
void CloseToAttackAnswer(std::int32_t id, bool yes);

using CloseToAttackOffer = std::function<bool(const std::vector<AttackRec>& records)>;
/// Installs another offer in place of the one above (an empty one restores it).
void SetCloseToAttackOffer(CloseToAttackOffer offer);
