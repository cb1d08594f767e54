#include "support/ScenarioFixture.h"

#include <memory>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "Event/DamageEffectEvents.h"
#include "Event/DeleteNetworkEvent.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/MessageEvents.h"
#include "Event/RemoteUnitEvents.h"
#include "Event/TimeControlEvents.h"
#include "Event/UnitFateEvents.h"
#include "support/MapTestData.h"
#include "support/TestUnit.h"

namespace {
void AddEvents(GameEventManager& q, std::uint32_t endTime)
{
    const std::uint32_t late = endTime + 1000;  // after the end: they travel through the files only
    auto at = [late](GameEvent* e) {
        e->SetTime(late);
        return e;
    };
    q.Schedule(at(new UnitDamageEffectEvent(1, 10, true, UnitDamageEffectEvent::kMaxSpeed)), false);
    q.Schedule(at(new SensorOutEvent(1, 50, false)), false);
    q.Schedule(at(new PayloadOutEvent(1, 50, false)), false);
    q.Schedule(at(new SpeedModifierEvent(1, 50, false)), false);
    q.Schedule(at(new MaxSpeedModifierEvent(1, 20, true)), false);
    q.Schedule(at(new UnitAbortEvent(1)), false);
    q.Schedule(at(new UnitDamagedEvent(1)), false);
    q.Schedule(at(new UnitDestroyedEvent(1, 5)), false);
    q.Schedule(at(new UnitSetSideEvent(1, 0, 0)), false);
    q.Schedule(new DeleteUnitEvent(1, late), false);
    q.Schedule(at(new DeleteNetworkEvent(99)), false);
    auto* note = new StaffNoteEvent(0, late);
    note->SetText("Fixture note");
    q.Schedule(note, false);
    q.Schedule(at(new StaffMessageEvent("Fixture alert", 0, 0, 256, 'S', 14)), false);
    q.Schedule(at(new NotificationMessageEvent(1, "Fixture notice", 2)), false);
    auto* model = new DamageModelMessageEvent(1, 0);
    model->SetMessage(3, "abc");
    q.Schedule(at(model), false);
    q.Schedule(at(new UserSensorSetEvent(1)), false);
    auto* remote = new RemoteUnitUpdateEvent;
    remote->name.SetRaw("Remote");
    remote->unitId = 1;
    q.Schedule(remote, false);
}
}  // namespace

std::string WriteFixtureScenario(const std::string& folder, const ScenarioFixtureOptions& options)
{
    Session* previous = CurrentSession();
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    MapTestData map(1.0, 0.0, 0.0, 1.0);
    session->map = std::make_unique<Map>();
    bool ok = map.Load(*session->map, folder);
    session->header.SetName(options.name);
    session->header.SetDescription("A one-degree box for tests.");
    Arena& world = *session->arena;
    world.Events().Clear();
    if (options.withUnitAndEvents) {
        auto unit = std::make_unique<testunit::TestUnit>('S', 1);
        unit->name = "Kestrel";
        world.Units().Insert(std::move(unit));
        auto net = std::make_unique<Network>(2);
        net->AddMember(1);
        world.Networks().Insert(std::move(net));
        world.Networks().Insert(std::make_unique<Network>(5));  // empty: the editors' writer drops it
        world.SetCurrentNetworkId(2);
        AddEvents(world.Events(), options.endTime);
    }
    world.Events().Schedule(new TimesUpEvent(options.endTime), false);
    // Written as the scenario editor writes it.
    const std::string path = folder + options.name + ".SCN";
    const GameFileVariant& variant = GameFileVariantInUse();
    SelectGameFileVariant(EditorGameFiles());
    ok = ok && SaveGameFile(path);
    SelectGameFileVariant(variant);
    SetCurrentSession(previous);
    session.reset();
    return ok ? path : std::string();
}
