// The sound manager against a fake library: the set-up and its fall-back, the option bits, the samples
// it builds from resources and the cache that retries a failure.
#include <gtest/gtest.h>

#include <map>

#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "gameui/SoundManager.h"
#include "support/TempFolder.h"
#include "zephlib/Logger.h"

namespace {
// Runs the sound manager's free functions on a scripted SoundLibrary and checks what reaches it. A
// test passes a fake in through Install, sets SoundOptions, calls build_sound_manager and then
// asks for sounds by resource number. The fake answers from its voice limits and keeps counters
// and a list of plays for the test to read. The library, the options, the resources and the log
// name outlive a test, so the fixture puts them back.
struct FakeSample {
    int bits, frequency, length;
    bool stereo;
    std::vector<std::uint8_t> data;
};

struct Played {
    FakeSample* sample;
    int volume, pan, frequency;
    bool loop;
};

/// Records every call; installs succeed only with workingVoices or fewer reserved.
class FakeSound : public SoundLibrary {
public:
    explicit FakeSound(int detected, int workingVoices) : m_detected(detected), m_working(workingVoices) {}
    int DetectDigitalVoices() override
    {
        ++detections;
        return m_detected;
    }
    void DetectMusic() override {}
    void ReserveVoices(int digital) override { reserved = digital; }
    bool Install() override
    {
        ++installs;
        // Judges the last ReserveVoices call: with m_working 1, reservations of 16, 8, 4 and 2
        // fail and 1 succeeds. The second condition matters when m_working is 0, where an empty
        // reservation would otherwise pass.
        return reserved <= m_working && reserved > 0;
    }
    std::string ErrorText() const override { return "no voices " + std::to_string(reserved); }
    void Remove() override { ++removes; }
    SoundSample* CreateSample(int bits, bool stereo, int frequency_hz, int length) override
    {
        if (failCreate) return nullptr;
        // One byte is allocated per unit of length, which fits the 8-bit mono samples used here.
        // The pointer leaves under the SoundSample type, so the other methods cast it back before
        // touching it.
        auto* s = new FakeSample{bits, frequency_hz, length, stereo, std::vector<std::uint8_t>(static_cast<std::size_t>(length))};
        ++live;
        return reinterpret_cast<SoundSample*>(s);
    }
    std::uint8_t* SampleData(SoundSample* s) override { return reinterpret_cast<FakeSample*>(s)->data.data(); }
    SoundSample* LoadSampleFile(const std::string&) override { return nullptr; }
    void Play(SoundSample* s, int volume, int pan, int frequency, bool loop) override
    {
        // Keeps the pointer, not a copy, so an entry's sample may be read only until Destroy
        // deletes it.
        played->push_back({reinterpret_cast<FakeSample*>(s), volume, pan, frequency, loop});
    }
    void Destroy(SoundSample* s) override
    {
        delete reinterpret_cast<FakeSample*>(s);
        --live;
    }
    int detections = 0, installs = 0, removes = 0, reserved = 0;
    int live = 0;
    bool failCreate = false;
    std::shared_ptr<std::vector<Played>> played = std::make_shared<std::vector<Played>>();

private:
    int m_detected, m_working;
};

class SoundManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetDebugLogName(logName);
        ResourceLoader::Register(0x7000B, std::string("\x80\x90\xA0", 3));
        ResourceLoader::Register(0x80001, std::string("\x10\x20", 2));
    }
    void TearDown() override
    {
        SetSoundLibrary(nullptr);
        SoundOptions() = 0;
        ResourceLoader::Unregister(0x7000B);
        ResourceLoader::Unregister(0x80001);
        SetDebugLogName("");
        Logger::Release(logName);
    }
    FakeSound& Install(int detected, int working)
    {
        auto fake = std::make_unique<FakeSound>(detected, working);
        // Taken before the move, which empties the unique_ptr but leaves the object in place; it
        // holds only as long as the fake is kept alive.
        FakeSound& f = *fake;
        SetSoundLibrary(std::move(fake));
        return f;
    }
    std::string Log()
    {
        Logger::Release(logName);
        return folder.Read("debug.txt");
    }
    TempFolder folder{"sound"};
    // Must stay declared after folder, whose path it is built from, because members are
    // initialised in declaration order.
    std::string logName = folder.File("debug.txt");
};

TEST_F(SoundManagerTest, SoundZeroNeverTouchesTheLibrary)
{
    FakeSound& fake = Install(16, 16);
    SoundOptions() = 0;
    EXPECT_TRUE(build_sound_manager());
    EXPECT_FALSE(PlaySoundResource(0x7000B));
    EXPECT_FALSE(PlayStaffAlertSound(0x80001));
    EXPECT_EQ(fake.detections, 0);
    EXPECT_EQ(fake.installs, 0);
    EXPECT_FALSE(SoundManagerRunning());
}

