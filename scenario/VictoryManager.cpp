/*
 * Keeps one side's victory state: the condition tree, the lists of unit losses, weapon losses,
 * violations and friendly fire, and the clock that decides when a victory is announced. Check
 * evaluates the tree; once it has stayed met long enough, Announce asks the player and
 * VictoryAnswer carries out the reply. The tree and lists are numbered members of one change
 * tracker, and the replay and client records both follow its bitmap. Full records are written by
 * Write and read by Read, which also accepts the older layout. Reader and writer must therefore
 * keep the same member order.
 */
#include "scenario/VictoryManager.h"

#include "scenario/VictoryConditions.h"
#include "common/ClientDelta.h"
#include "scenario/VictoryThings.h"

#include <sstream>
#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Event/EventTypes.h"
#include "Event/GameEvent.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryHooks.h"

namespace {
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;
constexpr std::uint32_t kUnknownFirer = 8061282;

victory::Build g_build = victory::Build::Game;
void (*g_continueWithoutSide)() = nullptr;

bool AutoRun() { return Program().autoRunMode || GetSessionSettings().autoRun; }

Arena* World()
{
    Session* s = CurrentSession();
    return s ? s->arena.get() : nullptr;
}

Unit* FindUnit(std::uint16_t id)
{
    Arena* world = World();
    return world ? world->Units().Find(id) : nullptr;
}

void AnswerThunk(std::int32_t userValue, bool continuePlaying)
{
    VictoryAnswer(static_cast<std::uint32_t>(userValue), continuePlaying);
}
}  // namespace

namespace victory {
void SetBuild(Build b) { g_build = b; }
Build GetBuild() { return g_build; }
}  // namespace victory

VictoryManager::VictoryManager(std::uint16_t sideId) : m_sideId(sideId)
{
    // The lists exist from construction on and are never replaced, only refilled, so the loops
    // below use List(m) without a null test.
    for (auto& list : m_lists) list = std::make_unique<ThingManager>();
}

namespace {
constexpr std::uint32_t kNoConditionsText = 0x7B0300, kNoneText = 0x7B0301;
}  // namespace

bool VictoryManager::IsMet() const { return m_root && m_root->IsMet(); }

VictoryManager::~VictoryManager()
{
    // The tree and the lists point to m_tracker as their parent. The links are cut before the
    // members are destroyed, so no change marked during teardown can reach a tracker that is
    // already gone.
    if (m_root) m_root->AttachTracker(nullptr, 0, 0);
    for (std::uint32_t m = kUnitLosses; m < kMembers; ++m) List(m)->Tracker().SetParent(nullptr, 0, 0);
}

ThingManager* VictoryManager::List(std::uint32_t member)
{
    // A list sits one place below its member number, and Read indexes its temporary array the same
    // way. A number outside the list range, the root's included, gives null.
    return member >= kUnitLosses && member < kMembers ? m_lists[member - 1].get() : nullptr;
}

void VictoryManager::SetRoot(std::unique_ptr<VictoryCondition> root)
{
    // The old tree is detached before the assignment deletes it. The new one is attached only when
    // tracking is on, and the root is marked changed even if it is null, so that clients learn
    // that the tree is gone.
    if (m_root) m_root->AttachTracker(nullptr, 0, 0);
    m_root = std::move(root);
    if (m_root && m_mask) m_root->AttachTracker(&m_tracker, m_mask, kRoot);
    if (m_mask) m_tracker.MarkChanged(m_mask, kRoot);
}

// ---- the check ----

void VictoryManager::Check(Unit* unit)
{
    // Client states arrive through ReadClientChanges and are not evaluated here; only the hold
    // time runs locally.
    if (victory::GetBuild() == victory::Build::Client) {
        if (!unit) CheckTiming();
        return;
    }
    if (m_root) m_root->Evaluate(unit, m_sideId);
    if (unit) {
        // Only this side's own units at 100 percent or more enter the losses: a unit at 60 is
        // shown to the tree but leaves no entry. The entry holds class, letter and count but no
        // unit id, so a death must be reported here once.
        if (unit->sideId == m_sideId && unit->GetDamagePercent() >= 100) RecordLoss(*unit);
        return;
    }
    CheckTiming();
}

