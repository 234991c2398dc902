#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "formats/save_games.h"

// Slot records, the salvage of the input as a saved-games file cut short, and edits of a
// whole saved-games image driven by the input: a slot number, a name to clear by, and the
// sizes of the buffers handed to writeSaveSlot.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::formats;
    (void)parseSaveSlot({data, size});

    // A cut file keeps its own header when it holds all of it, every slot record it holds
    // whole, and empty slots after them.
    static const std::vector<std::uint8_t> spareHeader(kSaveHeaderSize, 0x48);
    auto rebuilt = salvageSaveFile({data, size}, spareHeader);
    if (!rebuilt || rebuilt.value().size() != kSaveFileSize) std::abort();
    const std::vector<std::uint8_t>& whole = rebuilt.value();
    const bool ownHeader = size >= kSaveHeaderSize;
    if (std::memcmp(whole.data(), ownHeader ? data : spareHeader.data(), kSaveHeaderSize) != 0) std::abort();
    for (std::size_t slot = 0; slot < kSaveSlotCount; ++slot) {
        const std::size_t at = saveSlotOffset(slot);
        if (size >= at + kSaveSlotRecordSize) {
            const std::size_t held = std::min(kSaveSlotSize, size - at);
            if (std::memcmp(whole.data() + at, data + at, held) != 0) std::abort();
        } else if (whole[at] != 0) {
            std::abort();
        }
    }
    if (size < 8) return 0;

    static std::vector<std::uint8_t> file = makeNewSaveFile(std::vector<std::uint8_t>(kSaveHeaderSize, 0)).value();
    static const std::vector<std::uint8_t> state(kSaveStateSize + 2, 1);
    static const std::vector<std::uint8_t> thumbnail(kSaveThumbnailSize + 2, 2);
    int slot = 0;
    for (int i = 0; i < 4; ++i) slot |= data[i] << (8 * i);
    SaveSlotImage image;
    for (std::size_t i = 0; i < 32; ++i) image.name[i] = data[(8 + i) % size];
    image.state = std::span(state).first(kSaveStateSize + data[4] % 3 - 1);
    image.thumbnail = std::span(thumbnail).first(kSaveThumbnailSize + data[5] % 3 - 1);
    const std::size_t headerSize = kSaveHeaderSize + data[6] % 3 - 1;
    const std::vector<std::uint8_t> header(headerSize, 3);
    (void)writeSaveSlot(file, slot % 300 - 20, header, image);
    (void)clearSaveSlot(file, slot);
    const std::string_view name(reinterpret_cast<const char*>(data + 8), size - 8);
    auto cleared = clearSaveSlotsByName(file, name);
    if (!cleared || cleared.value() < 0 || cleared.value() > 256) std::abort();
    (void)gameTimeHourOffset(static_cast<unsigned>(slot), static_cast<unsigned>(data[7]) * 0x01010101u);
    if (file.size() != kSaveFileSize) std::abort();
    return 0;
}
