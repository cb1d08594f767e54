/*
 * Turns attack orders into launches. AttackEvent collects and allocates records for its attackers,
 * then launches them directly or lets the player confirm them in a dialog. Building a
 * LaunchAttackEvent already offers the records to their attackers as pending attacks; handling it
 * makes them fire. Anti-radiation records that lack an emitter take a detour through
 * ARMAttackEvent, which picks emitters itself or asks the player, then builds a new
 * LaunchAttackEvent. Follow-up events pass through ScheduleNow, which queues them at the current
 * game time or, on a client, sends them off.
 */
#include "Event/AttackEvents.h"

#include <algorithm>
#include <optional>

#include "Arena/Arena.h"
#include "Arena/Components/Allocation.h"
#include "Arena/Components/CloseToAttack.h"
#include "Arena/Components/Weapon.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "MISSION/AIControl.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexWeapon.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/Sensor.h"

namespace {

// Takes over e: callers must not touch it afterwards, as it may have been sent, queued or, with no
// world to run in, deleted.
void ScheduleNow(GameEvent* e)
{
    // A client's launches are the server's to schedule.
    if (missions::GetBuild() == missions::Build::Client) return SendGameEvent(e);
    if (Arena* world = CurrentWorld()) {
        e->SetTime(world->GameTime());
        world->Events().Schedule(e, true);
    } else {
        delete e;
    }
}

bool IsRadar(const Sensor& s) { return s.GetSensorType() == 1; }
bool IsJammer(const Sensor& s) { return s.GetSensorType() == 7; }

}  // namespace

// Compares frequency bit masks: a radar is matched by its search frequencies, a jammer by its
// illuminate frequencies, and one shared bit is enough. A radar with mask 0x6 fits a seeker with
// 0x4 but not one with 0x8. An unknown unit, weapon or sensor, or an emitter that isn't active,
// gives false.
bool EmitterFitsWeapon(std::uint16_t targetUnitId, std::uint16_t sensorId, std::uint16_t weaponId, bool passiveSeekersOnly)
{
    Unit* t = FindUnit(targetUnitId);
    const AnnexWeapon* w = FindAnnexWeapon(weaponId);
    Sensor* e = t ? t->sensors.Find(sensorId) : nullptr;
    if (!w || !e || e->state != sensor::kActive || !(IsRadar(*e) || IsJammer(*e))) return false;
    for (const AnnexArcEntry& seeker : w->sensors) {
        const AnnexSensor* s = FindAnnexSensor(seeker.id);
        if (!s || (passiveSeekersOnly && s->sensorType != 6)) continue;
        if (IsRadar(*e) && (e->searchFrequency & s->searchFrequencies)) return true;
        if (IsJammer(*e) && (e->illuminateFrequency & s->searchFrequencies)) return true;
    }
    return false;
}

bool IsArmRecord(const AttackRec& a)
{
    if (!a.Live()) return false;
    const AnnexWeapon* w = FindAnnexWeapon(a.weaponId);
    return w && (w->weaponType == 2048 || w->legalTargets == 16);
}

// --- LaunchAttackEvent ------------------------------------------------------------------------------

LaunchAttackEvent::LaunchAttackEvent(std::vector<AttackRec> given)
{
    std::vector<AttackRec> arm;
    bool splitting = true;
    std::size_t i = 0;
    while (i < given.size()) {
        // A copy, since the insert below can reallocate given and would leave a reference
        // dangling.
        AttackRec a = given[i++];
        if (!a.Live()) continue;
        if (splitting && IsArmRecord(a)) {
            if (a.targetId != 0 && a.targetSensorId == 0) {
                arm.push_back(a);
                continue;
            }
            // An ARM record that has its emitter: the held ones go back and are taken as ordinary records.
            splitting = false;
            // With A held and B already having its emitter, i is 2 here, so A goes in at index 2
            // and is offered right after B. Splitting stays off from then on, which keeps a list
            // that ARMAttackEvent has partly filled from going back to it.
            given.insert(given.begin() + static_cast<std::ptrdiff_t>(i), arm.begin(), arm.end());
            arm.clear();
        }
        Unit* u = FindUnit(a.attackerId);
        if (!u || !u->AddPendingAttack(a)) continue;
        // The attacker may have cut the count to what the entry has free: keep what it accepted.
        if (const PendingAttack* p = u->pendingAttacks.Find(a.targetId); p && !p->attacks.empty()) a.quantity = p->attacks.back().quantity;
        records.push_back(a);
    }
    if (!arm.empty()) {
        // The first record whose attacker still exists decides for the whole batch; if no attacker
        // is found, emitters are chosen automatically.
        bool automatic = true;
        for (const AttackRec& a : arm)
            if (Unit* u = FindUnit(a.attackerId)) {
                automatic = IsAIControlled(*u);
                break;
            }
        ScheduleNow(new ARMAttackEvent(std::move(arm), automatic));
    }
}

