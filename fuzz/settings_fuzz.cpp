#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "game/screens/engine_settings.h"
#include "game/screens/game_settings.h"

// Any bytes as engine.ini text parse, and what is written from them reads back the same; any
// bytes as a settings header either fail cleanly or write back the header they came from.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velmora::game::EngineSettings;
    using velmora::game::GameSettings;
    const EngineSettings engine = EngineSettings::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (EngineSettings::parse(engine.serialize()) != engine) std::abort();

    const auto header = GameSettings::fromHeader(std::span<const std::uint8_t>(data, size));
    if (!header.ok()) return 0;
    const auto written = header.value().toHeader();
    if (written.size() != GameSettings::kHeaderSize) std::abort();
    // Only the version and, from an older header, the two device bytes may change.
    for (std::size_t i = 0; i < written.size(); ++i) {
        const bool mayChange = (i >= 8 && i < 12) || i == 1444 || i == 1445;
        if (!mayChange && written[i] != data[i]) std::abort();
    }
    return 0;
}