void VictoryManager::CheckTiming()
{
    // A victory time of 0 means the clock is not running. Any check that finds the conditions
    // unmet stops it, so the hold must be unbroken.
    if (!IsMet()) {
        m_victoryTime = 0;
        return;
    }
    Arena* world = World();
    const std::uint32_t now = world ? world->GameTime() : 0;
    if (m_victoryTime == 0) {
        m_victoryTime = now;
        return;
    }
    // The hold must be exceeded, not just reached: a clock started at 1000 announces at the first
    // check later than 1000 + kHoldSeconds.
    if (m_victoryTime + victory::kHoldSeconds >= now) return;
    Announce();
    // Restarts the hold for a side that is still met; m_announced, set by VictoryAnswer, is what
    // ends the announcements for good.
    m_victoryTime = 0;
}

void VictoryManager::Announce()
{
    // Only the player's current side is asked, and neither on a server, in an automatic run, nor
    // after the player chose to go on.
    if (victory::GetBuild() == victory::Build::Server || AutoRun() || m_announced) return;
    Arena* world = World();
    if (!world || world->Sides().CurrentSide() != m_sideId) return;
    const std::string text = victory::Text(8061284) + victory::Text(8061285) + "\n";
    PlayVictorySound();
    // The side id travels with the question and comes back as userValue, which is how
    // VictoryAnswer finds this manager again.
    AskStaffQuestion(text, m_sideId, &AnswerThunk);
}

void SetContinueWithoutSide(void (*goOn)()) { g_continueWithoutSide = goOn; }

void VictoryAnswer(std::uint32_t userValue, bool continuePlaying)
{
    if (!continuePlaying) {
        ShowScenarioResults(0);
        return;
    }
    // Zero comes from the question about lost units, which concerns no manager, so the clock and
    // the periodic check stay as they are.
    if (userValue == 0) {
        if (g_continueWithoutSide) g_continueWithoutSide();
        OpenSideWindow();
        return;
    }
    VictoryManager* m = GetVictoryManager(static_cast<std::uint16_t>(userValue));
    if (!m) {
        ReportNonfatalError(victory::Text(8061286));
        return;
    }
    // Both are needed: the clock starts afresh, and the flag keeps later checks from asking about
    // this victory again.
    m->SetVictoryTime(0);
    m->SetAnnounced(true);
    // The periodic check is the world's, not the side's: it stops for every side.
    if (Arena* world = World()) {
        if (GameEvent* timer = world->Events().FindNext(nullptr, Code(EventType::VictoryTimer))) {
            world->Events().Remove(timer, true);
            delete timer;
        }
    }
}

// ---- what happened ----

void VictoryManager::AddLoss(std::uint16_t classId, char letter, std::uint32_t count)
{
    // The letter alone picks the list: W goes to the weapon losses, any other letter to the unit
    // losses. A bulk loss makes one entry with its count, not one per unit.
    auto loss = std::make_unique<DeadThing>(classId, letter, count);
    (letter == 'W' ? WeaponLosses() : UnitLosses()).Add(std::move(loss));
}

void VictoryManager::RecordLoss(Unit& unit) { AddLoss(unit.databaseId, unit.TypeLetter(), 1); }