// Works attacker by attacker. ProcessPendingAttacks may change the work list, and whatever it
// leaves there is kept for another try at the new time.
bool LaunchAttackEvent::HandleEvent()
{
    std::vector<AttackRec> keep;
    while (!records.empty()) {
        const std::uint16_t attacker = records.front().attackerId;
        std::vector<AttackRec> work;
        std::vector<AttackRec> rest;
        // The front record matches its own attacker, so each pass shrinks records and the loop
        // ends. For attackers 5, 7, 5 the first pass takes both records of 5 and the second takes
        // 7.
        for (AttackRec& a : records) (a.attackerId == attacker ? work : rest).push_back(a);
        records = std::move(rest);
        Unit* u = FindUnit(attacker);
        if (!u || u->IsRemoved()) continue;
        u->ProcessPendingAttacks(work);
        keep.insert(keep.end(), work.begin(), work.end());
    }
    if (keep.empty()) return false;
    Arena* world = CurrentWorld();
    const Session* s = CurrentSession();
    std::uint32_t step = 1;
    // Normally one second on. With no fast updates and more than one second left of the step, the
    // whole remainder is skipped: at time 1000 with 30 left, the event is due at 1030.
    if (s && s->fastUpdateCount == 0 && s->remainingStep_s > 1) step = static_cast<std::uint32_t>(s->remainingStep_s);
    SetTime((world ? world->GameTime() : 0) + step);
    records = std::move(keep);
    return true;
}

void LaunchAttackEvent::Read(ByteReader& r, const FormatVersion&)
{
    // Reads into locals first, so a short or bad record leaves the event as it was. The type byte
    // that Write puts first isn't read here and must already be consumed.
    std::vector<AttackRec> read;
    if (!ReadAttackRecList(r, read)) return;
    const std::uint32_t t = r.u32();
    if (!r.ok()) return;
    records = std::move(read);
    time = t;
}

void LaunchAttackEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    WriteAttackRecList(w, records);
    w.u32(time);
}

// --- ARMAttackEvent ---------------------------------------------------------------------------------

ARMAttackEvent::ARMAttackEvent(std::vector<AttackRec> r, bool automaticChoice) : records(std::move(r)), automatic(automaticChoice ? 1 : 0) {}

