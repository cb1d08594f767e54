/*
 * Gives the tests a ready world and short ways to fill it. SetUp makes the session, then the
 * sides, the networks and the message listener; AddUnit and AddGroup then place objects that the
 * world owns and that are listed in their network. Selection, Show All and the listener live
 * outside the world, so TearDown puts them back before the world goes. A derived fixture must call
 * this SetUp before it adds units, and this TearDown at the end.
 */
#pragma once
// A small world for the Game2UI tests: side 1 the player's (networks 5 and 6, 5 shown), side 2 the
// computer's (network 7), side 3 a third; messages posted to the log are collected.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/GameEvent.h"
#include "common/GameErrors.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace g2ui {

using testunit::TestUnit;

class Game2UIWorld : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        testunit::RegisterTestUnits();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        World().Sides().AddSide(1, "Blue");
        World().Sides().AddSide(2, "Red");
        World().Sides().AddSide(3, "Green");
        World().Sides().SetCurrentSide(1);
        World().Networks().Insert(std::make_unique<Network>(5));
        World().Networks().Insert(std::make_unique<Network>(6));
        World().Networks().Insert(std::make_unique<Network>(7));
        World().SetCurrentNetworkId(5);
        // The listener keeps a pointer to this fixture, which is why TearDown removes it first.
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        SetShowAllView(false);
        SetSelectedUnitId(0);
        SetSelectedUnitIds({});
        testunit::UnregisterTestUnits();
        WorldFixture::TearDown();
    }
    // The name is the letter and the id, as in "S31", and tests compare against it. A network that
    // does not exist is skipped: the unit then carries its number but is no member.
    TestUnit& AddUnit(char letter, std::uint16_t id, std::uint16_t side = 1, std::uint16_t network = 5)
    {
        auto u = std::make_unique<TestUnit>(letter, id);
        u->sideId = side;
        u->networkId = network;
        u->name = std::string(1, letter) + std::to_string(id);
        u->location = LatLonPoint{0, 0};
        if (Network* n = FindNetwork(network)) n->AddMember(id);
        // The world owns the unit from here on, so the reference is good until the unit is erased.
        return *static_cast<TestUnit*>(World().Units().Insert(std::move(u)));
    }
    // A group carries its own id as its group id. It is put on side 1 and network 5, which must
    // exist, as the result of the lookup is not checked.
    Group& AddGroup(std::uint16_t id)
    {
        auto g = std::make_unique<Group>();
        g->SetId(id);
        g->SetGroupId(id);
        g->sideId = 1;
        g->networkId = 5;
        g->location = LatLonPoint{0, 0};
        FindNetwork(5)->AddMember(id);
        return *static_cast<Group*>(World().Units().Insert(std::move(g)));
    }
    // Walks the queue without removing anything, each find being the start of the next search.
    static int QueuedEvents()
    {
        int n = 0;
        for (GameEvent* e = FindNextEvent(nullptr, 255); e; e = FindNextEvent(e, 255)) ++n;
        return n;
    }
    std::vector<std::string> messages;
};

}  // namespace g2ui
