#include "game/ui/key_names.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::game {
namespace {

TEST(KeyNames, TableRowsAreGroupedByDeviceAndClosed) {
    ASSERT_EQ(kKeyNames.size(), 142u);
    for (std::size_t i = 0; i < 122; ++i) EXPECT_EQ(kKeyNames[i].device, 1u) << i;
    for (std::size_t i = 122; i < 126; ++i) EXPECT_EQ(kKeyNames[i].device, 3u) << i;
    for (std::size_t i = 126; i < 141; ++i) EXPECT_EQ(kKeyNames[i].device, 2u) << i;
    EXPECT_EQ(kKeyNames[141].code, 0u);
    EXPECT_EQ(kKeyNames[141].device, 0u);
    EXPECT_TRUE(kKeyNames[141].name.empty());
    // Spot checks across the keyboard rows, extended keys included.
    EXPECT_EQ(kKeyNames[121].code, 221u);
    EXPECT_EQ(kKeyNames[121].name, "AppMenu");
    EXPECT_EQ(kKeyNames[42].name, "left Shift");
    EXPECT_EQ(kKeyNames[140].name, "JoyPad Bt9");
    EXPECT_EQ(kKeyNames[140].code, 57u);
}

TEST(KeyNames, NamesFollowTheHostAndTheNationalLayouts) {
    const auto typesA = [](std::uint32_t scan) -> std::uint8_t { return scan == 16 ? 'A' : 0; };
    struct Case {
        int device;
        std::uint32_t code;
        std::int32_t language;
        bool frenchHost;
        std::string expected;
    };
    const Case cases[] = {
        {1, 57, 9, false, "Space"},
        {1, 52, 12, false, ":"},
        {1, 52, 9, false, "."},
        {1, 52, 16, false, "."},
        {1, 52, 5, false, "Period"},
        {1, 16, 9, false, "Q"},
        {1, 16, 12, true, "A"},          // the host's keyboard types A on that key
        {1, 17, 12, true, ""},           // and nothing it can tell on this one
        {1, 12, 5, false, "\xBD"},       // the US virtual key of "-", taken as a character
        {1, 12, 7, false, "\xDF"},       // German: sharp s
        {1, 50, 12, false, ","},         // French: the M key's place types a comma
        {1, 50, 9, false, "M"},
        {1, 41, 9, false, "`"},
        {1, 41, 16, false, "\\"},
        {1, 41, 10, false, "\xBA"},
        {1, 41, 3, false, "\xBA"},       // Catalan shares the Spanish pairs
        {1, 41, 12, false, "\xB2"},
        {1, 41, 7, false, "^"},
        {1, 40, 12, false, "\xF9"},
        {1, 39, 12, false, "SemiColon"}, // no French pair for this key
        {1, 200, 12, false, "Up"},
        {2, 58, 9, false, "JoyPad LT"},
        {2, 59, 9, false, "JoyPad RT"},
        {2, 60, 9, false, ""},
        {2, 4, 9, false, "Y"},           // a one-letter joystick name is kept
        {3, 13, 9, false, "Mouse Bt1"},
        {0, 0, 9, false, ""},            // the closing row
    };
    for (const Case& c : cases) {
        KeyNameHost host;
        host.language = c.language;
        if (c.frenchHost) host.typedCharacter = typesA;
        EXPECT_EQ(keyNameFromScanCode(c.device, c.code, host), c.expected)
            << "device " << c.device << " code " << c.code << " language " << c.language;
    }
}

TEST(KeyNames, UsVirtualKeys) {
    EXPECT_EQ(usVirtualKey(2), '1');
    EXPECT_EQ(usVirtualKey(10), '9');
    EXPECT_EQ(usVirtualKey(11), '0');
    EXPECT_EQ(usVirtualKey(25), 'P');
    EXPECT_EQ(usVirtualKey(38), 'L');
    EXPECT_EQ(usVirtualKey(50), 'M');
    EXPECT_EQ(usVirtualKey(86), 226);
    EXPECT_EQ(usVirtualKey(52), 0);
    EXPECT_EQ(usVirtualKey(1), 0);
    EXPECT_EQ(usVirtualKey(0xFFFFFFFFu), 0);
}

}  // namespace
}  // namespace velmora::game