bool ARMAttackEvent::HandleEvent()
{
    if (!automatic) {
        OpenArmSelection(std::move(records));
        records.clear();
        return false;
    }
    // Spreads the records on one target over its emitters in turn: with two fitting emitters E1
    // and E2 and three records, the result is E1, E2, E1. The first record without an emitter
    // starts the round, and the inner loop serves the later records on that target too.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].targetSensorId != 0) continue;
        Unit* t = FindUnit(records[i].targetId);
        if (!t) continue;
        auto emitter = [](Sensor* s) { return s && (s->GetSensorType() == 1 || s->GetSensorType() == 7); };
        Sensor* cursor = t->sensors.First();
        while (cursor && !emitter(cursor)) cursor = IDListOf<Sensor>::Next(cursor);
        if (!cursor) continue;
        for (std::size_t j = i; j < records.size(); ++j) {
            AttackRec& a = records[j];
            if (a.targetId != records[i].targetId || !FindAnnexWeapon(a.weaponId)) continue;
            // From the cursor to the end, then once from the start.
            Sensor* found = nullptr;
            for (Sensor* s = cursor; s && !found; s = IDListOf<Sensor>::Next(s))
                if (EmitterFitsWeapon(t->GetId(), s->GetId(), a.weaponId, false)) found = s;
            for (Sensor* s = t->sensors.First(); s && s != cursor && !found; s = IDListOf<Sensor>::Next(s))
                if (EmitterFitsWeapon(t->GetId(), s->GetId(), a.weaponId, false)) found = s;
            if (!found) continue;
            a.targetSensorId = found->GetId();
            // The cursor moves on when its own emitter was taken. If the weapon had to use
            // another, the cursor stays, so its emitter is still next for a following record that
            // fits it.
            if (found == cursor) {
                Sensor* next = IDListOf<Sensor>::Next(cursor);
                while (next && !emitter(next)) next = IDListOf<Sensor>::Next(next);
                if (!next) {
                    next = t->sensors.First();
                    while (next && !emitter(next)) next = IDListOf<Sensor>::Next(next);
                }
                cursor = next;
            }
        }
    }
    // One assigned emitter is enough to launch the whole list, including records still at 0. With
    // none assigned the attack ends here.
    if (std::any_of(records.begin(), records.end(), [](const AttackRec& a) { return a.targetSensorId != 0; })) {
        ScheduleNow(new LaunchAttackEvent(std::move(records)));
        records.clear();
    }
    return false;
}

void ARMAttackEvent::Read(ByteReader& r, const FormatVersion&)
{
    std::vector<AttackRec> read;
    if (!ReadAttackRecList(r, read)) return;
    const std::uint8_t a = r.u8();
    if (!r.ok()) return;
    records = std::move(read);
    automatic = a;
}

void ARMAttackEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    WriteAttackRecList(w, records);
    w.u8(automatic);
}

// Asks EmitterFitsWeapon for passive seekers alone, so a weapon that the automatic choice could
// aim may have no choices here and be left out of the dialog.
std::vector<ArmItem> BuildArmItems(std::vector<AttackRec> records)
{
    std::vector<ArmItem> items;
    for (AttackRec& a : records) {
        Unit* t = FindUnit(a.targetId);
        const AnnexWeapon* w = FindAnnexWeapon(a.weaponId);
        if (!t || !w) continue;
        ArmItem item;
        item.record = a;
        item.text = w->name.substr(0, 32);
        for (Sensor* s = t->sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
            if (!EmitterFitsWeapon(t->GetId(), s->GetId(), a.weaponId, true)) continue;
            const AnnexSensor* rec = FindAnnexSensor(s->annexId);
            std::string name = rec ? rec->name : std::string();
            // Pads or cuts to ten characters so that the states line up. The state can be fixed
            // text because EmitterFitsWeapon lets through active sensors alone.
            name.resize(10, ' ');
            ArmChoice c;
            c.sensorId = s->GetId();
            c.text = (name + " -- Active").substr(0, 64);
            item.choices.push_back(c);
        }
        if (!item.choices.empty()) items.push_back(std::move(item));
    }
    return items;
}

bool AssignArmTargets(std::vector<ArmItem>& items)
{
    std::vector<AttackRec> chosen;
    for (ArmItem& i : items)
        if (i.record.targetSensorId != 0) chosen.push_back(i.record);
    items.clear();
    if (chosen.empty()) return false;
    ScheduleNow(new LaunchAttackEvent(std::move(chosen)));
    return true;
}

