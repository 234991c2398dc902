/*
 * Holds the added option texts in French and English as UTF-8 and returns one of them converted to
 * Windows-1252, the encoding of the game's own texts. The language is chosen by comparing the
 * game's first interface label with the French word. The conversion decodes each code point and
 * maps it back to its Windows-1252 byte by searching the code page through cp1252CodePoint.
 */
#include "game/ui/option_fields.h"

#include "core/text_encoding.h"

namespace velmora::game {

// clang-format off
const std::array<std::string_view, kEngineTextCount> kEngineTextsFrench{
    "Filtrage des textures", "Bilinéaire", "Au plus proche", "Suréchantillonnage", "2x", "4x",
    "Améliorations interface", "Mise à l'échelle des polices", "Police runique vectorielle",
    "Visée au stick droit", "Écran large", "Éclairage amélioré", "Occlusion ambiante",
    "Transitions de lumière douces", "Grain de pellicule", "Détail de la foule", "Original", "Max",
    "Logo de chargement", "Améliorations manette", "Sensibilité stick gauche", "Sensibilité stick droit",
    "Sous-titres", "Améliorations vidéo", "MSAA", "8x", "Fréquence d'images", "30 fps", "60 fps",
};

const std::array<std::string_view, kEngineTextCount> kEngineTextsEnglish{
    "Texture Filtering", "Bilinear", "Nearest", "Supersampling", "2x", "4x", "Interface Enhancement",
    "Font Scaling", "Vector Rune Font", "Right Stick Aiming", "Widescreen", "Enhanced Lighting",
    "Ambient Occlusion", "Smooth Light Transitions", "Film Grain", "Crowd Detail", "Original", "Max",
    "Loading Logo", "Joypad Enhancement", "Left Stick Sensitivity", "Right Stick Sensitivity", "Subtitles",
    "Video Enhancement", "MSAA", "8x", "Frame Rate", "30 fps", "60 fps",
};
// clang-format on

namespace {

// The Windows-1252 byte of a code point; '?' for one the code page cannot show.
char cp1252Byte(std::uint32_t codePoint) {
    if (codePoint < 0x80) return static_cast<char>(codePoint);
    for (int b = 0x80; b <= 0xFF; ++b) {
        if (cp1252CodePoint(static_cast<std::uint8_t>(b)) == codePoint) return static_cast<char>(b);
    }
    return '?';
}

// UTF-8 to Windows-1252. A broken sequence becomes '?' rather than stray high bytes.
std::string toCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        // The lead byte gives the sequence length; a stray continuation byte (10xxxxxx) or a lead
        // above 0xF7 gives 0, which is reported as '?'.
        int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > utf8.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        // Keeps the lead's payload bits: 0x7F >> 2 is 0x1F for a two-byte lead. For 'é' (C3 A9),
        // cp starts at 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        std::uint32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
        bool ok = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
            ok = ok && (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        out.push_back(ok ? cp1252Byte(cp) : '?');
        // On a bad continuation only the lead is consumed, so the byte that broke the sequence is
        // read again as a new lead.
        i += ok ? static_cast<std::size_t>(length) : 1;
    }
    return out;
}

}  // namespace

std::string engineOptionText(int n, GameLanguage language) {
    if (n < 0 || n >= kEngineTextCount) return std::string();
    const auto& texts = language == GameLanguage::French ? kEngineTextsFrench : kEngineTextsEnglish;
    return toCp1252(texts[static_cast<std::size_t>(n)]);
}

GameLanguage optionsTextLanguage(const std::string& label) {
    // The comparison is exact over five bytes: the word in UTF-8 (six bytes), or the word with
    // anything after it, selects English.
    return label == std::string_view("Vid\xE9o", 5) ? GameLanguage::French : GameLanguage::English;
}

}  // namespace velmora::game
