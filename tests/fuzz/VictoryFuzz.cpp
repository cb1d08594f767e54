// A side's victory record: byte 0 picks the form and the file version (current or legacy layout, with
// or without the expected-state byte, with or without the area tracking lists); the rest is the manager
// record and then change records played forward and backward. An accepted record must write, read and
// write again to the same bytes.
#include <cstdio>
#include <cstdlib>

#include "FuzzTarget.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/FormatVersion.h"
#include "scenario/VictoryConditions.h"
#include "scenario/VictoryManager.h"

namespace {
const FormatVersion kVersions[] = {
    FormatVersion(3, 10, 0, 28), FormatVersion(3, 7, 2, 5), FormatVersion(3, 7, 1, 0),
    FormatVersion(3, 6, 0, 0),   FormatVersion(2, 1, 13, 0), FormatVersion(2, 1, 0, 0),
};
constexpr std::size_t kVersionCount = sizeof(kVersions) / sizeof(kVersions[0]);

std::string WriteManager(VictoryManager& m)
{
    ByteWriter w;
    m.Write(w);
    return w.ok() ? w.Data() : std::string();
}

/// A manager with every kind of thing and condition, tracked, and a change record after some changes.
void BuildSample(VictoryManager& m, std::string& changes)
{
    auto root = std::make_unique<VictoryConditionComposite>();
    root->required.SetRaw(2);
    auto damage = std::make_unique<VictoryConditionDamage>();
    damage->number.SetRaw(2);
    damage->percent.SetRaw(50);
    damage->AddThing(std::make_unique<UnitTypeThing>('S'));
    damage->AddThing(std::make_unique<SubTypeThing>("FF"));
    auto protect = std::make_unique<VictoryConditionProtect>();
    protect->number.SetRaw(1);
    protect->AddThing(std::make_unique<ClassIDThing>(7, 'P'));
    protect->counted.Add(std::make_unique<UniqueIDThing>(4, "Escort"));
    auto station = std::make_unique<VictoryConditionOnStation>();
    station->number.SetRaw(1);
    station->deltaTime.SetRaw(600);
    station->area = Q7Rect(100, -100, -100, 100);
    station->AddThing(std::make_unique<UniqueIDThing>(3, "Picket"));
    station->first.Add(std::make_unique<PlaceVictoryThing>(3, "Picket"));
    auto deny = std::make_unique<VictoryConditionDeny>();
    deny->AddThing(std::make_unique<UnitTypeThing>('U'));
    root->AddChild(std::move(damage));
    root->AddChild(std::move(protect));
    root->AddChild(std::move(station));
    root->AddChild(std::move(deny));
    m.SetRoot(std::move(root));
    m.AddLoss(12, 'S', 1);
    m.AddLoss(30, 'W', 4);
    m.Violations().Add(std::make_unique<ViolatedThing>(3, "Frigate", "Trawler", 1, 30));
    m.FriendlyFire().Add(std::make_unique<FriendlyFireVictim>(1, "Destroyer", "Tanker"));

    m.SetChangeTracking(MemberChangeTracker::kReplayChannel);
    ByteWriter drop;
    m.Record(drop);
    m.AddLoss(12, 'S', 2);
    m.AddLoss(31, 'W', 1);
    m.Root()->state = 1;
    auto* station2 = static_cast<VictoryConditionArea*>(m.Root()->GetFirstChild()->Next()->Next());
    for (SomeThing* t = station2->first.First(); t; t = ThingManager::Next(t))
        static_cast<PlaceVictoryThing*>(t)->entryTime = 61;
    station2->done = 1;
    ByteWriter w;
    m.Record(w);
    changes = w.Data();
}
}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    const FormatVersion& version = kVersions[data[0] % kVersionCount];
    victory::VersionOverride forced(version);
    const std::string_view rest = FuzzBytes(data + 1, size - 1);
    ByteReader r(rest);
    VictoryManager m;
    if (!m.Read(r)) return 0;
    const std::size_t used = rest.size() - r.Left();

    // Written again it reads back to the same bytes, in the current layout.
    {
        victory::VersionOverride current(kVersions[0]);
        const std::string once = WriteManager(m);
        ByteReader again(once);
        VictoryManager copy;
        FuzzCheck(copy.Read(again) && again.Left() == 0, "a written victory record reads back");
        const std::string twice = WriteManager(copy);
        if (twice != once && std::getenv("VICTORY_FUZZ_DEBUG")) {
            for (const std::string* s : {&once, &twice}) {
                for (unsigned char c : *s) std::fprintf(stderr, "%02x", c);
                std::fprintf(stderr, "\n");
            }
        }
        FuzzCheck(twice == once, "write-read-write gives the same bytes");
    }

    m.SetChangeTracking(MemberChangeTracker::kReplayChannel);
    const std::string_view changes = rest.substr(used);
    for (bool forward : {true, false}) {
        ByteReader c(changes);
        while (c.Left() > 0 && m.Playback(c, forward)) {
        }
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    std::vector<FuzzSeed> seeds;
    VictoryManager sample(1);
    std::string changes;
    BuildSample(sample, changes);
    const std::string record = WriteManager(sample);
    seeds.push_back({"current", std::string(1, '\0') + record});
    seeds.push_back({"current-with-changes", std::string(1, '\0') + record + changes});
    seeds.push_back({"no-expected-state", std::string(1, '\2') + [] {
                         // A 3.7.1.0 record: the conditions carry no expected-state byte.
                         VictoryManager m(2);
                         auto d = std::make_unique<VictoryConditionDamage>();
                         d->AddThing(std::make_unique<UnitTypeThing>('P'));
                         m.SetRoot(std::move(d));
                         std::string bytes = WriteManager(m);
                         // side 2, four empty lists, kind 3, id 0, state 0: drop the expected byte.
                         bytes.erase(2 + 8 + 1 + 2 + 1, 1);
                         return bytes;
                     }()});
    // Legacy: one group of an old damage record (hostile) and an old area record.
    ByteWriter legacy;
    legacy.u8(1);   // groups
    legacy.u16(2);  // side
    for (int i = 0; i < 4; ++i) legacy.u32(0);
    legacy.u8(1);  // old unit damage
    legacy.u16(1);
    legacy.u16(100);
    legacy.u16(0);
    legacy.u8(0);
    legacy.u8(1);  // hostile
    legacy.u32(1);
    legacy.u8(4);  // UnitTypeThing without list id
    legacy.u32('S');
    legacy.u32(0);
    legacy.u8(2);  // old area
    legacy.u8(0);
    Q7Rect(100, -100, -100, 100).Write(legacy);
    legacy.u32(0);
    legacy.u32(600);
    legacy.u32(0);
    legacy.u16(1);
    legacy.u8(0);  // friendly: on station
    legacy.u8(0);
    legacy.u8(0);
    legacy.u8(0);
    for (int i = 0; i < 4; ++i) legacy.u32(0);
    legacy.u8(0);  // end of group
    seeds.push_back({"legacy", std::string(1, '\3') + legacy.Data()});
    return seeds;
}
