// Reading the option records from the settings and writing them back, and the display
// mode list of the display page.

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>

#include "game/screens/options_screen.h"

namespace velmora::game {

namespace {

// Upper bound apply puts on the view distance of record 3; a chosen value above it is stored as
// 200.
constexpr std::int32_t kMaxViewDistance = 200;

// Clamps in 64 bits before narrowing, so neither the stored value nor the bounds can overflow; for
// example, clamp32(300, -128, 127) gives 127.
std::int32_t clamp32(std::int64_t v, std::int64_t low, std::int64_t high) {
    return static_cast<std::int32_t>(std::clamp(v, low, high));
}

// A stored choice index, kept inside the record's values so that it never indexes past
// them whatever the header holds.
std::int32_t choiceIndex(std::int64_t stored, std::int32_t count) {
    // The count is also capped at kOptionMaxValues, and a count of 0 or less gives index 0; for
    // example, stored 9 with count 4 gives 3.
    return count <= 0 ? 0 : clamp32(stored, 0, std::min(count, kOptionMaxValues) - 1);
}

// The value a record holds at its current index.
std::int32_t currentValue(const OptionRecord& r) {
    // A bad current index is also pinned to the value columns, so this never reads outside them.
    return r[kOptionValue + std::clamp(r[kOptionCurrent], 0, kOptionMaxValues - 1)];
}

// A binding code from the header; a code no control has (outside 0 to 255) reads as
// unbound rather than reaching the key-name lookup or the input layer.
std::int32_t bindingCode(std::int32_t stored) { return stored >= 0 && stored <= 255 ? stored : 0; }

// The header field of a game choice row; null for the other rows.
template <typename Settings>
auto* gameChoiceField(Settings& s, int record) {
    using Field = std::conditional_t<std::is_const_v<Settings>, const std::int8_t, std::int8_t>;
    // Field takes the constness of Settings, so one switch can serve both read-only and writable
    // settings.
    Field* field = nullptr;
    switch (record) {
    case 4: field = &s.displayOptionRow4; break;
    case 5: field = &s.displayOptionRow5; break;
    case 6: field = &s.displayOptionRow6; break;
    case 7: field = &s.displayOptionRow7; break;
    case 13: field = &s.sound3d; break;
    case 15: field = &s.gameOptionRow15; break;
    case 18: field = &s.gameOptionRow18; break;
    case 25: field = &s.controlOptionRow25; break;
    case 27: field = &s.controlOptionRow27; break;
    default: break;
    }
    return field;
}

// The 16-bit header fields, which clamp reads either as a 0 to 100 slider or as a choice index,
// depending on the record's kind.
std::int16_t* gameWideField(GameSettings& s, int record) {
    switch (record) {
    case 16: return &s.gameOptionRow16;
    case 17: return &s.gameOptionRow17;
    case 23: return &s.controlOptionRow23;
    case 24: return &s.controlOptionRow24;
    default: return nullptr;
    }
}

// The three 32-bit sound attenuation fields behind records 10 to 12; clamp and apply convert
// between them and slider positions.
std::int32_t* soundLevel(GameSettings& s, int record) {
    switch (record) {
    case 10: return &s.soundLevel1;
    case 11: return &s.soundLevel2;
    case 12: return &s.soundLevel3;
    default: return nullptr;
    }
}

// The engine.ini field an added record edits, as an integer.
std::int32_t* addedIntField(EngineSettings& e, int record) {
    // Shared by readAdded and applyAdded; record 74 is handled apart because it is written through
    // an 8-bit cast.
    switch (record) {
    case 75: return &e.supersampling;
    case 84: return &e.film_grain;
    case 85: return &e.crowd_detail;
    case 88: return &e.left_stick_sensitivity;
    case 89: return &e.right_stick_sensitivity;
    case 92: return &e.msaa;
    case 93: return &e.frame_rate;
    default: return nullptr;
    }
}

// Added on/off records; a value of 0 reads as off, and any other value as on.
bool* addedSwitch(EngineSettings& e, int record) {
    switch (record) {
    case 77: return &e.font_scaling;
    case 78: return &e.vector_rune_font;
    case 79: return &e.right_stick_aiming;
    case 80: return &e.widescreen;
    case 81: return &e.enhanced_lighting;
    case 82: return &e.ambient_occlusion;
    case 83: return &e.smooth_light_transitions;
    case 86: return &e.loading_logo;
    case 90: return &e.subtitles;
    default: return nullptr;
    }
}

}  // namespace

// After the range check, a record with no read id is skipped, and added records go to readAdded.
// Game records are matched in this order: choice field, wide field, sound level, view distance,
// runtime list, binding. A record that matches none is left unchanged.
void OptionsScreen::clamp(int record) {
    if (record < 0 || record >= kOptionRecordCount) return;
    OptionRecord& r = records[static_cast<std::size_t>(record)];
    if (r[kOptionReadId] == 0) return;
    if (record >= kGameOptionRecordCount) {
        readAdded(r, record);
        return;
    }
    GameSettings& s = host_.settings();
    const std::int32_t count = r[kOptionValueCount];
    if (const std::int8_t* field = gameChoiceField(s, record)) {
        // The controls sub-page's second switch shows its first value whatever is stored.
        r[kOptionCurrent] = record == 27 ? 0 : choiceIndex(*field, count);
    } else if (std::int16_t* wide = gameWideField(s, record)) {
        // A slider keeps its value in the first value column, and current stays 0 so that
        // currentValue returns that value.
        if (r[kOptionKind] == kOptionSlider) {
            r[kOptionValue] = clamp32(*wide, 0, 100);
            r[kOptionCurrent] = 0;
        } else {
            r[kOptionCurrent] = choiceIndex(*wide, count);
        }
    } else if (std::int32_t* level = soundLevel(s, record)) {
        // Attenuation 0 to 40 maps onto the slider's 100 to 0.
        const double attenuation = *level;
        // Example: attenuation 8 gives 100 − 20 = 80, and 40 gives 0. An attenuation above 40 also
        // reads as 0, and a negative one is clamped to 100.
        r[kOptionValue] = attenuation <= 40.0 ? clamp32(static_cast<std::int64_t>(std::clamp(100.0 - 2.5 * attenuation, 0.0, 100.0)), 0, 100) : 0;
    } else if (record == 3) {
        // Picks the first listed value at or above the stored distance. With values 50, 100, 200,
        // a stored 120 gives index 2. A distance above every value keeps the last index, and a
        // count of 0 gives 0.
        std::int32_t index = std::max(count, 1) - 1;
        for (std::int32_t i = 0; i < count && i < kOptionMaxValues; ++i) {
            if (static_cast<std::int64_t>(r[kOptionValue + i]) >= static_cast<std::int64_t>(s.viewDistance)) {
                index = i;
                break;
            }
        }
        r[kOptionCurrent] = index;
    } else if (record == 2 || record == 8) {
        // The display modes and devices have no fixed values; their count comes from the runtime
        // caption lists, so the record is left alone until its list is built.
        const bool ready = record == 2 ? modesReady : devicesReady;
        if (!ready) return;
        const auto& names = record == 2 ? displayModeNames : deviceNames;
        const std::int32_t remembered = record == 2 ? currentDisplayMode : currentDevice;
        r[kOptionValueCount] = static_cast<std::int32_t>(names.size());
        // The remembered index is kept within the list; for example, 5 with three names gives 2.
        r[kOptionCurrent] = names.empty() ? 0 : clamp32(remembered, 0, static_cast<std::int64_t>(names.size()) - 1);
    } else if (r[kOptionKind] == kOptionBinding) {
        // A binding's header entry is its action plus 14 per configuration, so action 3 in
        // configuration 2 uses entry 31. An entry outside the arrays leaves the record unchanged.
        const std::int64_t entry = std::int64_t{r[kOptionAction]} + 14 * std::int64_t{r[kOptionBindingConfig]};
        if (entry < 0 || entry >= GameSettings::kBindingCount) return;
        const auto i = static_cast<std::size_t>(entry);
        r[kOptionKeyboardCode] = bindingCode(s.keyboardBindings[i]);
        r[kOptionJoystickCode] = bindingCode(s.joystickBindings[i]);
        r[kOptionMouseCode] = bindingCode(s.mouseBindings[i]);
    }
}

// Mirrors clamp field for field. Added records go to applyAdded, and record 2 goes to
// applyDisplayResolution, which tells the host itself. Bindings and rejected devices return before
// settingsChanged.
void OptionsScreen::apply(int record) {
    if (record < 0 || record >= kOptionRecordCount) return;
    OptionRecord& r = records[static_cast<std::size_t>(record)];
    // A zero apply id marks a record with nothing to write back.
    if (r[kOptionApplyId] == 0) return;
    if (record >= kGameOptionRecordCount) {
        applyAdded(r, record);
        return;
    }
    if (record == 2) {
        applyDisplayResolution(record);
        return;
    }
    GameSettings& s = host_.settings();
    const std::int32_t value = currentValue(r);
    if (r[kOptionKind] == kOptionBinding) {
        const std::int64_t entry = std::int64_t{r[kOptionAction]} + 14 * std::int64_t{r[kOptionBindingConfig]};
        if (entry < 0 || entry >= GameSettings::kBindingCount) return;
        const auto i = static_cast<std::size_t>(entry);
        // Binding codes are written as the record holds them, and the return means the host is not
        // told through settingsChanged here.
        s.keyboardBindings[i] = r[kOptionKeyboardCode];
        s.joystickBindings[i] = r[kOptionJoystickCode];
        s.mouseBindings[i] = r[kOptionMouseCode];
        return;
    }
    if (std::int8_t* field = gameChoiceField(s, record)) {
        *field = static_cast<std::int8_t>(clamp32(value, -128, 127));
        // Record 13 is also passed to the host at once, as on or off.
        if (record == 13) host_.setSound3dMode(value != 0);
    } else if (std::int16_t* wide = gameWideField(s, record)) {
        *wide = static_cast<std::int16_t>(clamp32(value, -32768, 32767));
    } else if (std::int32_t* level = soundLevel(s, record)) {
        // The inverse of clamp's mapping: slider 80 gives (100 − 80) × 0.4 = 8, truncated toward
        // zero.
        const double v = std::clamp(r[kOptionValue], 0, 100);
        *level = static_cast<std::int32_t>((100.0 - v) * 0.4);
        if (record == 10) host_.testVoiceVolume();
    } else if (record == 3) {
        s.viewDistance = static_cast<std::uint32_t>(clamp32(value, 0, kMaxViewDistance));
    } else if (record == 8) {
        const std::int32_t index = r[kOptionCurrent];
        // The index must name a listed device and fit the 8-bit header field.
        if (index < 0 || static_cast<std::size_t>(index) >= deviceNames.size() || index > 255) return;
        currentDevice = index;
        s.graphicsDevice = static_cast<std::uint8_t>(index);
        s.graphicsDeviceNext = 0;
        // Re-reads rows 3 to 7 from the header, so their shown indices match the stored values
        // after the device change.
        for (int row = 3; row <= 7; ++row) clamp(row);
    }
    // Reached by every game record that was not returned early, including one that matched no
    // branch.
    host_.settingsChanged();
}

void OptionsScreen::readAdded(OptionRecord& r, int record) {
    EngineSettings& e = host_.engineSettings();
    // Slot 0 is the value 1, followed by each of 2, 4 and 8 that the host supports, in order.
    // Current is the last offered count not above msaa. For example, if 2 and 8 are supported and
    // msaa is 4, the values are 1, 2, 8 and current is 1.
    if (record == 92) {
        // The sample counts offered are those the GPU has; rebuilt on every read.
        static constexpr std::int32_t kCounts[] = {2, 4, 8};
        static constexpr std::int32_t kCaptions[] = {4, 5, 25};
        // Clears every column first, so no entry from an earlier read with more supported counts
        // is left behind.
        for (int i = 0; i < kOptionMaxValues; ++i) {
            r[kOptionValue + i] = 0;
            r[kOptionValueText + i] = -1;
            r[kOptionValueGroup + i] = -1;
        }
        r[kOptionValue] = 1;
        r[kOptionValueText] = 62;
        r[kOptionValueGroup] = 0;
        int n = 1;
        std::int32_t current = 0;
        for (int i = 0; i < 3; ++i) {
            if (!host_.msaaSupported(kCounts[i])) continue;
            r[kOptionValue + n] = kCounts[i];
            r[kOptionValueText + n] = kCaptions[i];
            r[kOptionValueGroup + n] = kEngineTextGroup;
            if (kCounts[i] <= e.msaa) current = n;
            ++n;
        }
        r[kOptionValueCount] = n;
        r[kOptionCurrent] = current;
        return;
    }
    // The stick sensitivities are sliders: the field is copied into the first value column,
    // clamped to 0 to 100.
    if (record == 88 || record == 89) {
        r[kOptionValue] = std::clamp(*addedIntField(e, record), 0, 100);
        r[kOptionCurrent] = 0;
        return;
    }
    std::int32_t stored = 0;
    if (record == 74) {
        stored = e.texture_filter;
    } else if (const std::int32_t* field = addedIntField(e, record)) {
        stored = *field;
    } else if (const bool* on = addedSwitch(e, record)) {
        stored = *on ? 1 : 0;
    } else {
        return;
    }
    // The last matching value wins; a stored value missing from the list gives index 0.
    std::int32_t current = 0;
    for (std::int32_t i = 0; i < r[kOptionValueCount] && i < kOptionMaxValues; ++i) {
        if (r[kOptionValue + i] == stored) current = i;
    }
    r[kOptionCurrent] = current;
}

// Writes the value at the current index back; integer fields take it unclamped. A record with no
// engine field returns without telling the host.
void OptionsScreen::applyAdded(const OptionRecord& r, int record) {
    EngineSettings& e = host_.engineSettings();
    const std::int32_t value = currentValue(r);
    if (record == 74) {
        e.texture_filter = static_cast<std::uint8_t>(clamp32(value, 0, 255));
    } else if (std::int32_t* field = addedIntField(e, record)) {
        *field = value;
    } else if (bool* on = addedSwitch(e, record)) {
        *on = value != 0;
    } else {
        return;
    }
    host_.settingsChanged();
}

void OptionsScreen::enumerateDisplayModes() {
    // Starts from the host's list; the stored resolution is added if it is missing, so the current
    // setting can be chosen.
    displayModes = host_.displayModes();
    const GameSettings& s = host_.settings();
    const std::int32_t width = s.displayWidth;
    const std::int32_t height = s.displayHeight;
    const auto area = [](const Host::DisplayMode& m) { return std::int64_t{m.width} * m.height; };
    // A zero width or height means nothing is stored, so nothing is added and current stays 0.
    if (width != 0 && height != 0) {
        const bool listed = std::any_of(displayModes.begin(), displayModes.end(),
                                        [&](const Host::DisplayMode& m) { return m.width == width && m.height == height; });
        if (!listed) {
            // Placed before the first mode of larger area, which keeps an area-ordered list in
            // order. For example, 1280×720 goes between 1024×768 and 1280×1024. Its depth is the
            // first mode's, or 32 when the list is empty.
            const Host::DisplayMode stored{width, height, displayModes.empty() ? 32 : displayModes.front().depth};
            const auto at = std::find_if(displayModes.begin(), displayModes.end(),
                                         [&](const Host::DisplayMode& m) { return area(m) > area(stored); });
            displayModes.insert(at, stored);
        }
    }
    displayModeNames.clear();
    currentDisplayMode = 0;
    for (std::size_t i = 0; i < displayModes.size(); ++i) {
        const Host::DisplayMode& m = displayModes[i];
        // Captions read like "800 x 600 x 32 bpp".
        displayModeNames.push_back(std::to_string(m.width) + " x " + std::to_string(m.height) + " x " +
                                   std::to_string(m.depth) + " bpp");
        if (m.width == width && m.height == height && currentDisplayMode == 0) {
            currentDisplayMode = static_cast<std::int32_t>(i);
        }
    }
    // Marked ready before clamp(2), which otherwise skips record 2, so that the count and current
    // index are copied into the record.
    modesReady = true;
    clamp(2);
}

void OptionsScreen::applyDisplayResolution(int record) {
    if (record < 0 || record >= kOptionRecordCount) return;
    const std::int32_t index = records[static_cast<std::size_t>(record)][kOptionCurrent];
    // An index that names no listed mode leaves everything unchanged.
    if (index < 0 || static_cast<std::size_t>(index) >= displayModes.size()) return;
    const Host::DisplayMode& m = displayModes[static_cast<std::size_t>(index)];
    // The header keeps 16 bits a side; a size it cannot hold is not stored as another one.
    if (m.width <= 0 || m.width > 0xFFFF || m.height <= 0 || m.height > 0xFFFF) return;
    // Remembered only once the size has been accepted, so a rejected mode keeps the previous
    // current index.
    currentDisplayMode = index;
    GameSettings& s = host_.settings();
    s.displayWidth = static_cast<std::uint16_t>(m.width);
    s.displayHeight = static_cast<std::uint16_t>(m.height);
    host_.applyDisplayMode(m.width, m.height);
    host_.settingsChanged();
}

}  // namespace velmora::game