TEST_F(SoundManagerTest, FallBackToFewerVoices)
{
    FakeSound& fake = Install(40, 1);  // detection above 16 is capped
    SoundOptions() = 5;
    EXPECT_TRUE(build_sound_manager());
    // 40 is capped to 16, then each refusal halves the request: 16, 8, 4, 2, 1. The fake accepts
    // 1, so the set-up succeeds and the options stay at 5.
    EXPECT_EQ(fake.reserved, 1);
    EXPECT_EQ(SoundOptions(), 5u);
    EXPECT_EQ(Log(), "***sndlink.cpp::build_sound_manager: allegro_error = no voices 16\n\n"
                     "   attempting to run with reduced sound capabilities, using 8 digital channels\n"
                     "   sndlink.cpp::build_sound_manager: allegro_error = no voices 8\n\n"
                     "   attempting to run with reduced sound capabilities, using 4 digital channels\n"
                     "   sndlink.cpp::build_sound_manager: allegro_error = no voices 4\n\n"
                     "   attempting to run with reduced sound capabilities, using 2 digital channels\n"
                     "   sndlink.cpp::build_sound_manager: allegro_error = no voices 2\n\n"
                     "   attempting to run with reduced sound capabilities, using 1 digital channels\n");
    // A second set-up while sound runs changes nothing.
    const int installs = fake.installs;
    EXPECT_TRUE(build_sound_manager());
    EXPECT_EQ(fake.installs, installs);
}

TEST_F(SoundManagerTest, NoVoiceAtAllTurnsSoundOff)
{
    Install(4, 0);
    SoundOptions() = 1;
    EXPECT_FALSE(build_sound_manager());
    // The failed set-up clears the options itself, so the staff sound below is refused although
    // bit 1 was set at the start.
    EXPECT_EQ(SoundOptions(), 0u);
    EXPECT_NE(Log().find("   Could not allocate any digital sound channels.  Running without sound\n"), std::string::npos);
    EXPECT_FALSE(PlayStaffAlertSound(0x80001));
}

TEST_F(SoundManagerTest, OptionBitsSamplesAndTheCache)
{
    struct Case {
        std::uint32_t options;
        bool interface, staff;
    };
    // Bit 1 admits staff sounds and bit 4 interface sounds, so 5 admits both. Each pass installs a
    // fresh fake, and the set-up has to start on it although the pass before left sound running.
    for (const Case& c : {Case{1, false, true}, Case{4, true, false}, Case{5, true, true}}) {
        SCOPED_TRACE(c.options);
        FakeSound& fake = Install(8, 8);
        SoundOptions() = c.options;
        ASSERT_TRUE(build_sound_manager());
        EXPECT_EQ(PlaySoundResource(0x7000B), c.interface);
        EXPECT_EQ(PlayStaffAlertSound(0x80001), c.staff);
        for (const Played& p : *fake.played) {
            EXPECT_EQ(p.sample->bits, 8);
            EXPECT_FALSE(p.sample->stereo);
            EXPECT_EQ(p.sample->frequency, 11025);
            EXPECT_EQ(p.volume, 255);
            EXPECT_EQ(p.pan, 127);
            EXPECT_EQ(p.frequency, 1000);
            EXPECT_FALSE(p.loop);
        }
        if (c.interface) {
            // Stops before front() on an empty list. The interface sound was requested first, so
            // its sample is the front entry even when the staff sound played too.
            ASSERT_FALSE(fake.played->empty());
            EXPECT_EQ(fake.played->front().sample->data, (std::vector<std::uint8_t>{0x80, 0x90, 0xA0}));
        }
    }
}

TEST_F(SoundManagerTest, MissingSampleIsRetriedAndSamplesGoBeforeTheLibrary)
{
    FakeSound& fake = Install(8, 8);
    SoundOptions() = 4;
    ASSERT_TRUE(build_sound_manager());
    EXPECT_FALSE(PlaySoundResource(0x7000A));  // no such resource
    fake.failCreate = true;
    EXPECT_FALSE(PlaySoundResource(0x7000B));
    fake.failCreate = false;
    EXPECT_TRUE(PlaySoundResource(0x7000B));  // the failed entry is filled on the next request
    EXPECT_TRUE(PlaySoundResource(0x7000B));
    EXPECT_EQ(fake.live, 1);  // built once, kept
    auto played = fake.played;
    ShutdownSoundManager();
    EXPECT_EQ(fake.live, 0);
    EXPECT_EQ(fake.removes, 1);
    // Only the two successful requests reached Play; the missing resource and the failed creation
    // left no entry. Just the size is read, as the entries' samples are already deleted.
    EXPECT_EQ(played->size(), 2u);
}
}  // namespace
