/*
 * Turns a bound control (device and code) into the text shown for it. A linear search of the
 * key-name table gives the English name. For keyboard keys, a one-character name is replaced by
 * the character the player's keyboard types, falling back to the US keyboard. A national layout in
 * the host's language can override any keyboard key's name.
 */
#include "game/ui/key_names.h"

namespace velmora::game {

int usVirtualKey(std::uint32_t scanCode) {
    constexpr std::string_view kTopRow = "QWERTYUIOP";   // scan codes 16-25
    constexpr std::string_view kHomeRow = "ASDFGHJKL";   // 30-38
    constexpr std::string_view kBottomRow = "ZXCVBNM";   // 44-50
    // Scan codes 2 to 10 give '1' to '9': 2 + 47 = 49, the ASCII code of '1'.
    if (scanCode >= 2 && scanCode <= 10) return static_cast<int>(scanCode) + 47;
    if (scanCode == 11) return '0';
    if (scanCode >= 16 && scanCode <= 25) return kTopRow[scanCode - 16];
    if (scanCode >= 30 && scanCode <= 38) return kHomeRow[scanCode - 30];
    if (scanCode >= 44 && scanCode <= 50) return kBottomRow[scanCode - 44];
    switch (scanCode) {
        case 12: return 189;
        case 13: return 187;
        case 26: return 219;
        case 27: return 221;
        case 51: return 188;
        case 53: return 191;
        case 55: return 106;
        case 74: return 109;
        case 78: return 107;
        case 83: return 110;
        case 86: return 226;
        default: return 0;
    }
}

std::string keyNameFromScanCode(int device, std::uint32_t code, const KeyNameHost& host) {
    const KeyName* row = nullptr;
    for (const KeyName& candidate : kKeyNames) {
        if (candidate.code == code && static_cast<int>(candidate.device) == device) {
            row = &candidate;
            break;
        }
    }
    // Only joystick codes 58 and 59 have names outside the table; any other unmatched control
    // yields an empty string.
    if (!row) {
        if (device == 2 && code == 58) return "JoyPad LT";
        if (device == 2 && code == 59) return "JoyPad RT";
        return {};
    }
    std::string name(row->name);
    if (device != 1) return name;
    if (name.size() < 2) {
        // A key that types a character is shown as that character, as the player's
        // keyboard has it when the host can tell.
        const int typed = host.typedCharacter ? host.typedCharacter(code) : usVirtualKey(code);
        name = typed != 0 ? std::string(1, static_cast<char>(static_cast<std::uint8_t>(typed))) : std::string();
    }
    // Only the first layout with the host's language is searched, and its pair for this scan code
    // wins even over a multi-character name.
    for (const KeyboardLayout& layout : kKeyboardLayouts) {
        if (layout.language != host.language) continue;
        for (const auto& [character, scanCode] : layout.pairs) {
            if (scanCode == code) return std::string(1, static_cast<char>(character));
        }
        break;
    }
    return name;
}

}  // namespace velmora::game