void OpenArmSelection(std::vector<AttackRec> records)
{
    auto items = std::make_shared<std::vector<ArmItem>>(BuildArmItems(std::move(records)));
    if (items->empty()) return;
    DialogList list;
    for (ArmItem& i : *items) {
        dialog_list_member d;
        d.text = i.text;
        d.id = i.record.weaponId;
        // Points at one item but shares ownership of the whole vector, so the vector lives as long
        // as the dialog's entries. It must not grow after this, or the items would move.
        d.data = std::shared_ptr<void>(items, &i);
        for (const ArmChoice& c : i.choices) {
            dialog_list_member e;
            e.text = c.text;
            e.id = c.sensorId;
            e.state = c.sensorId == i.record.targetSensorId ? 1 : 0;
            d.sub.push_back(e);
        }
        list.push_back(std::move(d));
    }
    auto spec = NewDialogSpec(0, [items](DialogSpec&) { AssignArmTargets(*items); });
    AddListDialData(*spec, std::move(list));
    OpenARMAttackDialog(std::move(spec));
}

// --- AttackEvent ------------------------------------------------------------------------------------

bool AttackEvent::HandleEvent()
{
    // Latitude alone tells whether the order has a point; the constructor's 0x7FFFFFFF means none.
    // When a point is set, the targets are ignored while collecting records.
    const bool point = pointLatitude != 0x7FFFFFFF;
    if (targets.empty() && !point) {
        ResetUIState();
        PostGameMessage("No Enemy Units or Contacts were selected");
        return false;
    }
    if (attackers.empty()) {
        ResetUIState();
        PostGameMessage("No Attacking Units were selected");
        return false;
    }
    std::vector<AttackRec> records;
    Network* lastNet = nullptr;
    bool onlyWeapons = true;
    for (std::uint16_t id : attackers) {
        Unit* u = FindUnit(id);
        if (!u) continue;
        // Attackers that no longer exist don't count. If none exist the flag stays true, and the
        // order ends in the retargeting branch with nothing done.
        onlyWeapons = onlyWeapons && u->TypeLetter() == 'W';
        Network* net = FindNetwork(u->networkId);
        if (!net) continue;
        // The last attacker with a network decides later whether this is the player's order and
        // where the dialog looks up contact names.
        lastNet = net;
        if (!point) {
            for (std::uint16_t t : targets) {
                // Looked up in the attacker's own network, so a target it doesn't know is skipped
                // for this attacker but not for the others.
                Contact* c = net->FindContact(t);
                if (!c) continue;
                AttackTarget at;
                at.contactId = t;
                at.targetType = c->category;
                u->CollectMountAttacks(at, records);
            }
        } else {
            RangeBearing rb;
            NavMath::RangeAndBearing(u->location, LatLonPoint(pointLatitude, pointLongitude), rb);
            AttackTarget at;
            at.targetType = 3;
            at.range = static_cast<std::int32_t>(rb.range);
            at.bearing = static_cast<std::int32_t>(rb.bearing);
            u->CollectMountAttacks(at, records);
        }
    }
    // Weapons already flying are only given new targets: each takes the first listed contact it can
    // engage, else the point, in attacker order.
    if (onlyWeapons) {
        const LatLonPoint at(pointLatitude, pointLongitude);
        const bool client = missions::GetBuild() == missions::Build::Client;
        // A working copy that shrinks as contacts are taken: with 4 and 9 listed, once a weapon
        // takes 4 the next can choose from 9 alone.
        std::vector<std::uint16_t> left = targets;
        for (std::uint16_t id : attackers) {
            auto* w = dynamic_cast<Weapon*>(FindUnit(id));
            if (!w) continue;
            bool done = false;
            if (!client) {
                done = w->Retarget(left, at);
            } else if (const std::optional<std::uint16_t> choice = w->RetargetChoice(left, at)) {
                // The server retargets the weapon; here the choice only leaves the list, as it would.
                if (*choice != 0) left.erase(std::find(left.begin(), left.end(), *choice));
                SendWeaponRetarget(id, *choice, at);
                done = true;
            }
            if (!done && IsPlayerUnit(*w)) PostGameMessage(w->name + " was not able to retarget");
        }
        if (!client) targets = std::move(left);
        return false;
    }
    const Arena* world = CurrentWorld();
    const bool interactive = lastNet && world && lastNet->GetId() == world->CurrentNetworkId();
    std::vector<VirtualMount> pools;
    const bool ok = AllocateWeaponsToTargets(records, pools, !interactive, false);
    // Nothing usable for the player: attackers out of reach may be offered to close first.
    if (interactive && !ok && OfferCloseToAttack(records)) {
        ResetUIState();
        return false;
    }
    // A failed allocation ends a non-player order silently. For the player the dialog opens even
    // then, unless closing in was offered above.
    if (!interactive) {
        if (ok) ScheduleNow(new LaunchAttackEvent(std::move(records)));
        return false;
    }
    // The player's order: the allocation goes to the Attack Dialog.
    auto shared = std::make_shared<std::pair<std::vector<AttackRec>, std::vector<VirtualMount>>>(std::move(records), std::move(pools));
    // Links the records to the pools inside shared, which the dialog keeps alive. There is no
    // break, so if several pools match the last one wins; with no match the pool stays null.
    for (AttackRec& a : shared->first) {
        a.pool = nullptr;
        for (VirtualMount& v : shared->second)
            if (v.Matches(a)) a.pool = &v;
    }
    auto spec = NewDialogSpec(0, [shared](DialogSpec&) {
        std::vector<AttackRec> live;
        for (const AttackRec& a : shared->first)
            if (a.Live()) live.push_back(a);
        if (!live.empty()) ScheduleNow(new LaunchAttackEvent(std::move(live)));
    });
    DialogList who, what, poolItems, recordItems;
    const auto item = [](std::string text, std::uint32_t id, std::shared_ptr<void> data = nullptr) {
        dialog_list_member m;
        m.text = std::move(text);
        m.id = id;
        m.data = std::move(data);
        return m;
    };
    for (std::uint16_t id : attackers)
        if (Unit* u = FindUnit(id)) who.push_back(item(u->GetName(), id));
    if (targets.empty()) what.push_back(item("ACTIVATION POINT", 0));
    for (std::uint16_t t : targets)
        if (Contact* c = lastNet ? lastNet->FindContact(t) : nullptr)
            what.push_back(item(c->name.Get() + " " + std::to_string(c->contactNumber.Get()), t));
    // These entries point into shared and keep it alive, so neither vector may be resized from
    // here on.
    for (VirtualMount& v : shared->second) poolItems.push_back(item("", v.weaponId, std::shared_ptr<void>(shared, &v)));
    for (AttackRec& a : shared->first) recordItems.push_back(item(a.Label(), a.weaponId, std::shared_ptr<void>(shared, &a)));
    AddListDialData(*spec, std::move(who));
    AddListDialData(*spec, std::move(what));
    AddListDialData(*spec, std::move(poolItems));
    AddListDialData(*spec, std::move(recordItems));
    OpenAttackDialog("Attack Dialog", std::move(spec));
    ResetUIState();
    return false;
}

