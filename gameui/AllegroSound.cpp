// The library's digital sound: the only file besides the graphics library's that sees its headers.
#include <allegro.h>

#include "gameui/SoundManager.h"

namespace {
SAMPLE* A(SoundSample* s) { return reinterpret_cast<SAMPLE*>(s); }
SoundSample* G(SAMPLE* s) { return reinterpret_cast<SoundSample*>(s); }

class AllegroSound : public SoundLibrary {
public:
    int DetectDigitalVoices() override { return system_driver ? detect_digi_driver(DIGI_AUTODETECT) : 0; }
    void DetectMusic() override
    {
        if (system_driver) detect_midi_driver(MIDI_AUTODETECT);
    }
    void ReserveVoices(int digital) override
    {
        if (system_driver) reserve_voices(digital, 0);
    }
    bool Install() override
    {
        // Without the library running there is no sound to install.
        if (!system_driver) return false;
        return install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) == 0;
    }
    std::string ErrorText() const override { return system_driver ? allegro_error : "the library is not running"; }
    void Remove() override
    {
        if (system_driver) remove_sound();
    }
    SoundSample* CreateSample(int bits, bool stereo, int frequency_hz, int length) override
    {
        return G(create_sample(bits, stereo ? 1 : 0, frequency_hz, length));
    }
    std::uint8_t* SampleData(SoundSample* sample) override
    {
        return sample ? static_cast<std::uint8_t*>(A(sample)->data) : nullptr;
    }
    SoundSample* LoadSampleFile(const std::string& path) override { return G(load_sample(path.c_str())); }
    void Play(SoundSample* sample, int volume, int pan, int frequency, bool loop) override
    {
        play_sample(A(sample), volume, pan, frequency, loop ? 1 : 0);
    }
    void Destroy(SoundSample* sample) override { destroy_sample(A(sample)); }
};
}  // namespace

std::unique_ptr<SoundLibrary> MakeAllegroSoundLibrary() { return std::make_unique<AllegroSound>(); }
