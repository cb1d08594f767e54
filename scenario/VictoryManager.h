#pragma once
// A side's victory bookkeeping: its condition tree, what it lost (units, weapons), its attacks on
// neutrals and on friends; the periodic check, the announcement once the tree held for half an hour,
// and the side's victory and loss reports.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/MemberChangeTracker.h"

class Unit;
class ThingManager;
class VictoryCondition;

namespace victory {
/// Which program checks: the game and editors do all; the server evaluates and records but announces
/// nothing; a client only times and announces (its server evaluates).
enum class Build : std::uint8_t { Game, Server, Client };
void SetBuild(Build b);
Build GetBuild();
/// The root must hold this long (game seconds) before the side's victory is announced.
constexpr std::uint32_t kHoldSeconds = 1800;
}  // namespace victory

class VictoryManager {
public:
    using TrackSet = MemberChangeTracker::TrackSet;
    enum Member : std::uint32_t { kRoot = 0, kUnitLosses = 1, kWeaponLosses = 2, kViolations = 3, kFriendlyFire = 4, kMembers = 5 };

    explicit VictoryManager(std::uint16_t sideId = 0);
    VictoryManager(const VictoryManager&) = delete;
    VictoryManager& operator=(const VictoryManager&) = delete;
    virtual ~VictoryManager();

    std::uint16_t SideId() const { return m_sideId; }
    void SetSideId(std::uint16_t id) { m_sideId = id; }

    /// The evaluation step: a damaged or destroyed unit, or none for the periodic check.
    void Check(Unit* unit);
    /// Only the half-hour timing and the announcement (a client's periodic check).
    void CheckTiming();
    /// The side's victory to the player: text, sound and the continue question (not in automatic runs,
    /// not for another side than the player's, not once the player chose to continue).
    void Announce();
    /// Losses of a class; weapons ('W') go to the weapon losses.
    void AddLoss(std::uint16_t classId, char letter, std::uint32_t count);
    void RecordLoss(Unit& unit);
    /// An attack on a neutral unit: side is the victim's side.
    void RecordViolation(Unit* victim, std::uint16_t side, std::uint8_t flag, std::uint16_t weaponClassId, std::uint16_t firerId);
    void RecordWeaponViolation(Unit* weapon, Unit* victim, std::uint16_t side, std::uint8_t flag, std::uint16_t firerId);
    void RecordFriendlyFire(Unit* victim, std::uint16_t firerId, std::uint16_t side);

    /// The side's victory report: met or not, the conditions, violations and friendly fire.
    void WriteReport(std::ostream& out, bool showResultWindow);
    /// The side's lost units and weapons.
    void WriteLossReport(std::ostream& out);

    /// u16 side id, the four thing lists, the root's kind byte and record.
    bool Write(ByteWriter& w);
    /// Both forms by the file's version; a failed read keeps what the manager held.
    bool Read(ByteReader& r);

    virtual void SetChangeTracking(TrackSet mask);
    MemberChangeTracker& Tracker() { return m_tracker; }
    void Record(ByteWriter& w);
    /// Per-client change write: the bitmap, then the marked members in order: the root (0 none, 'N' and
    /// the whole tree for clients that never had it, else 'C' and its changes), the four lists' client
    /// forms.
    void WriteClientChanges(ByteWriter& w, TrackSet mask);
    void ReadClientChanges(ByteReader& r);
    bool Playback(ByteReader& r, bool forward);

    VictoryCondition* Root() const { return m_root.get(); }
    /// Scenario building and the editor: replaces the tree.
    void SetRoot(std::unique_ptr<VictoryCondition> root);
    ThingManager& UnitLosses() { return *m_lists[0]; }
    ThingManager& WeaponLosses() { return *m_lists[1]; }
    ThingManager& Violations() { return *m_lists[2]; }
    ThingManager& FriendlyFire() { return *m_lists[3]; }
    std::uint32_t VictoryTime() const { return m_victoryTime; }
    void SetVictoryTime(std::uint32_t t) { m_victoryTime = t; }
    bool Announced() const { return m_announced != 0; }
    void SetAnnounced(bool a) { m_announced = a ? 1 : 0; }
    bool IsMet() const;

private:
    ThingManager* List(std::uint32_t member);

    std::uint8_t m_announced = 0;
    std::unique_ptr<VictoryCondition> m_root;
    std::unique_ptr<ThingManager> m_lists[4];  // unit losses, weapon losses, violations, friendly fire
    std::uint16_t m_sideId = 0;
    std::uint32_t m_victoryTime = 0;
    MemberChangeTracker m_tracker;
    TrackSet m_mask = 0;
};

/// The player's answer to the victory or all-units-lost question: stop shows the results; continue
/// with a side id mutes that side and ends the periodic check; continue with 0 opens the side window.
void VictoryAnswer(std::uint32_t userValue, bool continuePlaying);
/// What a player who goes on without a side (continue with 0) does besides opening the side window (one
/// start-up call; the client gives up its side and sends its chat to all). Null: nothing.
void SetContinueWithoutSide(void (*goOn)());