void AttackEvent::Read(ByteReader& r, const FormatVersion&)
{
    // Everything goes into locals and is assigned at the end, so a broken stream leaves the order
    // untouched.
    const std::uint32_t t = r.u32();
    auto ids = [&r](std::vector<std::uint16_t>& out) {
        const std::uint16_t n = r.u16();
        if (!r.CheckCount(n, 2, "attack order ids")) return false;
        std::vector<std::uint16_t> v(n);
        for (std::uint16_t& id : v) id = r.u16();
        out = std::move(v);
        return r.ok();
    };
    std::vector<std::uint16_t> a, g;
    if (!ids(a) || !ids(g)) return;
    const std::uint16_t s = r.u16();
    const std::int32_t lat = r.i32();
    const std::int32_t lon = r.i32();
    if (!r.ok()) return;
    time = t;
    attackers = std::move(a);
    targets = std::move(g);
    side = s;
    pointLatitude = lat;
    pointLongitude = lon;
}

void AttackEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    if (!w.count16(attackers.size(), "attackers")) return;
    for (std::uint16_t id : attackers) w.u16(id);
    if (!w.count16(targets.size(), "targets")) return;
    for (std::uint16_t id : targets) w.u16(id);
    w.u16(side);
    w.i32(pointLatitude);
    w.i32(pointLongitude);
}
