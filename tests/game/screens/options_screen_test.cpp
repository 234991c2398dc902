/*
 * Tests the options screen against a scripted host. The fixture builds a UI system, a
 * TestOptionsHost that records its callbacks, and an OptionsScreen bound to both. It then drives
 * the screen by switching page classes and feeding inputs through menuInput. Free-standing tests
 * check the static record tables, the slider colours and the engine texts. The fixture tests check
 * how clamp reads settings into records, how apply and presses write them back, binding capture,
 * entry layout, the quad budget of drawn pages and the save prompt. Tests preset the host's public
 * fields, then enter a page and inspect header, engine, changes and calls.
 */
#include "game/screens/options_screen.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/ui/ui_instance.h"
#include "game/ui/text_surface.h"
#include "game/ui/ui_draw.h"
#include "game/ui/particle_emitter.h"
#include "game/ui/ui_predraw_hooks.h"
#include "render/ui2d_list.h"
#include "tests/game/ui/text_test_fonts.h"

namespace velmora::game {
namespace {

// Fake host: each getter hands back one of its public fields so a test can preset what the screen
// reads, and each action appends a text to calls so tests can check arguments and order through
// calls.back().
class TestOptionsHost : public OptionsScreen::Host {
public:
    GameSettings header;
    EngineSettings engine;
    std::vector<DisplayMode> modes;
    // msaaSupported answers from this set; the engine-settings test narrows it to {2} to shorten
    // the MSAA choice list.
    std::set<int> msaa{2, 4, 8};
    std::map<int, std::uint32_t> held;  // device -> code of the control held down
    // slotPresent answers from this set; SetUp adds 29 before initialize, and the quad test
    // replaces it with {9} before initializing again.
    std::set<int> slots;
    // Tests compare it against a snapshot taken just before the action, so calls made while pages
    // are entered do not count.
    int changes = 0;
    std::vector<std::string> calls;

    GameSettings& settings() override { return header; }
    EngineSettings& engineSettings() override { return engine; }
    void settingsChanged() override { ++changes; }
    void testVoiceVolume() override { calls.push_back("testVoiceVolume"); }
    // Returns a copy, so the screen sees the list as it stood when the display page was entered.
    std::vector<DisplayMode> displayModes() override { return modes; }
    void applyDisplayMode(int width, int height) override {
        calls.push_back("applyDisplayMode " + std::to_string(width) + " " + std::to_string(height));
    }
    std::string graphicsDeviceName() override { return "Test GPU"; }
    bool msaaSupported(int samples) override { return msaa.count(samples) != 0; }
    // A device missing from held reports code 0 and false, so a running capture sees no press
    // until a test fills held.
    bool firstPressedButton(int device, std::uint32_t& code) override {
        const auto it = held.find(device);
        code = it != held.end() ? it->second : 0;
        return it != held.end();
    }
    bool slotPresent(int slot) override { return slots.count(slot) != 0; }
    void activateSlot(int slot) override { calls.push_back("activateSlot " + std::to_string(slot)); }
};

// Members are built in declaration order, so screen is constructed after the system and host it is
// given.
class OptionsScreenTest : public ::testing::Test {
protected:
    ui::System system;
    TestOptionsHost host;
    OptionsScreen screen{system, host};
    ui::Instance instance;

    void SetUp() override {
        // The same slot code 35 is handed to the draw hook's state in the quad test.
        instance.slotCode = 35;
        host.slots.insert(29);  // opened from the start menu
        // Initialized only after slotCode and slots are set, so the screen starts in the state the
        // layout test expects.
        screen.initialize(instance);
    }

