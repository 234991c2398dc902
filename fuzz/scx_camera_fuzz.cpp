/*
 * Parses arbitrary bytes as a camera file and, when parsing succeeds, aborts unless every key's
 * state, every take's key index and every editing's take index fall inside their tables.
 * findEditing is also called with each editing's id.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/scx_camera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::formats;
    auto parsed = parseCameraFile({data, size});
    // Rejecting the bytes is an acceptable result; only a parsed file is checked.
    if (!parsed) return 0;
    const ScxCameraFile& file = parsed.value();
    for (const ScxCameraKey& key : file.keys) {
        if (key.state < 0 || static_cast<std::size_t>(key.state) >= file.states.size()) std::abort();
    }
    for (const ScxCameraTake& take : file.takes) {
        for (std::int32_t k : take.keyIndices) {
            if (k < 0 || static_cast<std::size_t>(k) >= file.keys.size()) std::abort();
        }
    }
    for (const ScxCameraEditing& editing : file.editingList) {
        for (std::int32_t t : editing.takeIndices) {
            if (t < 0 || static_cast<std::size_t>(t) >= file.takes.size()) std::abort();
        }
        (void)file.findEditing(editing.id);
    }
    return 0;
}
