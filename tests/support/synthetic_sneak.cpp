#include <cmath>
#include <initializer_list>
#include <string>

#include "tests/support/byte_writer.h"
#include "tests/support/iam_builder.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/synthetic_sneak.h"

// The sneak screen's files: its bitmap, its texts (the head-up display reads its panel
// labels and mood words from them too), the hall's district map and the object pictures.
//
// sneak.bmp is colour-coded as the other screen bitmaps: the 640 x 480 picture is cut into
// 64 x 64 tiles, tile (column c, row r) filled with (16 + 24 c, 96, 16 + 28 r), a green the
// tiles of gfxint.bmp and shooting.bmp never have.

namespace velmora::testkit::synthetic_parts {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 24-bit picture, rows padded to four bytes, bottom row first; `colour` gives 0x00RRGGBB
// for a pixel.
template <typename Colour>
Bytes picture(std::int32_t width, std::int32_t height, Colour colour) {
    const auto row = static_cast<std::uint32_t>((width * 3 + 3) / 4 * 4);
    const std::uint32_t size = row * static_cast<std::uint32_t>(height);
    ByteWriter w;
    w.u8('B').u8('M').u32(54 + size).u32(0).u32(54);
    w.u32(40).i32(width).i32(height).u16(1).u16(24).u32(0).u32(size).i32(2835).i32(2835).u32(0).u32(0);
    for (std::int32_t y = height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            w.u8(c & 0xFF).u8((c >> 8) & 0xFF).u8((c >> 16) & 0xFF);
        }
        for (std::uint32_t p = static_cast<std::uint32_t>(width) * 3; p < row; ++p) w.u8(0);
    }
    return w.take();
}

Bytes solid(std::uint32_t width, std::uint32_t height, std::uint32_t colour) {
    return picture(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                   [colour](std::int32_t, std::int32_t) { return colour; });
}

// A screen's text: each line ended by a NUL byte.
Bytes lines(std::initializer_list<const char*> texts) {
    Bytes out;
    for (const char* text : texts) {
        for (const char* c = text; *c != '\0'; ++c) out.push_back(static_cast<std::uint8_t>(*c));
        out.push_back(0);
    }
    return out;
}

}  // namespace

void addSneakRows(SceneRecordBuilder& hall) {
    using namespace synthetic;
    TagAssembler action;
    action.op("ReadTagSelectedObjectId", kAltarObjectVar)
        .op("PushTagScenarioVariable", kAltarObjectVar)
        .op("PushTagConstantShort", -1)
        .op("CompareTagDifferentValues")
        .op("JumpTagIfTrue", TagAssembler::to("offered"))
        .op("ShowTagI2DBitmap", 9, -1, -1)
        .op("EndTagScriptBlock")
        .mark("offered")
        .op("PushTagConstantShort", 1)
        .op("AddTagVariable", kAltarOfferingsVar)
        .op("EndTagScriptBlock");
    const std::uint32_t actionAt = hall.payload(action.bytes());
    const std::int32_t x = recordUnits(kAltarPoint.x), z = recordUnits(kAltarPoint.z), h = recordUnits(kAltarHalf);
    ByteWriter zone;
    zone.u32(0).u32(actionAt).u32(0);
    zone.i32(x - h).i32(0).i32(z - h);
    zone.i32(x + h).i32(0).i32(z - h);
    zone.i32(x + h).i32(512).i32(z + h);
    zone.i32(x - h).i32(512).i32(z + h);
    zone.i16(0).i16(0).i16(kAltarZone).u16(0xFFFF);
    hall.row(2, zone.take());
}

void addSneakFiles(Files& files) {
    files["I2D/bitmaps/sneak.bmp"] = picture(640, 480, [](std::int32_t x, std::int32_t y) {
        const auto red = static_cast<std::uint32_t>(16 + 24 * (x / 64));
        const auto blue = static_cast<std::uint32_t>(16 + 28 * (y / 64));
        return red << 16 | 96u << 8 | blue;
    });
    // Tabs 0 to 4 and 32 and the actions 5 to 7 show a bracketed section; the actions' second
    // section is the page title once the action is chosen. 25 to 31 label the vitals (the
    // head-up display's panel takes 26 to 31), 36 to 40 are the moods.
    files["IAM/Sneak"] = lines({
        "[Identity]", "[Slider]", "[Inventory]", "[Memories]", "[Options]",            // 0 - 4
        "[Use][Use on]", "[Combine][Combine with]", "[Examine][Examining]",           // 5 - 7
        "Scene", "Notes",                                                             // 8 - 9
        "Statistics", "Vitals", "Call the slider here", "Choose a destination",       // 10 - 13
        "Take the controls", "Name", "Level", "Strength", "Agility", "Health",        // 14 - 19
        "Speed", "Luck", "Rank", "Origin", "Trade",                                   // 20 - 24
        "Condition", "Energy", "Mood", "Breath", "Food", "Rest", "Rings",             // 25 - 31
        "[Leave]", "Yes", "No", "These do not go together",                           // 32 - 35
        "furious", "tense", "calm", "cheerful", "elated",                             // 36 - 40
        "Map", "The slider cannot come here",                                         // 41 - 42
    });
    // The game asks for "Images/qalisar.bmp" and "Images/<short name>.BMP"; the folder and
    // the names are spelled as the installation's other pictures are.
    files["IMAGES/" + std::string(synthetic::kHallDistrict) + ".BMP"] =
        solid(synthetic::kDistrictMapWidth, synthetic::kDistrictMapHeight, synthetic::kDistrictMapColour);
    files["IMAGES/KEY.BMP"] = solid(32, 32, synthetic::kKeyPictureColour);
    files["IMAGES/LAMP.BMP"] = solid(32, 32, synthetic::kLampPictureColour);
    files["IMAGES/LANTERN.BMP"] = solid(32, 32, synthetic::kLanternPictureColour);
}

}  // namespace velmora::testkit::synthetic_parts