void VictoryManager::RecordViolation(Unit* victim, std::uint16_t side, std::uint8_t flag, std::uint16_t weaponClassId,
                                     std::uint16_t firerId)
{
    // The side is tested first, so a caller that found no victim and passes 0 for its side gets
    // the side error and not the victim one.
    if (side == 0) {
        ReportNonfatalError(victory::Text(8061278));
        return;
    }
    if (!victim) {
        ReportNonfatalError(victory::Text(8061279));
        return;
    }
    // Reported, but not a reason to stop: the violation counts without a known firer and is listed
    // under the placeholder name below.
    if (firerId == 0) ReportNonfatalError(victory::Text(8061281));
    Unit* firer = FindUnit(firerId);
    const std::string firerName = firer ? victory::Short(firer->name) : std::string("Unknown Violating Unit");
    Violations().Add(std::make_unique<ViolatedThing>(side, firerName, victory::Short(victim->name), flag, weaponClassId));
}

void VictoryManager::RecordWeaponViolation(Unit* weapon, Unit* victim, std::uint16_t side, std::uint8_t flag,
                                           std::uint16_t firerId)
{
    if (!weapon) {
        ReportNonfatalError(victory::Text(8061283));
        return;
    }
    RecordViolation(victim, side, flag, weapon->databaseId, firerId);
}

void VictoryManager::RecordFriendlyFire(Unit* victim, std::uint16_t firerId, std::uint16_t side)
{
    if (side == 0) {
        ReportNonfatalError(victory::Text(8061278));
        return;
    }
    if (!victim) {
        ReportNonfatalError(victory::Text(8061280));
        return;
    }
    // Here an unknown firer ends the call. A nonzero id whose unit is no longer in the world is
    // still recorded, under a substitute text.
    if (firerId == 0) {
        ReportNonfatalError(victory::Text(8061281));
        return;
    }
    Unit* firer = FindUnit(firerId);
    const std::string firerName = firer ? victory::Short(firer->name) : victory::Text(kUnknownFirer);
    FriendlyFire().Add(std::make_unique<FriendlyFireVictim>(side, firerName, victory::Short(victim->name)));
}

// ---- reports ----

void VictoryManager::WriteReport(std::ostream& out, bool showResultWindow)
{
    // Brings the state up to date before it is reported. This is the full periodic check, so
    // writing a report can also start the hold clock or bring up the announcement.
    Check(nullptr);
    const bool met = IsMet();
    if (showResultWindow) ShowPauseWindow(met);
    out << victory::Text(8061243);
    Arena* world = World();
    Side* side = world ? world->Sides().Find(m_sideId) : nullptr;
    // The heading is already in the stream at this point, so a side without a name leaves a report
    // of that one text.
    if (!side || side->name.empty()) {
        ReportNonfatalError(victory::Text(8061244));
        return;
    }
    out << side->name << ":\n\n";
    // A side without conditions has none to meet or miss: it is told so, not that it failed.
    if (!m_root) out << victory::Stripped(kNoConditionsText);
    else if (met) out << victory::Stripped(8061245) << "\n" << victory::Stripped(8061246);
    else out << victory::Stripped(8061247);
    const std::uint32_t v = Violations().Count(), ff = FriendlyFire().Count();
    auto texts = [&out](std::initializer_list<std::uint32_t> ids) {
        for (std::uint32_t id : ids) out << victory::Text(id);
    };
    // Three cases: no violations, all of them flagged, or at least one not flagged. Friendly fire
    // adds its own closing texts in each. With two violations of which one is flagged, victory met
    // and one friendly hit, the ids are 8061251, 8061260, 8061262 to 8061264, then 8061265 and
    // 8061266.
    if (v == 0) {
        texts({8061248});
        if (ff > 0) texts({8061249, 8061250});
    } else if (Violations().AllFlagged()) {
        texts({8061251});
        if (met) {
            texts({8061252, 8061253});
            if (ff > 0) texts({8061254, 8061255});
        } else {
            texts({8061256, 8061257});
            if (ff > 0) texts({8061258, 8061259});
        }
    } else {
        texts({8061251, met ? 8061260u : 8061261u, 8061262, 8061263, 8061264});
        if (ff > 0) texts({8061265, 8061266});
    }
    out << "\n\n" << victory::Text(8061268) << "\n";
    if (met) out << victory::Text(8061269) << "\n";
    if (m_root) m_root->Describe(out, "");
    else out << victory::Text(kNoneText) << "\n";
    if (v > 0) {
        out << victory::Text(8061272) << "\n";
        Violations().Print(out, "    ");
    }
    if (ff > 0) {
        out << victory::Text(8061273) << "\n";
        FriendlyFire().Print(out, "    ");
    }
    out << "\n";
}

