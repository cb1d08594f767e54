#pragma once
// The offer to close on targets that are out of reach, made when the player's attack order finds
// weapons that could be used from nearer. Until the side's operations manager can plan intercepts,
// no offer is made and the order goes on to the Attack Dialog.
#include <functional>
#include <vector>

#include "Arena/Components/Attacks.h"

/// Offers the player to close to attack with the records' attackers; true when a question was asked
/// (the attack order then ends without a dialog).
bool OfferCloseToAttack(const std::vector<AttackRec>& records);

using CloseToAttackOffer = std::function<bool(const std::vector<AttackRec>& records)>;
/// Installs the offer (an empty one restores the default, which makes none).
void SetCloseToAttackOffer(CloseToAttackOffer offer);
