#pragma once
// The game's sounds: the library's digital sound set up once (no music), sound resources played as raw
// unsigned 8-bit mono samples at 11025 Hz, built once per id and kept. "Sound" bits: 0x1 staff alerts,
// 0x4 interface and event sounds; 0 never touches the library.
#include <cstdint>
#include <memory>
#include <string>

#include "gameui/Game2UI.h"

/// One sample of the library (opaque).
struct SoundSample;

/// The library's digital sound as the sound manager uses it; tests install a fake.
class SoundLibrary {
public:
    virtual ~SoundLibrary() = default;
    /// Voices the automatic detection reports; the music detection runs beside it, unused.
    virtual int DetectDigitalVoices() = 0;
    virtual void DetectMusic() = 0;
    virtual void ReserveVoices(int digital) = 0;
    /// Automatic digital driver, no music driver. False: see ErrorText.
    virtual bool Install() = 0;
    virtual std::string ErrorText() const = 0;
    virtual void Remove() = 0;
    virtual SoundSample* CreateSample(int bits, bool stereo, int frequency_hz, int length) = 0;
    virtual std::uint8_t* SampleData(SoundSample* sample) = 0;
    virtual SoundSample* LoadSampleFile(const std::string& path) = 0;
    virtual void Play(SoundSample* sample, int volume, int pan, int frequency, bool loop) = 0;
    virtual void Destroy(SoundSample* sample) = 0;
};

/// The library's own sound (Allegro).
std::unique_ptr<SoundLibrary> MakeAllegroSoundLibrary();
/// Replaces the library the sound manager uses (null: the library's own); shuts the old one down.
void SetSoundLibrary(std::unique_ptr<SoundLibrary> library);

/// The "Sound" bits; the set-up sets them to 0 when no voice can be had.
std::uint32_t& SoundOptions();

/// Sets up digital sound when SoundOptions is not 0: the detected voices (at most 16), then half as
/// many again and again down to 1 (logged), else sound off. True when sound runs or was not asked for;
/// a second call while sound runs changes nothing.
bool build_sound_manager();
bool SoundManagerRunning();
/// Plays the sample of id once as PlaySoundResource (gameui/Game2UI.h) does, under bit 0x1.
bool PlayStaffAlertSound(std::uint32_t id);
/// The cached sample of id, built on first use; a failure is tried again on the next request.
SoundSample* GetSample(std::uint32_t id);
/// A new sample from resource id; null when the resource is missing or the library fails.
SoundSample* LoadSample(std::uint32_t id);
/// Loads and starts IntroDir/q7intro.wav; the caller destroys it with DestroySample.
SoundSample* PlayIntroWave(const std::string& introDir);
void DestroySample(SoundSample* sample);
/// Destroys the cached samples and shuts the library's sound down (program exit).
void ShutdownSoundManager();