void VictoryManager::WriteLossReport(std::ostream& out)
{
    out << victory::Text(8061274);
    Arena* world = World();
    Side* side = world ? world->Sides().Find(m_sideId) : nullptr;
    if (!side || side->name.empty()) {
        ReportNonfatalError(victory::Text(8061275));
        return;
    }
    out << side->name << "\n" << victory::Text(8061276) << "\n";
    UnitLosses().Print(out, "        ");
    out << victory::Text(8061277) << "\n";
    WeaponLosses().Print(out, "        ");
}

// ---- records ----

bool VictoryManager::Write(ByteWriter& w)
{
    // Side id, lists in member order, then the tree; the newer branch of Read takes them back in
    // exactly this order. On false the writer may already hold part of the record.
    w.u16(m_sideId);
    for (std::uint32_t m = kUnitLosses; m < kMembers; ++m)
        if (!List(m)->Write(w)) return false;
    return VictoryCondition::WriteTree(m_root.get(), w);
}

bool VictoryManager::Read(ByteReader& r)
{
    // Read into fresh lists: a damaged record leaves what the manager held.
    ThingManager read[4];
    std::unique_ptr<VictoryCondition> root;
    std::uint16_t side = 0;
    if (victory::ReadVersion() >= FormatVersion(3, 7, 0, 0)) {
        side = r.u16();
        if (!r.ok()) return false;
        for (auto& list : read)
            if (!list.Read(r)) return false;
        // A null tree is a valid result for a side without conditions, so success is told by ok
        // and not by the pointer.
        bool ok = false;
        root = VictoryCondition::ReadTree(r, ok);
        if (!ok) return false;
    } else {
        // The older layout puts the group count before the side id. A count of 0 means no
        // conditions and no tree bytes, so a null tree is an error only when groups were
        // announced.
        const std::uint8_t groups = r.u8();
        side = r.u16();
        if (!r.ok()) return false;
        for (auto& list : read)
            if (!list.ReadLegacy(r)) return false;
        if (groups != 0) {
            root = VictoryCondition::ReadLegacyTree(r, groups);
            if (!root) {
                // The generic reason is given only if the reader has none yet, so a more exact one
                // from deeper down survives.
                if (r.ok()) r.Fail("legacy victory conditions cannot be read");
                return false;
            }
        }
    }
    m_sideId = side;
    // The entries move into the existing lists, which keep their place under m_tracker; replacing
    // the list objects would lose that link.
    for (std::uint32_t m = kUnitLosses; m < kMembers; ++m) List(m)->TakeAll(read[m - 1]);
    SetRoot(std::move(root));
    // The hold time and the player's answer are not in the record, so a loaded side starts without
    // either.
    m_victoryTime = 0;
    m_announced = 0;
    return true;
}

void VictoryManager::SetChangeTracking(TrackSet mask)
{
    // Channels add up over several calls, and the sum is kept because SetRoot needs it to attach a
    // tree that arrives later. Each list is bound under the member number that the bitmaps use.
    m_mask |= mask;
    m_tracker.Clear(mask);
    m_tracker.Reset(kMembers);
    for (std::uint32_t m = kUnitLosses; m < kMembers; ++m) {
        List(m)->Tracker().SetParent(&m_tracker, mask, m);
        List(m)->ResetTracking(mask);
    }
    if (m_root) m_root->AttachTracker(&m_tracker, mask, kRoot);
}

