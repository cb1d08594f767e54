/*
 * Keeps one sound library, a running flag, option bits and a cache of samples in a single shared
 * state, and plays sounds by resource id. A play request passes only if its option bit is set and
 * sound is running; the sample then comes from the cache, or is built from the resource bytes on
 * first use. Nothing is heard until build_sound_manager has installed the library. Shutting down
 * or swapping the library empties the cache, since its samples belong to the library that made
 * them.
 */
#include "gameui/SoundManager.h"

#include <map>

#include "gameui/Game2UIRecorder.h"
#include "common/GameErrors.h"
#include "gameui/PlayerMessages.h"
#include "common/ResourceLoader.h"
#include "zephlib/Logger.h"

namespace {
constexpr int kMaxVoices = 16;
constexpr int kSampleRate_hz = 11025;

struct State {
    std::unique_ptr<SoundLibrary> library;
    bool running = false;
    std::uint32_t options = 0;
    std::map<std::uint32_t, SoundSample*> cache;  ///< null: not built yet or failed last time
};
State& S()
{
    static State s;
    return s;
}

SoundLibrary& Library()
{
    if (!S().library) S().library = MakeAllegroSoundLibrary();
    return *S().library;
}

void Log(const std::string& text)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << text;
}

bool PlayUnder(std::uint32_t bit, std::uint32_t id)
{
    // Tested before GetSample, so a muted request loads nothing.
    if (!(S().options & bit) || !S().running) return false;
    SoundSample* s = GetSample(id);
    if (!s) return false;
    Library().Play(s, 255, 127, 1000, false);
    return true;
}

void DropSamples()
{
    for (auto& [id, sample] : S().cache)
        if (sample) Library().Destroy(sample);
    S().cache.clear();
}
}  // namespace

void SetSoundLibrary(std::unique_ptr<SoundLibrary> library)
{
    // Must come before the assignment: the cached samples have to be destroyed by the library that
    // created them. Sound is off afterwards until build_sound_manager runs again.
    ShutdownSoundManager();
    S().library = std::move(library);
}

std::uint32_t& SoundOptions() { return S().options; }

bool build_sound_manager()
{
    State& s = S();
    if (s.options == 0) return true;
    if (s.running) return true;
    SoundLibrary& lib = Library();
    int voices = std::min(lib.DetectDigitalVoices(), kMaxVoices);
    lib.DetectMusic();
    lib.ReserveVoices(voices);
    if (voices > 0 && lib.Install()) {
        s.running = true;
        return true;
    }
    Log("***sndlink.cpp::build_sound_manager: allegro_error = " + lib.ErrorText() + "\n\n");
    // Each retry halves the count: 16 failed voices lead to 8, 4, 2 and 1. A start of 1 or 0 skips
    // the loop.
    for (voices /= 2; voices > 0; voices /= 2) {
        Log("   attempting to run with reduced sound capabilities, using " + std::to_string(voices) + " digital channels\n");
        lib.ReserveVoices(voices);
        if (lib.Install()) {
            s.running = true;
            return true;
        }
        Log("   sndlink.cpp::build_sound_manager: allegro_error = " + lib.ErrorText() + "\n\n");
    }
    Log("   Could not allocate any digital sound channels.  Running without sound\n");
    // With the bits cleared, later set-up calls return true at once without trying again.
    s.options = 0;
    return false;
}

bool SoundManagerRunning() { return S().running; }

bool PlaySoundResource(std::uint32_t id)
{
    RecordUICall(UICall::Sound, id);  // every request, heard or not
    return PlayUnder(0x4, id);
}
bool PlayStaffAlertSound(std::uint32_t id)
{
    RecordUICall(UICall::Sound, id);
    return PlayUnder(0x1, id);
}

SoundSample* GetSample(std::uint32_t id)
{
    SoundSample*& entry = S().cache[id];
    if (!entry) entry = LoadSample(id);
    return entry;
}

SoundSample* LoadSample(std::uint32_t id)
{
    const std::string* bytes = ResourceLoader::LoadBytes(id);
    if (!bytes) return nullptr;
    // One byte is one sample, so the byte count is the length: 11025 bytes last one second.
    SoundSample* sample = S().running ? Library().CreateSample(8, false, kSampleRate_hz, static_cast<int>(bytes->size())) : nullptr;
    if (sample) {
        if (std::uint8_t* data = Library().SampleData(sample)) std::copy(bytes->begin(), bytes->end(), data);
    }
    ResourceLoader::Free(id);
    return sample;
}

SoundSample* PlayIntroWave(const std::string& introDir)
{
    if (!S().running) return nullptr;
    SoundSample* s = Library().LoadSampleFile(introDir + "q7intro.wav");
    if (s) Library().Play(s, 255, 128, 1000, false);
    return s;
}

void DestroySample(SoundSample* sample)
{
    // Not for samples from GetSample, whose pointer would stay in the cache.
    if (sample && S().library) S().library->Destroy(sample);
}

void ShutdownSoundManager()
{
    State& s = S();
    if (!s.library) return;
    // Samples go before the library's sound does.
    DropSamples();
    // The library object itself is kept, so a later build_sound_manager can install it again.
    if (s.running) s.library->Remove();
    s.running = false;
}
