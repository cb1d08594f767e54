#include <gtest/gtest.h>

#include <set>

#include "Event/CreateEvent.h"
#include "Arena/ScenarioHeader.h"
#include "support/WorldFixture.h"

namespace {
class CreateEventTest : public WorldFixture {};

// The classes this build can read; every other code is refused with the fixed text.
const std::set<int> kClonable = {8, 9, 14, 16, 17, 60, 61, 62, 63, 64, 66, 67, 69, 71, 78, 79, 81, 83, 84, 86, 97, 101};
const std::set<int> kDescribed = {8, 61, 62, 67, 69, 79, 83, 97, 101};
const std::set<int> kBuilt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 60, 61, 62, 63, 64, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108};
// A returned path holds at least start and goal: an empty one has no stream form (its own tests cover it).
const std::set<int> kNoEmptyForm = {4};

TEST_F(CreateEventTest, EveryCodeGivesItsClassOrARefusal)
{
    for (int code = 0; code <= 255; ++code) {
        SCOPED_TRACE(code);
        errors.clear();
        auto e = CreateEvent(static_cast<std::uint8_t>(code));
        if (code == 0) {
            EXPECT_EQ(e, nullptr);
            EXPECT_TRUE(errors.empty());
        } else if (kBuilt.count(code)) {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->GetType(), code == 99 ? 100 : code);  // the old damage-effect code reads as 100
            // A side's re-planning is made due five minutes ahead, a launch 15 seconds.
            EXPECT_EQ(e->IsDue(0), code != 68 && code != 15);
            EXPECT_EQ(e->GetTime(), code == 68 ? 300u : code == 15 ? 15u : 0u);
            EXPECT_EQ(e->GetSerial(), 0u);
            EXPECT_EQ(e->GetUnitId(), 0);
            std::unique_ptr<GameEvent> clone(e->Clone());
            EXPECT_EQ(clone != nullptr, kClonable.count(code) == 1);
            char text[8] = "x";
            EXPECT_EQ(e->Describe(text, sizeof text), kDescribed.count(code) == 1);
            if (!kDescribed.count(code)) {
                EXPECT_STREQ(text, "");
            }
            if (kNoEmptyForm.count(code)) continue;
            // Write, read back through the factory, write again: the same bytes.
            e->SetTime(1234);
            ByteWriter first;
            e->Write(first);
            EXPECT_EQ(static_cast<unsigned char>(first.Data()[0]), code == 99 ? 100 : code);
            ByteReader r(first.Data());
            auto back = CreateEvent(r.u8());
            ASSERT_NE(back, nullptr);
            // The contact report's layout depends on the version; the others read any.
            const FormatVersion version = code == 2 || code == 14 || code == 21 || code == 72 || code == 91 ? ScenarioHeader::GameFormatVersion() : FormatVersion();
            back->Read(r, version);
            EXPECT_TRUE(r.ok());
            EXPECT_EQ(r.Left(), 0u);
            EXPECT_EQ(back->GetTime(), code == 17 || code == 20 || code == 87 || code == 93 || code == 94 || code == 95 ? 0u : 1234u);  // these carry no time
            ByteWriter second;
            back->Write(second);
            EXPECT_EQ(HexBytes(second.Data()), HexBytes(first.Data()));
            // Every cut of the stream form fails the reader.
            for (std::size_t n = 1; n < first.Size(); ++n) {
                ByteReader cut(std::string_view(first.Data()).substr(0, n));
                auto part = CreateEvent(cut.u8());
                part->Read(cut, version);
                EXPECT_FALSE(cut.ok()) << n << " bytes";
            }
        } else {
            EXPECT_EQ(e, nullptr);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "Attempted to create an event of unknown type: " + std::to_string(code) + "\n");
        }
    }
}

TEST(GameEventResetTime, ShiftsTimedEventsAndRefusesNegativeResults)
{
    std::vector<std::string> errors;
    SetErrorHandler([&](const std::string& t) { errors.push_back(t); });
    struct Case {
        std::uint32_t time, shift, after;
        bool error;
    };
    const Case cases[] = {{0, 50, 0, false}, {100, 30, 70, false}, {30, 30, 0, false}, {10, 30, 10, true}};
    for (const auto& c : cases) {
        auto e = CreateEvent(73);
        e->SetTime(c.time);
        errors.clear();
        e->ResetTime(c.shift);
        EXPECT_EQ(e->GetTime(), c.after) << c.time << " - " << c.shift;
        EXPECT_EQ(errors.size(), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_EQ(errors[0], "GameEvent::ResetTime: time is < 0");
        }
    }
    SetErrorHandler({});
}
}  // namespace