void VictoryManager::Record(ByteWriter& w)
{
    // Only marked members follow the bitmap, root first. Nothing written here separates them, so
    // Playback must read in the same order.
    m_tracker.WriteChangedBits(w, kReplay);
    if (m_tracker.IsMemberChanged(kReplay, kRoot) && m_root) m_root->Record(w);
    for (std::uint32_t m = kUnitLosses; m < kMembers; ++m)
        if (m_tracker.IsMemberChanged(kReplay, m)) List(m)->Record(w);
    m_tracker.Clear(kReplay);
}

bool VictoryManager::Playback(ByteReader& r, bool forward)
{
    bool ok = m_tracker.ReadChangedBits(r);
    if (ok && m_tracker.IsReceived(kRoot)) {
        if (!m_root) {
            r.Fail("victory change record for a side without conditions");
            ok = false;
        } else {
            // Playback returns 0 on success, and the reader may have failed as well, so both are
            // tested. After the first failure nothing more is read.
            ok = m_root->Playback(r, forward) == 0 && r.ok();
        }
    }
    for (std::uint32_t m = kUnitLosses; ok && m < kMembers; ++m)
        if (m_tracker.IsReceived(m)) ok = List(m)->Playback(r, forward) == 0 && r.ok();
    // Done on failure too, so that marks on the replay channel do not end up in the next Record.
    m_tracker.Clear(kReplay);
    return ok;
}

// ---- per-client change write ----

void VictoryManager::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter d(w, m_tracker, mask);
    d.Bitmap();
    // The root in its own incremental form (a new tree goes whole: kind byte and record).
    d.Part(kRoot, [this](ByteWriter& out, TrackSet m) {
        if (!m_root) {
            out.u8(0);
        } else if (m_root->NewFlags() & m) {
            out.u8('N');
            VictoryCondition::WriteTree(m_root.get(), out);
            m_root->ClearNewFlags(m);
            // The whole tree has just been sent, so its pending changes for these clients are used
            // up into a buffer that is dropped; otherwise the next write would send them again.
            ByteWriter alreadyWritten;
            m_root->WriteClientChanges(alreadyWritten, m);
        } else {
            out.u8('C');
            m_root->WriteClientChanges(out, m);
        }
    });
    for (std::uint32_t m = kUnitLosses; m < kMembers; ++m)
        d.Part(m, [this, m](ByteWriter& out, TrackSet mk) { List(m)->WriteClientChanges(out, mk); });
    // Last, because the bitmap and the parts above depend on these marks.
    d.Clear();
}

void VictoryManager::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader d(r, m_tracker);
    if (!d.Bitmap()) return;
    if (d.Has(kRoot)) {
        // Codes as in WriteClientChanges: 0 for no tree, N for a whole new one, C for changes to
        // the present one. Unlike Read, this applies changes directly, so members read before a
        // failure stay changed.
        const std::uint8_t code = r.u8();
        if (!r.ok()) return;
        if (code == 0) {
            SetRoot(nullptr);
        } else if (code == 'N') {
            bool ok = false;
            auto root = VictoryCondition::ReadTree(r, ok);
            if (!ok || !r.ok()) {
                if (r.ok()) r.Fail("victory conditions: damaged condition tree");
                return;
            }
            SetRoot(std::move(root));
            // Unbound, the tree still needs sized trackers for the change maps that follow.
            if (m_root && !m_mask) m_root->BindTracker(0);
        } else if (code == 'C') {
            // Without a tree the length of its change record is unknown, so the lists behind it
            // cannot be reached and reading has to stop.
            if (!m_root) {
                r.Fail("victory change record for a side without conditions, synchronization lost. (side " + std::to_string(m_sideId) + ")");
                return;
            }
            m_root->ReadClientChanges(r);
        } else {
            r.Fail("Invalid update code for the victory conditions: " + std::to_string(code));
            return;
        }
    }
    for (std::uint32_t m = kUnitLosses; m < kMembers && r.ok(); ++m)
        if (d.Has(m)) List(m)->ReadClientChanges(r);
}