    // Entering the page that is already current reads its records again; tests rely on this after
    // editing the header.
    void enter(std::uint32_t page) { system.switchClass(instance, system.classAt(page)); }
    // The controls page keeps the device chosen there: 1 keyboard, 2 joypad.
    void chooseDevice(int mode) {
        // The selection is written while the controls page is current, and only then is another
        // page entered.
        enter(OptionsScreen::kControlsPage);
        system.widgets[static_cast<std::size_t>(screen.entryList)].selectedPosition = mode;
        enter(OptionsScreen::kConfigurationsPage);
    }
    // Maps a list position to its element through screen.entries; valid positions run from 0 to
    // kPositions - 1.
    const ui::Element& entry(int position) {
        return system.elements[static_cast<std::size_t>(screen.entries[static_cast<std::size_t>(position)])];
    }
    // Linear scan for the position whose element shows the record; gives -1 when the current page
    // does not show it.
    int positionOf(int record) {
        for (int p = 0; p < OptionsScreen::kPositions; ++p) {
            if (entry(p).value == record) return p;
        }
        return -1;
    }
    void press(int record, std::uint32_t input) {
        const int p = positionOf(record);
        // On failure this ASSERT only leaves the helper; the calling test carries on.
        ASSERT_GE(p, 0) << "record " << record << " is not on the page";
        system.widgets[static_cast<std::size_t>(screen.entryList)].selectedPosition = p;
        // The input is set for this one menuInput call and then cleared, so press(record, 0) polls
        // a running capture with no input.
        instance.input = input;
        screen.menuInput(instance, screen.entryList);
        instance.input = 0;
    }
    // The screen's working copy of record n, not kOptionRecordDefs, so it reflects clamp, apply
    // and presses.
    const OptionRecord& record(int n) { return screen.records[static_cast<std::size_t>(n)]; }
};

// The game's option records: their number, columns and next-row links, and the binding rows'
// configuration, action and label.
TEST(OptionRecordTable, RowsColumnsLinksAndBindings) {
    struct Binding {
        int row, config, action, label;
    };
    const std::vector<Binding> bindings{
        {29, 0, 2, 36},  {30, 0, 3, 37},  {31, 0, 0, 38},  {32, 0, 1, 39},  {33, 0, 10, 79}, {34, 0, 4, 42},
        {35, 0, 5, 43},  {36, 0, 7, 44},  {37, 0, 11, 45}, {38, 0, 13, 46}, {40, 1, 2, 36},  {41, 1, 3, 37},
        {42, 1, 0, 38},  {43, 1, 1, 39},  {44, 1, 4, 42},  {45, 1, 5, 48},  {46, 1, 11, 49}, {48, 2, 2, 36},
        {49, 2, 3, 37},  {50, 2, 10, 40}, {51, 2, 11, 41}, {52, 2, 4, 51},  {53, 2, 8, 42},  {54, 2, 5, 52},
        {55, 2, 6, 53},  {56, 2, 13, 54}, {57, 2, 0, 38},  {58, 2, 1, 39},  {59, 2, 9, 82},  {60, 2, 12, 83},
        {62, 3, 1, 36},  {63, 3, 0, 37},  {64, 3, 10, 40}, {65, 3, 11, 41}, {66, 3, 2, 52},  {67, 3, 3, 53},
        {68, 3, 4, 56},  {69, 3, 5, 57},  {70, 3, 6, 58},  {71, 3, 7, 59}};
    // 74 game rows, each with 35 columns.
    ASSERT_EQ(kOptionRecordDefs.size(), 74u);
    ASSERT_EQ(kOptionRecordDefs[0].columns.size(), 35u);
    std::set<int> bindingRows;
    for (const Binding& b : bindings) {
        const OptionRecord& r = kOptionRecordDefs[static_cast<std::size_t>(b.row)];
        SCOPED_TRACE("binding row " + std::to_string(b.row));
        EXPECT_EQ(r[kOptionKind], kOptionBinding);
        EXPECT_EQ(r[kOptionBindingConfig], b.config);
        EXPECT_EQ(r[kOptionAction], b.action);
        EXPECT_EQ(r[kOptionLabelText], b.label);
        // Every binding row shares the same apply and read ids.
        EXPECT_EQ(static_cast<std::uint32_t>(r[kOptionApplyId]), 0x4902C0u);
        EXPECT_EQ(static_cast<std::uint32_t>(r[kOptionReadId]), 0x490320u);
        bindingRows.insert(b.row);
    }
    for (int row = 0; row < 74; ++row) {
        const OptionRecord& r = kOptionRecordDefs[static_cast<std::size_t>(row)];
        SCOPED_TRACE("row " + std::to_string(row));
        // Rows chain 0 to 73 through their next-row column, and row 73 ends the chain with 0.
        EXPECT_EQ(r[kOptionNextRow], row == 73 ? 0 : row + 1);
        // The binding list is exhaustive: rows 29-38, 40-46, 48-60 and 62-71, 40 in all, and no
        // other row is a binding.
        EXPECT_EQ(r[kOptionKind] == kOptionBinding, bindingRows.count(row) != 0);
        for (const int unread : {5, 8, 9, 10, 11, 12, 29, 30, 31, 32, 33}) EXPECT_EQ(r[unread], 0) << "column " << unread;
        // Only choice rows count captions. For example, a choice with 3 values needs text ids >= 0
        // and group 0 in slots 0..2, then -1 in both columns after that; every other kind has -1
        // throughout.
        const int count = r[kOptionKind] == kOptionChoice ? r[kOptionValueCount] : 0;
        for (int i = 0; i < kOptionMaxValues; ++i) {
            EXPECT_EQ(r[kOptionValueText + i] >= 0, i < count) << "caption " << i;
            EXPECT_EQ(r[kOptionValueGroup + i], i < count ? 0 : -1) << "caption group " << i;
        }
    }
    // A few rows by the values they store and show.
    const OptionRecord& distance = kOptionRecordDefs[3];
    // Row 3 holds two runs of five: columns 23-27 hold 25 to 200, and columns 13-17 hold 7 down to
    // 3.
    EXPECT_EQ((std::vector<int>{distance[23], distance[24], distance[25], distance[26], distance[27]}),
              (std::vector<int>{25, 50, 100, 150, 200}));
    EXPECT_EQ((std::vector<int>{distance[13], distance[14], distance[15], distance[16], distance[17]}),
              (std::vector<int>{7, 6, 5, 4, 3}));
    EXPECT_EQ(kOptionRecordDefs[72][kOptionKind], kOptionBack);
    EXPECT_EQ(kOptionRecordDefs[73][kOptionKind], kOptionRestoreDefaults);
    EXPECT_EQ(static_cast<std::uint32_t>(kOptionRecordDefs[27][kOptionReadId]), 0x4903C0u);

    // Pages: every record exists, and a binding page shows only its own configuration.
    const std::map<std::uint32_t, int> configOf{{0x4DD6A8, 0}, {0x4DD710, 1}, {0x4DD778, 2}, {0x4DD7E0, 3}};
    // Game rows fill 0-73 and the added records follow from 74, making 94 in total.
    std::array<OptionRecord, 94> all{};
    std::copy(kOptionRecordDefs.begin(), kOptionRecordDefs.end(), all.begin());
    std::copy(kAddedOptionRecordDefs.begin(), kAddedOptionRecordDefs.end(), all.begin() + 74);
    for (const OptionPage& page : kPages) {
        for (const OptionPageSlot& slot : page.slots) {
            ASSERT_GE(slot.record, -1);
            ASSERT_LT(slot.record, 94);
            const auto c = configOf.find(page.pageClass);
            // Only filled slots on a page listed in configOf whose record has the binding kind in
            // column 0 are checked.
            if (slot.record >= 0 && c != configOf.end() && all[static_cast<std::size_t>(slot.record)][0] == kOptionBinding) {
                EXPECT_EQ(all[static_cast<std::size_t>(slot.record)][kOptionBindingConfig], c->second);
            }
        }
    }
    for (const OptionModeSlot& m : kModeSlots) {
        const OptionRecord& r = all[static_cast<std::size_t>(m.record)];
        EXPECT_EQ(r[kOptionKind], kOptionBinding) << m.record;
        // configOf.at throws for a page class not in the map, which fails the test.
        EXPECT_EQ(r[kOptionBindingConfig], configOf.at(m.pageClass)) << m.record;
    }
}

// At level 0 the right corners match the left ones (0x64FFF500, 0x647F7A00); the green falls
// to 0 at 100. Alpha and red never change, whatever the level.
TEST(OptionSlider, ColoursKeepAlphaAndRed) {
    struct Case {
        std::int32_t level;
        std::uint32_t top, bottom;
    };
    // The -20 and 900 cases read like 0 and 100, so the level is held to 0..100; at 50 the greens
    // roughly halve (0xF5 to 0x7B, 0x7A to 0x3D).
    for (const Case& c : std::vector<Case>{{0, 0x64FFF500, 0x647F7A00},
                                           {50, 0x64FF7B00, 0x647F3D00},
                                           {100, 0x64FF0000, 0x647F0000},
                                           {-20, 0x64FFF500, 0x647F7A00},
                                           {900, 0x64FF0000, 0x647F0000}}) {
        const ui::OptionSliderColours colours = ui::optionSliderColours(c.level);
        EXPECT_EQ(colours.top, c.top) << c.level;
        EXPECT_EQ(colours.bottom, c.bottom) << c.level;
    }
}

TEST(OptionTexts, FrenchIsWindows1252AndOutOfRangeIsEmpty) {
    EXPECT_EQ(engineOptionText(10, GameLanguage::French), "\xC9" "cran large");
    EXPECT_EQ(engineOptionText(7, GameLanguage::French), "Mise \xE0 l'\xE9" "chelle des polices");
    EXPECT_EQ(engineOptionText(10, GameLanguage::English), "Widescreen");
    EXPECT_EQ(engineOptionText(29, GameLanguage::English), "");
    EXPECT_EQ(engineOptionText(-1, GameLanguage::French), "");
    // Every French text is scanned for the UTF-8 lead byte 0xC3.
    for (int n = 0; n < kEngineTextCount; ++n) {
        for (const char c : engineOptionText(n, GameLanguage::French)) {
            EXPECT_NE(static_cast<unsigned char>(c), 0xC3u) << "text " << n << " kept a UTF-8 lead byte";
        }
    }
    // The length 5 is given explicitly. The single byte 0xE9 marks French text, while its two-byte
    // UTF-8 form falls back to English.
    EXPECT_EQ(optionsTextLanguage(std::string("Vid\xE9o", 5)), GameLanguage::French);
    EXPECT_EQ(optionsTextLanguage("Vid\xC3\xA9o"), GameLanguage::English);  // UTF-8 is not the game's text
    EXPECT_EQ(optionsTextLanguage("Video"), GameLanguage::English);
}

TEST_F(OptionsScreenTest, VolumeSlidersConvertAttenuationBothWays) {
    struct Case {
        std::int32_t attenuation;
        std::int32_t slider;
    };
    // Reading: 100 - 2.5 x attenuation, 0 past 40; out-of-range headers stay on the slider.
    for (const Case& c : std::vector<Case>{{40, 0}, {0, 100}, {20, 50}, {41, 0}, {1, 97}, {-8, 100}}) {
        // clamp(11) reads soundLevel2. Worked cases: 1 gives 100 - 2.5 = 97.5, shown as 97; 41 is
        // past 40 and gives 0; -8 would give 120 and stays at 100.
        host.header.soundLevel2 = c.attenuation;
        screen.clamp(11);
        EXPECT_EQ(record(11)[kOptionValue], c.slider) << "attenuation " << c.attenuation;
    }
    // Writing: the attenuation truncated from (100 - v) x 0.4.
    for (const Case& c : std::vector<Case>{{40, 0}, {0, 100}, {20, 50}, {38, 3}, {10, 75}}) {
        // apply(10) writes soundLevel1. For example, slider 3 gives 97 x 0.4 = 38.8, truncated to
        // 38.
        screen.records[10][kOptionValue] = c.slider;
        screen.apply(10);
        EXPECT_EQ(host.header.soundLevel1, c.attenuation) << "slider " << c.slider;
    }
    // Applying the voice slider ends with a test of the new volume.
    EXPECT_EQ(host.calls.back(), "testVoiceVolume");
}

TEST_F(OptionsScreenTest, ReadingClampsWhatTheHeaderHolds) {
    struct Case {
        int row;
        std::int8_t stored;
        std::int32_t current;
    };
    for (const Case& c : std::vector<Case>{{4, 7, 1}, {4, -3, 0}, {6, 99, 4}, {7, 2, 2}, {18, -128, 0}, {27, 1, 0}}) {
        // One stored byte goes into all five header fields, so each case checks whichever row it
        // names; the current index is the stored value held to the row's range, as 99 becomes 4 on
        // row 6.
        host.header.displayOptionRow4 = host.header.displayOptionRow6 = host.header.displayOptionRow7 = c.stored;
        host.header.gameOptionRow18 = host.header.controlOptionRow27 = c.stored;
        screen.clamp(c.row);
        EXPECT_EQ(record(c.row)[kOptionCurrent], c.current) << "row " << c.row << " stored " << int{c.stored};
    }
    // The view distance shows the first value not below the stored one, the last past 200.
    for (const auto& [stored, current] : std::vector<std::pair<std::uint32_t, int>>{{120, 3}, {25, 0}, {0, 0}, {999, 4}}) {
        host.header.viewDistance = stored;
        screen.clamp(3);
        EXPECT_EQ(record(3)[kOptionCurrent], current) << stored;
    }
    // Binding codes no control has read as unbound.
    host.header.keyboardBindings[2] = -7;
    host.header.mouseBindings[2] = 100000;
    host.header.joystickBindings[2] = 50;
    screen.clamp(29);
    EXPECT_EQ(record(29)[kOptionKeyboardCode], 0);
    EXPECT_EQ(record(29)[kOptionMouseCode], 0);
    EXPECT_EQ(record(29)[kOptionJoystickCode], 50);
}

TEST_F(OptionsScreenTest, ChoicesCycleAndWriteTheHeaderAtOnce) {
    enter(0x4DD570);  // game page
    // Set between two entries so the second entry reads the value into the record.
    host.header.gameOptionRow16 = 2;
    enter(0x4DD570);
    const int before = host.changes;
    // Row 16 has three values: right from 2 wraps to 0, left from 0 wraps to 2, and each press
    // notifies the host once.
    press(16, ui::kInputRight);
    EXPECT_EQ(host.header.gameOptionRow16, 0);  // wraps from the last value
    press(16, ui::kInputLeft);
    EXPECT_EQ(host.header.gameOptionRow16, 2);
    EXPECT_EQ(host.changes, before + 2);
    EXPECT_TRUE(screen.changed);

    enter(0x4DD4A0);  // display page
    press(3, ui::kInputLeft);
    EXPECT_EQ(host.header.viewDistance, 100u);
}

TEST_F(OptionsScreenTest, BindingCaptureTakesTheKeyAndSwapsADuplicate) {
    // Keyboard device; page 0x4DD6A8 is configuration 0 in the table test's configOf.
    chooseDevice(1);
    enter(0x4DD6A8);
    ASSERT_EQ(positionOf(29), 1);  // the keyboard's extra rows are shown
    // Row 29 is action 2 (code 200 by default); action 1 holds 205.
    press(29, ui::kInputValidate);
    ASSERT_TRUE(screen.capturing);
    // Codes 0, 1 and 4 are refused, and the capture keeps waiting without touching the binding.
    for (const std::uint32_t reserved : {0u, 1u, 4u}) {
        host.held = {{1, reserved}};
        press(29, 0);
        EXPECT_TRUE(screen.capturing) << reserved;
    }
    EXPECT_EQ(host.header.keyboardBindings[2], 200);
    // 205 belongs to action 1, so taking it hands action 1 the old code 200.
    host.held = {{1, 205}};
    press(29, 0);
    EXPECT_FALSE(screen.capturing);
    EXPECT_EQ(host.header.keyboardBindings[2], 205);
    EXPECT_EQ(host.header.keyboardBindings[1], 200);
    // Another configuration's use of the code is left alone.
    EXPECT_EQ(host.header.keyboardBindings[1 + 14], 205);
    EXPECT_TRUE(screen.changed);
}

TEST_F(OptionsScreenTest, OnTheJoypadAKeyEndsTheCaptureWithoutBinding) {
    chooseDevice(2);
    enter(0x4DD6A8);
    // In joypad mode positions 1-4 show no record and are hidden.
    for (int p = 1; p <= 4; ++p) {
        EXPECT_EQ(entry(p).value, -1) << p;
        EXPECT_NE(entry(p).styleFlags & ui::kStyleHidden, 0u) << p;
    }
    const auto joystick = host.header.joystickBindings;
    // Row 33 is action 10 of configuration 0; the capture then sees a press on device 1, the
    // keyboard.
    press(33, ui::kInputValidate);
    host.held = {{1, 57}};
    press(33, 0);
    EXPECT_FALSE(screen.capturing);
    EXPECT_EQ(host.header.joystickBindings, joystick);
    EXPECT_EQ(host.header.keyboardBindings, kDefaultKeyboardBindings);

    // The hidden positions show again on the next page that fills them.
    enter(OptionsScreen::kMainPage);
    // Record 91 fills position 1 on the main page and clears the hidden flag.
    EXPECT_EQ(entry(1).value, 91);
    EXPECT_EQ(entry(1).styleFlags & ui::kStyleHidden, 0u);
}

TEST_F(OptionsScreenTest, RestoreDefaultsResetsOnlyTheCurrentDevice) {
    chooseDevice(1);
    // Page 0x4DD710 is configuration 1; with the keyboard device, restoring resets keyboard and
    // mouse codes but keeps joystick ones.
    enter(0x4DD710);
    host.header.keyboardBindings.fill(3);
    host.header.mouseBindings.fill(3);
    host.header.joystickBindings.fill(3);
    screen.changed = false;
    press(73, ui::kInputValidate);
    EXPECT_EQ(host.header.keyboardBindings, kDefaultKeyboardBindings);
    EXPECT_EQ(host.header.mouseBindings, kDefaultMouseBindings);
    EXPECT_EQ(host.header.joystickBindings[0], 3);
    EXPECT_TRUE(screen.changed);
    // Record 40 is action 2 of configuration 1, hence index 2 + 14.
    EXPECT_EQ(record(40)[kOptionKeyboardCode], kDefaultKeyboardBindings[2 + 14]);  // the page was read again
}

TEST_F(OptionsScreenTest, AddedRecordsReadAndWriteEngineSettings) {
    // MSAA on a device with only 2 samples: "no" (game 62) and 2x; a stored 8 shows 2x.
    host.msaa = {2};
    // A stored 8 is not offered by the device, so the current index falls back to 1, the 2x entry;
    // caption 0 is game text 62 and caption 1 is engine text 4.
    host.engine.msaa = 8;
    screen.clamp(92);
    EXPECT_EQ(record(92)[kOptionValueCount], 2);
    EXPECT_EQ(record(92)[kOptionCurrent], 1);
    EXPECT_EQ(record(92)[kOptionValueText], 62);
    EXPECT_EQ(record(92)[kOptionValueGroup], 0);
    EXPECT_EQ(record(92)[kOptionValueText + 1], 4);
    EXPECT_EQ(record(92)[kOptionValueGroup + 1], kEngineTextGroup);

    host.engine.supersampling = 3;  // not a listed value
    screen.clamp(75);
    // A value missing from the list selects index 0.
    EXPECT_EQ(record(75)[kOptionCurrent], 0);

    enter(0xE0000102);  // Joypad Enhancement
    for (const auto& [from, input, to] : std::vector<std::tuple<int, std::uint32_t, int>>{
             {95, ui::kInputRight, 100}, {5, ui::kInputLeft, 0}, {50, ui::kInputValidate, 60}, {100, ui::kInputRight, 100}}) {
        host.engine.left_stick_sensitivity = from;
        // clamp first, so the press starts from the engine value just set.
        screen.clamp(88);
        press(88, input);
        EXPECT_EQ(host.engine.left_stick_sensitivity, to) << from;
    }

    enter(0xE0000104);  // Video Enhancement
    // Set between two entries so the page reads 0 back into record 84.
    host.engine.film_grain = 0;
    enter(0xE0000104);
    // Records 84, 80 and 93 drive film_grain, widescreen and frame_rate; one right press from
    // their start gives 1, true and 60.
    press(84, ui::kInputRight);
    EXPECT_EQ(host.engine.film_grain, 1);
    press(80, ui::kInputRight);
    EXPECT_TRUE(host.engine.widescreen);
    press(93, ui::kInputRight);
    EXPECT_EQ(host.engine.frame_rate, 60);
}

TEST_F(OptionsScreenTest, DisplayModesAddTheStoredSizeAndApplyTheChoice) {
    host.modes = {{800, 600, 32}, {1024, 768, 32}, {1280, 960, 32}};
    host.header.displayWidth = 1000;
    host.header.displayHeight = 700;
    enter(OptionsScreen::kDisplayPage);
    ASSERT_NE(screen.displayNames(2), nullptr);
    // The stored 1000 x 700 is missing from the host's modes, so it is inserted in size order at
    // index 1 and becomes current, giving 4 entries.
    EXPECT_EQ(*screen.displayNames(2), (std::vector<std::string>{"800 x 600 x 32 bpp", "1000 x 700 x 32 bpp",
                                                                 "1024 x 768 x 32 bpp", "1280 x 960 x 32 bpp"}));
    EXPECT_EQ(record(2)[kOptionCurrent], 1);
    EXPECT_EQ(record(2)[kOptionValueCount], 4);
    ASSERT_NE(screen.displayNames(8), nullptr);
    // Record 8 lists the graphics device name.
    EXPECT_EQ(*screen.displayNames(8), std::vector<std::string>{"Test GPU"});

    // Right moves from index 1 to 2, which writes 1024 x 768 to the header and applies it through
    // the host.
    press(2, ui::kInputRight);
    EXPECT_EQ(host.header.displayWidth, 1024);
    EXPECT_EQ(host.header.displayHeight, 768);
    EXPECT_EQ(host.calls.back(), "applyDisplayMode 1024 768");

    // An index outside the list changes nothing.
    screen.records[2][kOptionCurrent] = 9;
    screen.apply(2);
    EXPECT_EQ(host.header.displayWidth, 1024);
}

TEST_F(OptionsScreenTest, EntriesAreLaidOutByHowManyThePageShows) {
    // Start menu (mode 1): the first entry at 120; seven entries on the main page.
    int y = 120;
    // Seven entries step 20 + 140 / 6 = 20 + 23 = 43 with integer division, so the entries sit at
    // 120, 163, 206 and so on.
    for (int p = 0; p < 7; ++p, y += 20 + (280 - 140) / 6) EXPECT_EQ(entry(p).y, y) << p;
    enter(0x4DD8B0);  // three entries: 20 + (140 - 60) / 2
    EXPECT_EQ(entry(1).y, 120 + 60);
    EXPECT_EQ(entry(2).y, 120 + 120);
    // Titles without a target cannot be selected; the first enabled entry is.
    EXPECT_EQ(screen.currentPageSelection(), 1);
}

// The draw hook's view of the records: the game's rows are one flat table, so a column past
// 34 reads on into the next row; an added row keeps to itself; anything outside reads 0.
TEST_F(OptionsScreenTest, OptionFieldsReadTheGameRowsAsOneTable) {
    for (int r = 0; r < kOptionRecordCount; ++r) {
        // Each cell holds 1000 x record + column + 1, so a returned value names the cell it came
        // from.
        for (int c = 0; c < kOptionColumnCount; ++c) screen.records[static_cast<std::size_t>(r)][c] = 1000 * r + c + 1;
    }
    struct Case {
        int record;
        int column;
        std::int32_t value;
    };
    const Case cases[] = {
        {3, 2, 3003},     {0, 35, 1001},   {1, -35, 1},       {72, 69, 73035}, {73, 35, 0}, {0, -1, 0},
        {93, 34, 93035},  {74, 35, 0},     {80, -1, 0},       {94, 0, 0},      {-1, 0, 0}, {2, 1 << 30, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(screen.optionField(c.record, c.column), c.value) << c.record << " " << c.column;
}

TEST_F(OptionsScreenTest, EveryPageFitsTheScreenAndTheQuadCap) {
    chooseDevice(1);
    enter(0x4DD778);
    for (int p = 0; p < OptionsScreen::kPositions; ++p) ASSERT_NE(entry(p).value, -1) << p;
    // Sixteen entries: a step of 20 + (280 - 320) / 15 from 120, the last one still on screen.
    EXPECT_EQ(entry(15).y, 120 + 15 * 18);
    EXPECT_LE(entry(15).y + entry(15).height, 480);

    // Drawn in game (mode 0, the focused entry's particles on) at 1280 x 960, with the
    // entries' hook, every page stays below the quad cap; the fullest one draws each of its
    // sixteen labels.
    instance.mode = 0;
    // The screen is initialized again for this mode and slot set, and the device is chosen again
    // on it.
    host.slots = {9};
    screen.initialize(instance);
    chooseDevice(1);
    FontSet fonts = testing::makeTestFonts({{'J', 20}, {'S', 20}, {'C', 16}});
    TextSurface plane;
    plane.width = 1280;
    plane.height = 960;
    plane.pixels.assign(static_cast<std::size_t>(plane.width) * plane.height, 0u);
    ui::TextObject texts;  // line n of group 0 reads "Ln"
    // 90 NUL-terminated lines, enough for every text id the pages draw from group 0.
    for (int n = 0; n < 90; ++n) texts.bytes += "[L" + std::to_string(n) + "]" + '\0';
    ui::ParticleEmitter emitter;
    // Fixed-seed linear congruential generator returning 15 bits, so particle placement repeats
    // from run to run.
    std::uint32_t seed = 1;
    ui::UiHookState state;
    state.system = &system;
    state.slotCode = 35;
    state.optionField = [this](int r, int c) { return screen.optionField(r, c); };
    // Read once before the page loop; keyboard mode, as chosen above.
    state.bindingDisplayMode = screen.deviceMode();
    state.keyName = [](int device, std::uint32_t code) { return std::to_string(device) + ":" + std::to_string(code); };
    state.deviceNames = [this](int r) { return screen.displayNames(r); };
    std::uint64_t fullest = 0;
    for (const OptionPage& page : kPages) {
        SCOPED_TRACE(::testing::Message() << std::hex << page.pageClass);
        enter(page.pageClass);
        ASSERT_EQ(system.classes[static_cast<std::size_t>(instance.currentClass)].id, page.pageClass);
        render::Ui2dList list;
        std::vector<TextCall> calls;
        ui::UiDrawEnv env;
        env.text.fonts = &fonts;
        env.text.width = 1280;
        env.text.height = 960;
        env.text.surface = &plane;
        env.text.calls = &calls;
        env.text.texts = &texts;
        env.target = &list;
        env.fade = 200;
        env.particlesEnabled = 1;
        env.sparkle = 255;
        env.emitter = &emitter;
        env.random = [&seed] {
            seed = seed * 214013u + 2531011u;
            return static_cast<int>((seed >> 16) & 0x7FFFu);
        };
        // Every hook id met while drawing must be handled, or the draw fails.
        env.preDrawHook = [&env, &state](std::uint32_t id, ui::UiElementView& view, ui::PagePosition position) {
            ASSERT_TRUE(ui::runPreDrawHook(id, view, position, env, state)) << id;
        };
        // Eight frames share one emitter and seed; each frame clears the list and text calls, and
        // its quad count is checked on its own.
        for (int frame = 0; frame < 8; ++frame) {
            list.clear();
            calls.clear();
            ui::drawInstance(system, instance, env);
            // Reaching the cap would mean a refused quad.
            EXPECT_LT(list.counters[render::Ui2dList::kQuads], render::Ui2dList::kQuadCap);
        }
        // Only the fullest page, configuration 2, records its last frame's quad count and checks
        // that its 16 distinct "L" labels were drawn.
        if (page.pageClass == 0x4DD778) {
            fullest = list.counters[render::Ui2dList::kQuads];
            std::set<std::string> labels;
            for (const TextCall& call : calls) {
                if (call.text.rfind('L', 0) == 0) labels.insert(call.text);
            }
            EXPECT_EQ(labels.size(), 16u) << ::testing::PrintToString(labels);
        }
    }
    // The focused entry's particles at least; the count is the real list's.
    EXPECT_GT(fullest, 0u);
}

TEST_F(OptionsScreenTest, SavePageAsksOnlyAfterAChange) {
    // With no change made, asking for the save page lands on the main class instead.
    enter(OptionsScreen::kSavePage);
    EXPECT_EQ(instance.currentClass, screen.mainClass);
    screen.changed = true;
    enter(OptionsScreen::kSavePage);
    EXPECT_EQ(instance.currentClass, screen.saveClass);
    // The save prompt opens with position 1 selected.
    EXPECT_EQ(system.widgets[static_cast<std::size_t>(screen.saveList)].selectedPosition, 1);
}

}  // namespace
}  // namespace velmora::game
