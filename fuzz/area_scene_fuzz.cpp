#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/area_scene.h"

// Area and scene records, character records and camera records from arbitrary bytes; the
// first input byte also picks a table header position to stress the generic reader.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::formats;
    const std::span<const std::uint8_t> bytes(data, size);
    auto area = parseArea(bytes);
    if (area && area.value().bytes.size() != size) std::abort();
    auto scene = parseScene(bytes);
    if (scene) {
        for (const auto& a : scene.value().addresses) {
            if (a.offset != 0 && a.offset >= size) std::abort();
        }
    }
    if (size > 0) (void)parseSceneTables(bytes.subspan(1), data[0], data[0] / 2, (data[0] & 1) != 0);
    (void)parseCameraRecord(bytes);

    const ScenePerso perso = decodePersoFields(bytes);
    for (std::size_t at = 0; at < 300; ++at) {
        (void)perso.i16At(at);
        (void)perso.i32At(at);
    }
    if (size >= 4) {
        std::int32_t v;
        std::memcpy(&v, data, 4);
        (void)convertCoordinate(v);
        (void)convertZoneCornerY(v);
        (void)convertAngle(v);
    }
    return 0;
}
