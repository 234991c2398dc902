#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "formats/area_scene.h"

namespace velmora::formats {

// One dialogue entry: a spoken line, up to four answers with their scripts and follow-ups.
struct DialogEntry {
    std::array<std::uint32_t, 4> conditionScripts{};  // offsets in Dialog::bytes, 0: none
    std::array<std::uint32_t, 4> actionScripts{};     // offsets in Dialog::bytes, 0: none
    // 0 the line, 1 to 4 the answers (empty: no answer), 5 the prompt (empty: none).
    std::array<std::string, 6> texts;                 // UTF-8
    std::array<std::string, 6> rawTexts;              // as stored, shown by the dialogue player
    std::array<std::int16_t, 4> nextEntries{};        // negative: the dialogue ends
    std::int16_t id = 0;
    std::string voiceName;                            // + ".3dm" names the lip-sync stream
    std::int16_t choiceCamera = 0;                    // -1: none
    std::int16_t choiceCameraArg = 0;
    std::int16_t lineCamera = 0;                      // -1: none
    std::int16_t lineCameraArg = 0;
};

// One record of IAM/DIALOG.
struct Dialog {
    std::int16_t persoId = 0;
    std::vector<DialogEntry> entries;
    std::vector<CameraRecord> cameras;
    std::vector<std::uint8_t> bytes;  // the whole record; script offsets point here
};

Result<Dialog> parseDialog(std::span<const std::uint8_t> record);

}  // namespace velmora::formats
