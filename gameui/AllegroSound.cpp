// The library's digital sound: the only file besides the graphics library's that sees its headers.
#include <allegro.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gameui/SoundManager.h"

namespace {
/// A playback device to open: an ALSA PCM node, or a sound server's socket. Without one the library's
/// probing only fills standard error with the sound drivers' complaints, so it is not started.
bool SoundDevicePresent()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("pcm", 0) == 0) return true;
    if (std::getenv("PULSE_SERVER")) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        if (fs::exists(fs::path(runtime) / "pulse" / "native", ec)) return true;
    return false;
}

SAMPLE* A(SoundSample* s) { return reinterpret_cast<SAMPLE*>(s); }
SoundSample* G(SAMPLE* s) { return reinterpret_cast<SoundSample*>(s); }

class AllegroSound : public SoundLibrary {
public:
    int DetectDigitalVoices() override
    {
        if (!system_driver || !HasDevice()) return 0;
        return detect_digi_driver(DIGI_AUTODETECT);
    }
    void DetectMusic() override
    {
        if (system_driver && HasDevice()) detect_midi_driver(MIDI_AUTODETECT);
    }
    void ReserveVoices(int digital) override
    {
        if (system_driver) reserve_voices(digital, 0);
    }
    bool Install() override
    {
        // Without the library running there is no sound to install.
        if (!system_driver || !HasDevice()) return false;
        return install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) == 0;
    }
    std::string ErrorText() const override
    {
        if (!system_driver) return "the library is not running";
        return m_device == 0 ? "no sound device" : allegro_error;
    }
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

private:
    bool HasDevice()
    {
        if (m_device < 0) m_device = SoundDevicePresent() ? 1 : 0;
        return m_device == 1;
    }
    int m_device = -1;  ///< looked for once: -1 not yet, 0 none, 1 present
};
}  // namespace

std::unique_ptr<SoundLibrary> MakeAllegroSoundLibrary() { return std::make_unique<AllegroSound>(); }
