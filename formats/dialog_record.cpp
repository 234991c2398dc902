/*
 * Parses one dialogue record made of an 8-byte header, a run of fixed 64-byte entries, and camera
 * records that start right after the last entry. The header holds the perso id at 0 and the entry
 * count at 2, and the camera count appears twice, at 4 and at 6. The whole record is copied into
 * the Dialog, so the script offsets each entry stores stay usable against Dialog::bytes. Each
 * entry's text offset leads to six NUL-terminated strings stored back to back, each kept both raw
 * and as UTF-8.
 */
#include "formats/dialog_record.h"

#include <cstring>
#include <string>

#include "core/text_encoding.h"
#include "formats/iam_read.h"

namespace velmora::formats {
namespace {

using iam::i16At;
using iam::u32At;

constexpr std::size_t kEntrySize = 64;

// Prefixes the message with the index of the failing entry so a bad record can be located.
Error entryError(std::size_t i, const char* what) {
    return makeError("DIALOG: entry " + std::to_string(i) + ": " + what);
}

}  // namespace

Result<Dialog> parseDialog(std::span<const std::uint8_t> record) {
    if (record.size() < 8) return makeError("DIALOG: record too short");
    // Counts are signed 16-bit values, so negative ones are rejected before they are used as
    // sizes.
    const std::int16_t entryCount = i16At(record, 2);
    const std::int16_t cameraCount = i16At(record, 4);
    if (entryCount < 0 || cameraCount < 0) return makeError("DIALOG: negative counts");
    if (cameraCount != i16At(record, 6)) return makeError("DIALOG: camera count duplicate differs");
    // Worked in 64 bits so the bound test cannot wrap: 3 entries put the cameras at 8 + 3 * 64 =
    // 200.
    const std::uint64_t camerasAt = 8 + std::uint64_t(entryCount) * kEntrySize;
    if (camerasAt + std::uint64_t(cameraCount) * kCameraRecordSize > record.size()) {
        return makeError("DIALOG: entries or cameras out of record");
    }

    Dialog dialog;
    dialog.bytes.assign(record.begin(), record.end());
    dialog.persoId = i16At(record, 0);
    dialog.entries.reserve(entryCount);
    for (std::size_t i = 0; i < std::size_t(entryCount); ++i) {
        const auto e = record.subspan(8 + kEntrySize * i, kEntrySize);
        DialogEntry entry;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::uint32_t condition = u32At(e, 4 * k);
            const std::uint32_t action = u32At(e, 16 + 4 * k);
            // An offset of 0 means no script and always passes, because the record is at least 8
            // bytes long.
            if (condition >= record.size() || action >= record.size()) return entryError(i, "script out of record");
            entry.conditionScripts[k] = condition;
            entry.actionScripts[k] = action;
            entry.nextEntries[k] = i16At(e, 36 + 2 * k);
        }
        entry.id = i16At(e, 44);
        entry.voiceName = iam::textAt(e, 46, 10);
        entry.choiceCamera = i16At(e, 56);
        entry.choiceCameraArg = i16At(e, 58);
        entry.lineCamera = i16At(e, 60);
        entry.lineCameraArg = i16At(e, 62);

        const std::uint32_t textOffset = u32At(e, 32);
        // A text offset of 0 leaves all six texts empty.
        if (textOffset != 0) {
            std::size_t at = textOffset;
            // Each string starts one byte past the previous NUL, so an empty answer costs a single
            // NUL byte.
            for (std::size_t t = 0; t < 6; ++t) {
                // After a string that ends on the record's last byte, the next start equals the
                // size, and this test catches it before memchr runs.
                if (at >= record.size()) return entryError(i, "unterminated text");
                const auto* begin = record.data() + at;
                const void* nul = std::memchr(begin, 0, record.size() - at);
                if (!nul) return entryError(i, "unterminated text");
                const auto len = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - begin);
                entry.rawTexts[t].assign(reinterpret_cast<const char*>(begin), len);
                entry.texts[t] = cp1252ToUtf8(entry.rawTexts[t]);
                at += len + 1;
            }
        }
        dialog.entries.push_back(std::move(entry));
    }

    dialog.cameras.reserve(cameraCount);
    for (std::size_t c = 0; c < std::size_t(cameraCount); ++c) {
        auto cam = parseCameraRecord(record.subspan(static_cast<std::size_t>(camerasAt) + kCameraRecordSize * c,
                                                    kCameraRecordSize));
        // The first camera that fails to parse aborts the whole dialogue with its error.
        if (!cam) return cam.error();
        dialog.cameras.push_back(std::move(cam).value());
    }
    return dialog;
}

}  // namespace velmora::formats
