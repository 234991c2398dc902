#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/adp_stream.h"
#include "audio/sound_device.h"

// The first byte picks the configuration and a looping flag; the rest is the stream file.
// Every decode must stay within what was asked, in whole frames, whatever the bytes; then
// the same file goes through the mixer as a stream buffer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velmora::audio::AdpStream;
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    const AdpStream::Config config{(control & 1) != 0 ? 22050u : 22080u, (control & 2) != 0 ? 2u : 1u, 30};
    const std::uint32_t track = (control & 4) != 0 ? 0xFFFFFFFFu : (control >> 4);
    auto file = std::make_shared<const std::vector<std::uint8_t>>(data + 1, data + size);

    auto opened = AdpStream::open(file, config, track);
    if (!opened) return 0;
    AdpStream stream = opened.value();
    constexpr std::int16_t kGuard = 0x5A5A;
    std::vector<std::int16_t> out;
    std::uint32_t request = 4 + (control & 0xF0u) * 8;
    for (int call = 0; call < 256; ++call) {
        out.assign(request / 2 + 16, kGuard);
        auto r = stream.decode(out.data(), request);
        for (std::size_t i = (request & ~3u) / 2; i < out.size(); ++i) {
            if (out[i] != kGuard) std::abort();
        }
        if (!r) {
            if (call % 2 == 0) break;
            stream.reset();
            continue;
        }
        if (r.value() > request || r.value() % 4 != 0) std::abort();
        if (r.value() == 0) break;
        request = (request * 5 + 6) % 0x4000 + 1;  // odd sizes too
    }

    velmora::audio::SoundDevice device;
    const std::uint16_t handle = device.createStream(opened.value(), (control & 8) != 0);
    device.setFrequency(handle, 100 + control * 300u);
    device.play(handle, true, true);
    std::vector<std::int16_t> mixed(2 * 1024);
    for (int call = 0; call < 8; ++call) device.render(mixed.data(), 1024);
    return 0;
}
