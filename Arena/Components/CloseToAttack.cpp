/*
 * Turns attack records that fail on range into a yes/no question to the player, and a yes into an
 * intercept order. Qualifying records are gathered into one offer, which waits in a shared list
 * under its own id while the question is open. The answer comes back with that id alone, takes the
 * offer out of the list and combines its targets with the current selection. A client build sends
 * the order as bytes; other builds create the intercept on the current side.
 */
#include "Arena/Components/CloseToAttack.h"

#include <memory>
#include <string>
#include <utility>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/OperationsManager.h"
#include "MPLR/GameEventSender.h"
#include "common/ByteWriter.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "gameui/Game2UI.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"

namespace {
constexpr std::uint32_t kQuestionText = 0x7B00B0;
// The mask holds the bits that count: 0x8FFF drops 0x1000, 0x2000 and 0x4000. So status 0x3400
// masks to 0x0400 and qualifies, while 0x0C00, also too close, does not.
constexpr std::uint16_t kOutOfRangeAlone = AttackStatus::kOutOfRange, kIgnoredBits = 0x8FFF;

CloseToAttackOffer& Installed()
{
    static CloseToAttackOffer offer;
    return offer;
}

/// Whether closing in could bring the attacker's weapons to bear on the target at all.
bool Qualifies(const AttackRec& a)
{
    Unit* attacker = FindUnit(a.attackerId);
    Unit* target = FindUnit(a.targetId);
    if (!attacker || !target) return false;
    if ((a.status & kIgnoredBits) != kOutOfRangeAlone) return false;
    if (ContactFacts().Category(*target) & 0x800) return false;
    // An 'F' attacker never qualifies, 'S' and 'U' are refused against 'P' and 'W', and other
    // attackers only against 'W'.
    const char from = attacker->TypeLetter(), at = target->TypeLetter();
    if (from == 'F') return false;
    if (from == 'S' || from == 'U') return at != 'P' && at != 'W';
    return at != 'W';
}

// One attacker can appear in several records, one per mount or weapon, so repeated ids are dropped
// here.
void AddOnce(IDRecList& list, std::uint16_t id)
{
    if (!list.Find(id)) list.Insert(std::make_unique<IDRec>(id));
}

std::vector<std::uint16_t> Ids(const IDRecList& list)
{
    std::vector<std::uint16_t> ids;
    for (IDRec* e = list.First(); e; e = IDRecList::Next(e)) ids.push_back(e->GetId());
    return ids;
}

void WriteIds(ByteWriter& w, const std::vector<std::uint16_t>& ids)
{
    w.u16(static_cast<std::uint16_t>(ids.size()));
    for (const std::uint16_t id : ids) w.u16(id);
}

bool MakeOffer(const std::vector<AttackRec>& records)
{
    IDListOf<CloseToAttack>& offers = CloseToAttackOffers();
    CloseToAttack* offer = nullptr;
    for (const AttackRec& a : records) {
        if (!Qualifies(a)) continue;
        // The offer is made at the first qualifying record, so a list without one leaves nothing
        // behind and asks nothing.
        if (!offer) {
            auto made = std::make_unique<CloseToAttack>();
            made->SetId(offers.NextFreeId());
            offer = offers.Insert(std::move(made));
            if (!offer) return false;
        }
        AddOnce(offer->attackers, a.attackerId);
        AddOnce(offer->targets, a.targetId);
    }
    if (!offer) return false;
    std::string text = ResourceLoader::Load(kQuestionText);
    if (text.empty()) text = "Some weapons are out of range. Close to attack?";
    // The id is copied before asking because the answer handler frees the offer; afterwards it is
    // looked up again, not reached through the old pointer.
    const std::uint16_t id = offer->GetId();
    // No window for the question (an automatic run, no screen): it closed unanswered.
    if (!AskStaffQuestion(text, id, CloseToAttackAnswer)) {
        if (CloseToAttack* left = FindCloseToAttack(id)) offers.Erase(left);
        return false;
    }
    return true;
}
}  // namespace

IDListOf<CloseToAttack>& CloseToAttackOffers()
{
    static IDListOf<CloseToAttack> offers;
    return offers;
}

void ClearCloseToAttackOffers() { CloseToAttackOffers().RemoveAll(); }

CloseToAttack* FindCloseToAttack(std::uint16_t id) { return CloseToAttackOffers().Find(id); }

bool OfferCloseToAttack(const std::vector<AttackRec>& records)
{
    // An installed handler replaces the question entirely; an empty one falls back to MakeOffer.
    const CloseToAttackOffer& offer = Installed();
    return offer ? offer(records) : MakeOffer(records);
}

void CloseToAttackAnswer(std::int32_t id, bool yes)
{
    // Without this check the cast would wrap, and 0x10001 would find offer 1.
    if (id <= 0 || id > 0xFFFF) return;
    CloseToAttack* found = FindCloseToAttack(static_cast<std::uint16_t>(id));
    if (!found) return;
    // Ownership passes from the list to the local pointer, so every return below frees the offer
    // and a second answer with the same id finds nothing.
    CloseToAttackOffers().Remove(found);
    const std::unique_ptr<CloseToAttack> offer(found);
    if (!yes) return;
    PostGameMessage("Ordering intercept.");
    // Units gone since the order leave the selection. The map's attack pick empties the selection before
    // the order runs: then the offer's attackers are the units the player sent.
    std::vector<std::uint16_t> selection;
    for (const std::uint16_t unitId : SelectedUnitIds())
        if (FindUnit(unitId)) selection.push_back(unitId);
    if (selection.empty())
        for (const std::uint16_t unitId : Ids(offer->attackers))
            if (FindUnit(unitId)) selection.push_back(unitId);
    // Must precede the order, since CreateInterceptForSelection is given only the targets.
    SetSelectedUnitIds(selection);
    if (selection.empty()) return;
    Arena* world = CurrentWorld();
    const std::uint16_t sideId = world ? world->Sides().CurrentSide() : 0;
    const std::vector<std::uint16_t> targets = Ids(offer->targets);
    if (missions::GetBuild() == missions::Build::Client) {
        ByteWriter w;
        // Attackers go first, then targets, each with a u16 count: two attackers and one target
        // take 10 bytes.
        WriteIds(w, selection);
        WriteIds(w, targets);
        SendIntercept(sideId, w.Data());
        return;
    }
    MarkContactsSeen(targets);
    if (Side* side = sideId ? FindSide(sideId) : nullptr) side->operations.CreateInterceptForSelection(targets);
}

void SetCloseToAttackOffer(CloseToAttackOffer offer) { Installed() = std::move(offer); }
