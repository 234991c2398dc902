// The synthetic installation read back through the project's own readers: every file
// parses, and every name that one file gives for another file, record or node leads to
// something that exists.

#include "tests/support/synthetic_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/adp_stream.h"
#include "core/game_files.h"
#include "formats/bmp.h"
#include "formats/ani.h"
#include "formats/anim_bank.h"
#include "formats/area_scene.h"
#include "formats/ctl.h"
#include "formats/dialog_record.h"
#include "formats/effects.h"
#include "formats/fnt.h"
#include "formats/global_record.h"
#include "formats/iam_container.h"
#include "formats/mpt.h"
#include "formats/opt.h"
#include "formats/object_record.h"
#include "formats/save_games.h"
#include "formats/scenario_state.h"
#include "formats/scx.h"
#include "formats/three_do.h"
#include "formats/three_dt.h"
#include "formats/wre.h"
#include "formats/wav.h"
#include "game/characters/animation_state.h"
#include "game/screens/options_records.h"
#include "game/ui/font_set.h"
#include "game/ui/font_table.h"
#include "game/ui/key_names.h"
#include "game/ui/vector_font.h"
#include "tests/support/synthetic_terminals.h"
#include "tests/support/synthetic_vehicle.h"
#include "tests/support/temp_dir.h"

namespace velmora::testkit {
namespace {

using namespace synthetic;
using Bytes = std::vector<std::uint8_t>;

// The screens' texts, named as the screen table spells their short names: lines each ended
// by a NUL byte.
const std::set<std::string> kScreenTexts = {"IAM/Pause", "IAM/HScore", "IAM/Sneak", "IAM/Buy", "IAM/Multip", "IAM/Term", "IAM/Fsim",
                                            "IAM/Surv",  "IAM/Arch",   "IAM/Morg", "IAM/Gand",   "IAM/Den",  "IAM/Lift", "IAM/Menu", "IAM/Save", "IAM/Options", "IAM/Meca", "IAM/Shoot"};

std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

template <typename T>
T parsed(Result<T> result, const std::string& what) {
    if (!result) throw std::runtime_error(what + ": " + result.error().message);
    return std::move(result.value());
}

std::vector<Bytes> containerRecords(const Bytes& file, const std::string& name) {
    auto container = parsed(formats::IamContainer::parse(file), name);
    std::vector<Bytes> records;
    for (std::size_t i = 0; i < container.entries.size(); ++i) {
        auto record = parsed(container.record(i), name);
        records.emplace_back(record.begin(), record.end());
    }
    return records;
}

class SyntheticInstallTest : public ::testing::Test {
protected:
    SyntheticInstall install;

    std::vector<formats::Area> areas() const {
        std::vector<formats::Area> out;
        for (const Bytes& r : containerRecords(install.file("IAM/AREA"), "IAM/AREA")) {
            out.push_back(parsed(formats::parseArea(r), "area"));
        }
        return out;
    }
    formats::ThreeDoModel model(const std::string& name) const {
        return parsed(formats::parseThreeDo(install.file(name)), name);
    }
    bool has(const std::string& name) const { return install.files.count(name) == 1; }
};

// Each file goes through the reader of its kind; a file of a kind no reader takes fails.
TEST_F(SyntheticInstallTest, EveryFileParsesWithItsReader) {
    std::map<std::string, int> kinds;
    for (const auto& [name, bytes] : install.files) {
        SCOPED_TRACE(name);
        const std::string ext = extensionOf(name);
        try {
            if (name == "IAM/START") {
                parsed(formats::ScenarioState::fromStartFile(bytes), name);
            } else if (name == "IAM/GLOBAL") {
                parsed(formats::parseGlobal(bytes), name);
            } else if (name == "IAM/AREA") {
                for (const Bytes& r : containerRecords(bytes, name)) parsed(formats::parseArea(r), name);
            } else if (name == "IAM/SCENE") {
                for (const Bytes& r : containerRecords(bytes, name)) parsed(formats::parseScene(r), name);
            } else if (name == "IAM/DIALOG") {
                for (const Bytes& r : containerRecords(bytes, name)) parsed(formats::parseDialog(r), name);
            } else if (kScreenTexts.count(name) != 0) {
                // A screen's texts: lines each ended by a NUL byte.
                EXPECT_FALSE(bytes.empty());
                if (!bytes.empty()) {
                    EXPECT_EQ(bytes.back(), 0u);
                }
            } else if (name == "IAM/OBJECT") {
                parsed(formats::parseObjectCatalog(bytes), name);
            } else if (name == "IAM/GAMES") {
                for (int slot = 0; slot < 256; ++slot) {
                    const std::size_t at = formats::kSaveHeaderSize + formats::kSaveSlotSize * static_cast<std::size_t>(slot);
                    auto record = parsed(formats::parseSaveSlot(std::span(bytes).subspan(at, formats::kSaveSlotRecordSize)),
                                         name);
                    if (!record.name.empty()) parsed(formats::ScenarioState::fromBuffer(record.state), name);
                }
            } else if (ext == ".3DO") {
                parsed(formats::parseThreeDo(bytes), name);
            } else if (ext == ".3DT") {
                const std::string modelName = name.substr(0, name.size() - 4) + ".3DO";
                const auto descriptors = model(modelName).textures;
                const auto textures = parsed(formats::decodeThreeDt(descriptors, bytes), name);
                EXPECT_EQ(textures.textures.size(), descriptors.size());
                EXPECT_EQ(textures.unusedBytes, 0u);
            } else if (ext == ".SCX") {
                parsed(formats::parseScx(bytes), name);
            } else if (ext == ".SFX") {
                parsed(formats::parseSceneEffects(bytes), name);
            } else if (ext == ".CTL") {
                const auto graph = parsed(formats::parseCtl(bytes), name);
                EXPECT_EQ(graph.byteCount, bytes.size());
            } else if (ext == ".ANI") {
                parsed(formats::parseAni(bytes), name);
            } else if (ext == ".3DA") {
                parsed(formats::parse3da(bytes), name);
            } else if (ext == ".MPT") {
                parsed(formats::parseMpt(bytes), name);
            } else if (ext == ".WAV") {
                parsed(formats::parseWav(bytes), name);
            } else if (ext == ".FNT") {
                parsed(formats::parseFnt(bytes), name);
            } else if (ext == ".ADP") {
                // Voices are mono at 22080 Hz, music stereo at 22050 Hz.
                const audio::AdpStream::Config config =
                    name.rfind("VOICEOFF/", 0) == 0 ? audio::AdpStream::Config{22080, 1, 30}
                                                    : audio::AdpStream::Config{22050, 2, 30};
                auto stream = audio::AdpStream::open(std::make_shared<const Bytes>(bytes), config, 0xFFFFFFFFu);
                parsed(std::move(stream), name);
            } else if (ext == ".TTF") {
                std::string error;
                EXPECT_NE(game::VectorFont::parse(bytes, &error), nullptr) << name << ": " << error;
            } else if (ext == ".BMP") {
                parsed(formats::parseBmp(bytes), name);
            } else if (ext == ".WRE") {
                parsed(formats::parseWre(bytes), name);
            } else if (ext == ".OPT") {
                parsed(formats::checkOptReferences(parsed(formats::parseOpt(bytes), name)), name);
            } else {
                ADD_FAILURE() << "no reader for " << name;
                continue;
            }
            ++kinds[name.substr(0, name.find('/'))];
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << e.what();
        }
    }
    const std::map<std::string, int> expected = {{"ANIMS", 8},   {"FONTS", 14},   {"IAM", 10 + 15},   {"MAP2D", 2},
                                                 {"MESHES", 44}, {"SCPTDATA", 7}, {"SOUNDS", 1}, {"TRACKS", 1},
                                                 {"IMAGES", 10}, {"VOICEOFF", 3}, {"RADAR", 1}, {"I2D", 4 + 45 + 7},
                                                 {"TRAJECTOIRES", 1}};
    EXPECT_EQ(kinds, expected);
}

// What the window shows and plays: the hall's music is the tune it claims (the left channel
// starts on G3, about 196 Hz, at a clearly audible level), the splash picture has its
// diamond, and the decor's grass is green.
TEST_F(SyntheticInstallTest, WindowContentIsAudibleAndVisible) {
    const auto music = std::make_shared<const Bytes>(install.file("TRACKS/" + std::to_string(kHallMusic) + ".ADP"));
    auto stream = parsed(audio::AdpStream::open(music, {22050, 2, 30}, 0xFFFFFFFFu), "music");
    std::vector<std::int16_t> pcm(2 * 22050 * 2 + 64);
    const std::uint32_t bytes = parsed(stream.decode(pcm.data(), static_cast<std::uint32_t>(pcm.size() * 2)), "music");
    ASSERT_EQ(bytes, 2u * 22050u * 4u);
    int crossings = 0;
    double energy = 0.0;
    for (std::size_t i = 2; i < 22050 / 4 * 2; i += 2) {
        if ((pcm[i - 2] < 0) != (pcm[i] < 0)) ++crossings;
        energy += double(pcm[i]) * pcm[i];
    }
    EXPECT_NEAR(crossings, 2 * 196 / 4, 4);
    EXPECT_GT(std::sqrt(energy / (22050 / 4)), 2000.0);

    const auto splash = parsed(formats::parseBmp(install.file("IMAGES/velmora.BMP")), "splash");
    ASSERT_EQ(splash.width, 320u);
    ASSERT_EQ(splash.height, 240u);
    EXPECT_EQ(splash.pixels[120 * 320 + 160] & 0xFFFFFFu, 0x5AC8FAu);  // R in the low byte
    EXPECT_NE(splash.pixels[0], splash.pixels[239 * 320]);

    // The yard's ground: the lawn green, the vehicle's lane grey, the passers' pavement
    // sand; each of the three nodes wears its own, the rest of the yard the grass.
    const auto yard = model("MESHES/DECORS/YARD.3DO");
    const auto textures = parsed(formats::decodeThreeDt(yard.textures, install.file("MESHES/DECORS/YARD.3DT")), "yard");
    ASSERT_EQ(textures.textures.size(), 3u);
    std::map<std::string, std::size_t> textureOf;
    for (std::size_t t = 0; t < yard.textures.size(); ++t) textureOf[yard.textures[t].textureName] = t;
    ASSERT_EQ(textureOf.size(), 3u);
    ASSERT_EQ(textureOf.count("GRASS") + textureOf.count("LANE") + textureOf.count("PAVING"), 3u);
    struct Hue {
        const char* texture;
        bool (*fits)(int r, int g, int b);
    };
    const Hue hues[] = {{"GRASS", [](int r, int g, int b) { return g > r && g > b; }},
                        {"LANE", [](int r, int g, int b) { return r >= g && g >= b && r - b < 30; }},
                        {"PAVING", [](int r, int g, int b) { return r > g && g > b && r - b > 60; }}};
    for (const Hue& hue : hues) {
        const auto& palette = textures.textures[textureOf.at(hue.texture)].palette;
        for (std::size_t c = 0; c + 2 < palette.size(); c += 3) {
            EXPECT_TRUE(hue.fits(palette[c], palette[c + 1], palette[c + 2])) << hue.texture << " colour " << c / 3;
        }
    }
    const std::map<std::string, std::string> wears = {{"OPpiste", "LANE"}, {"O", "PAVING"}};
    int grassNodes = 0;
    for (const formats::Node& node : yard.nodes) {
        const auto own = wears.find(node.name);
        const std::size_t expected = textureOf.at(own == wears.end() ? "GRASS" : own->second);
        for (std::uint32_t q = node.firstQuad; q < node.firstQuad + node.quadCount; ++q) {
            ASSERT_LT(q, yard.quads.size());
            EXPECT_EQ(yard.quads[q].textureIndex, expected) << node.name << " quad " << q;
        }
        grassNodes += own == wears.end() && node.quadCount > 0 ? 1 : 0;
    }
    EXPECT_GT(grassNodes, 3);
}

// The text content: every font draws the accented characters of the keyboard layouts and
// of the object texts, the rune font covers the letters and digits, each object's
// voice is an audible mono line, and the still picture has its colour inside its frame.
TEST_F(SyntheticInstallTest, TextContentIsDrawableAndAudible) {
    std::set<std::uint8_t> needed = {0xE8};  // the lantern's "Tr\xE8s"
    for (const game::KeyboardLayout& layout : game::kKeyboardLayouts) {
        for (const auto& pair : layout.pairs) needed.insert(pair.first);
    }
    for (const char* font : kFontNames) {
        const auto fnt = parsed(formats::parseFnt(install.file(std::string("FONTS/") + font + ".FNT")), font);
        for (const std::uint8_t code : needed) {
            EXPECT_NE(fnt.glyphs[code].pixelOffset, 0u) << font << " has no glyph " << int(code);
        }
    }
    const auto runes = game::VectorFont::parse(install.file("FONTS/VELMORA.TTF"));
    ASSERT_NE(runes, nullptr);
    for (const std::uint8_t code : {std::uint8_t{'A'}, std::uint8_t{'z'}, std::uint8_t{'7'}}) {
        EXPECT_TRUE(runes->covers(code)) << code;
    }
    EXPECT_FALSE(runes->covers(' ')) << "the space has no ink";

    for (const char* stem : {"KEY", "LAMP", "LANTERN"}) {
        const auto voice = std::make_shared<const Bytes>(install.file(std::string("VOICEOFF/") + stem + ".ADP"));
        auto stream = parsed(audio::AdpStream::open(voice, {22080, 1, 30}, 0xFFFFFFFFu), stem);
        std::vector<std::int16_t> pcm(2 * 22080);  // a second, stereo
        const std::uint32_t bytes = parsed(stream.decode(pcm.data(), static_cast<std::uint32_t>(pcm.size() * 2)), stem);
        ASSERT_EQ(bytes, pcm.size() * 2) << stem;
        double energy = 0.0;
        for (const std::int16_t v : pcm) energy += double(v) * v;
        EXPECT_GT(std::sqrt(energy / double(pcm.size())), 1000.0) << stem;
    }

    const auto still = parsed(formats::parseBmp(install.file("IMAGES/001a2b.BMP")), "still picture");
    ASSERT_EQ(still.width, kStillPictureWidth);
    ASSERT_EQ(still.height, kStillPictureHeight);
    const auto rgb = [](std::uint32_t p) { return (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu); };
    EXPECT_EQ(rgb(still.pixels[120 * 320 + 160]), kStillPictureColour);
    EXPECT_NE(rgb(still.pixels[2 * 320 + 2]), kStillPictureColour) << "its frame";
}

// Screenshots must be readable: every font draws each printable Windows-1252 character,
// within its line (nothing above the line's top), and no two letters or digits share a
// picture, so a word on screen can only be the word it spells.
// Every label and caption an options page shows from IAM/Options is a name of its own
// (the first [ ] section of its line): none is a numbered placeholder, and the entries of
// one page read apart.
TEST_F(SyntheticInstallTest, TheOptionsPagesNameEveryEntryAndValue) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::uint8_t byte : install.file("IAM/Options")) {
        if (byte == 0) {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(byte);
        }
    }
    const auto section = [&](std::int32_t index) -> std::string {
        if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) return "(no line " + std::to_string(index) + ")";
        const std::string& l = lines[static_cast<std::size_t>(index)];
        const auto open = l.find('['), close = l.find(']');
        return open == std::string::npos || close == std::string::npos || close < open ? l : l.substr(open + 1, close - open - 1);
    };
    const auto named = [](const std::string& text) {
        return !text.empty() && text.find("Line") == std::string::npos && text.find("no line") == std::string::npos;
    };
    const auto record = [](std::int32_t row) -> const game::OptionRecord& {
        return row < game::kGameOptionRecordCount
                   ? game::kOptionRecordDefs[static_cast<std::size_t>(row)]
                   : game::kAddedOptionRecordDefs[static_cast<std::size_t>(row - game::kGameOptionRecordCount)];
    };
    for (const game::OptionPage& page : game::kPages) {
        SCOPED_TRACE(testing::Message() << "page 0x" << std::hex << page.pageClass);
        std::set<std::string> labels;
        for (const game::OptionPageSlot& slot : page.slots) {
            if (slot.record < 0) continue;
            const game::OptionRecord& r = record(slot.record);
            if (r[game::kOptionLabelGroup] == 0) {
                const std::string label = section(r[game::kOptionLabelText]);
                EXPECT_TRUE(named(label)) << "record " << slot.record << ": " << label;
                EXPECT_TRUE(labels.insert(label).second) << "record " << slot.record << ": " << label << " twice";
            }
            for (int v = 0; v < game::kOptionMaxValues; ++v) {
                if (r[game::kOptionValueGroup + v] != 0 || r[game::kOptionValueText + v] < 0) continue;
                const std::string caption = section(r[game::kOptionValueText + v]);
                EXPECT_TRUE(named(caption)) << "record " << slot.record << " value " << v << ": " << caption;
            }
        }
    }
}

TEST_F(SyntheticInstallTest, FontsDrawEveryCharacterInAShapeOfItsOwn) {
    const auto printable = [](int code) {
        const bool control = code < 0x21 || code == 0x7F || (code >= 0x80 && code < 0xA0 && game::cp1252ToUnicode(static_cast<std::uint8_t>(code)) == 0);
        return !control && code != 0xA0 && code != 0xAD;  // the no-break space and the soft hyphen may be blank
    };
    const auto letterOrDigit = [](int code) {
        return std::isalnum(code) != 0 || (code >= 0xC0 && code != 0xD7 && code != 0xF7);
    };
    for (const game::FontRow& row : game::kFontTable) {
        const std::string font(row.name);
        const auto fnt = parsed(formats::parseFnt(install.file("FONTS/" + font + ".FNT")), font);
        std::map<std::vector<std::uint8_t>, int> pictures;
        for (int code = 0; code < 256; ++code) {
            const auto& glyph = fnt.glyphs[static_cast<std::size_t>(code)];
            if (!printable(code)) continue;
            ASSERT_NE(glyph.pixelOffset, 0u) << font << " has no glyph " << code;
            EXPECT_LE(glyph.height - glyph.adjust, row.height) << font << " glyph " << code << " rises above its line";
            const auto pixels = fnt.pixels(static_cast<unsigned char>(code));
            EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v != 0; }))
                << font << " glyph " << code << " has no ink";
            if (!letterOrDigit(code)) continue;
            std::vector<std::uint8_t> picture(pixels.begin(), pixels.end());
            picture.push_back(static_cast<std::uint8_t>(glyph.width));
            const auto [at, fresh] = pictures.emplace(std::move(picture), code);
            EXPECT_TRUE(fresh) << font << ": glyphs " << at->second << " and " << code << " look the same";
        }
    }
}

TEST_F(SyntheticInstallTest, NamesAreSpelledInTheGameLetterCase) {
    const std::set<std::string> lowerCaseNames = {"ANIMS/slf_112.3da", "ANIMS/slf_113.3da", "SOUNDS/sliderm01.wav",
                                                  "IMAGES/velmora.BMP", "IMAGES/001a2b.BMP", "IMAGES/cloud.bmp",
                                                  "SCPTDATA/shoot2.sfx", "SCPTDATA/shoot2.SCX"};
    for (const auto& [name, bytes] : install.files) {
        if (lowerCaseNames.count(name) || kScreenTexts.count(name)) continue;
        // The screens' bitmaps and sounds are named as the screen tables spell them.
        if (name.rfind("I2D/", 0) == 0) continue;
        EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
            << name;
    }
}

// Zones added by different topics keep apart: a tag switches every zone that carries it on
// and off together, and a player standing in two zones at once sets off both.
TEST_F(SyntheticInstallTest, ZonesHaveTagsOfTheirOwnAndDoNotOverlap) {
    struct Box {
        std::int16_t tag;
        std::int32_t x0, x1, z0, z1;
    };
    std::set<std::int16_t> tags;
    for (const formats::Area& area : areas()) {
        std::vector<Box> boxes;
        for (const formats::SceneZone& zone : area.zones) {
            EXPECT_TRUE(tags.insert(zone.tag).second) << "zone tag " << zone.tag << " used twice";
            Box b{zone.tag, zone.corners[0][0], zone.corners[0][0], zone.corners[0][2], zone.corners[0][2]};
            for (const auto& c : zone.corners) {
                b.x0 = std::min(b.x0, c[0]);
                b.x1 = std::max(b.x1, c[0]);
                b.z0 = std::min(b.z0, c[2]);
                b.z1 = std::max(b.z1, c[2]);
            }
            for (const Box& o : boxes) {
                EXPECT_FALSE(b.x0 < o.x1 && o.x0 < b.x1 && b.z0 < o.z1 && o.z0 < b.z1)
                    << "zones " << b.tag << " and " << o.tag << " overlap";
            }
            boxes.push_back(b);
        }
    }
}

// What the area records name is there: decor, texture file, script, sky, navigation map,
// the crowd's catalogue; the characters' models and move graphs; the objects' records.
TEST_F(SyntheticInstallTest, RecordsNameFilesThatExist) {
    const auto all = areas();
    ASSERT_EQ(all.size(), 2u);
    for (const formats::Area& area : all) {
        SCOPED_TRACE(area.decorName);
        EXPECT_TRUE(has("MESHES/DECORS/" + area.decorName + ".3DO"));
        EXPECT_TRUE(has("MESHES/DECORS/" + area.decorName + ".3DT"));
        EXPECT_TRUE(has("SCPTDATA/" + area.scriptName + ".SCX"));
        EXPECT_TRUE(has("MESHES/MISC/" + area.skyName + ".3DO"));
        if (!area.navMapName.empty()) {
            EXPECT_TRUE(has("MAP2D/" + area.navMapName + ".MPT"));
        }
        if (!area.crowdAnimName.empty()) {
            EXPECT_TRUE(has("ANIMS/" + area.crowdAnimName + ".ANI"));
        }
        if (!area.pathsName.empty()) {
            EXPECT_TRUE(has("TRAJECTOIRES/" + area.pathsName + ".OPT"));
            // The crowd's skins are the first of each passer bank.
            EXPECT_EQ(area.bank1SkinMask, 1u);
            EXPECT_EQ(area.bank2SkinMask, 1u);
            EXPECT_TRUE(has("MESHES/PERSOS/PSH_FN.3DO"));
            EXPECT_TRUE(has("MESHES/PERSOS/FSH_FN.3DO"));
            EXPECT_TRUE(has("MESHES/PERSOS/SHADOWS.3DO"));
            // The first vehicle skin and the traffic's.
            EXPECT_EQ(area.vehicleSkinMask, 1u);
            EXPECT_EQ(area.trafficSkinMask, 1u);
            EXPECT_TRUE(has("MESHES/PERSOS/SLI_FN.3DO"));
            EXPECT_TRUE(has("MESHES/PERSOS/MOTO.3DO"));
        }
        for (const formats::ScenePerso& perso : area.persos) {
            EXPECT_TRUE(has("MESHES/PERSOS/" + perso.modelName + ".3DO")) << perso.modelName;
            for (const std::string& ctl : perso.ctlNames) EXPECT_TRUE(has("ANIMS/" + ctl + ".CTL")) << ctl;
        }
    }
    EXPECT_EQ(all[kHall].music, kHallMusic);

    const auto objects = parsed(formats::parseObjectCatalog(install.file("IAM/OBJECT")), "objects");
    // Record i is the object of id i, as the game looks them up.
    std::set<int> objectIds;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i].header[formats::ObjectRecord::kId], static_cast<int>(i));
        if (!objects[i].shortName.empty()) objectIds.insert(objects[i].header[formats::ObjectRecord::kId]);
    }
    EXPECT_EQ(objectIds, (std::set<int>{kKeyObject, kLampObject, kLanternObject, kArenaWeapon, kLedgerObject, kBossWeapon}));
    for (const std::int16_t id : {kArenaWeapon, kLedgerObject, kBossWeapon}) {
        EXPECT_TRUE(has("MESHES/OBJETS/" + objects[static_cast<std::size_t>(id)].shortName + ".3DO")) << id;
    }
    for (const auto& placement : all[kHall].placements) EXPECT_TRUE(objectIds.count(placement.objectId));
    for (const formats::Area& area : all) {
        for (const auto& def : area.objectDefs) {
            EXPECT_TRUE(objectIds.count(def.header[0]));
            EXPECT_TRUE(has("MESHES/OBJETS/" + def.shortName + ".3DO")) << def.shortName;
        }
    }

    // The dialogue's owner is a character of the hall, and its entries' cameras are its own.
    const auto dialogues = containerRecords(install.file("IAM/DIALOG"), "IAM/DIALOG");
    ASSERT_EQ(dialogues.size(), static_cast<std::size_t>(kDialogueCount));
    const auto dialog = parsed(formats::parseDialog(dialogues[kGuideDialogue]), "dialogue");
    EXPECT_TRUE(std::any_of(all[kHall].persos.begin(), all[kHall].persos.end(),
                            [&](const formats::ScenePerso& p) { return p.id == dialog.persoId; }));
    for (const auto& entry : dialog.entries) {
        for (const int camera : {entry.lineCamera, entry.choiceCamera}) {
            if (camera == -1) continue;
            EXPECT_TRUE(std::any_of(dialog.cameras.begin(), dialog.cameras.end(),
                                    [&](const formats::CameraRecord& c) { return c.id == camera; }));
        }
        for (const int next : entry.nextEntries) {
            if (next < 0) continue;
            EXPECT_TRUE(std::any_of(dialog.entries.begin(), dialog.entries.end(),
                                    [&](const formats::DialogEntry& e) { return e.id == next; }));
        }
    }

    const auto global = parsed(formats::parseGlobal(install.file("IAM/GLOBAL")), "global");
    ASSERT_EQ(global.pairs.size(), 1u);
    EXPECT_TRUE(objectIds.count(global.pairs[0].first) && objectIds.count(global.pairs[0].second) &&
                objectIds.count(global.pairs[0].result));
    ASSERT_EQ(global.destinations.size(), 2u);
    EXPECT_EQ(global.destinations[1].area, static_cast<int>(kYard));
    EXPECT_EQ(global.headerValues[formats::Global::kAdviceCostVariable], kAdviceVar);
}

// The move graph and the banks drive nodes the character models have; the scene script's
// node names are nodes of the decor it plays in.
TEST_F(SyntheticInstallTest, AnimationTracksAndScriptNodesMatchTheModels) {
    for (const std::string name : {"MESHES/PERSOS/KAEL.3DO", "MESHES/PERSOS/MIRA.3DO"}) {
        const auto body = model(name);
        std::set<std::uint32_t> ids;
        for (const auto& n : body.nodes) ids.insert(n.id);
        const auto graph = parsed(formats::parseCtl(install.file("ANIMS/KAEL.CTL")), "ctl");
        ASSERT_EQ(graph.banks.size(), 8u);
        for (const auto& bank : graph.banks) {
            for (const auto& track : bank.tracks) EXPECT_TRUE(ids.count(track.id)) << name << " track " << track.id;
        }
        EXPECT_EQ(graph.startMove(graph.firstTable()).table, 0);
        ASSERT_NE(graph.findTable(400), nullptr);
        ASSERT_NE(graph.findTable(200), nullptr) << "the shooting stance";
        ASSERT_NE(graph.findTable(kBoardTable), nullptr) << "boarding the vehicle";
        ASSERT_NE(graph.findTable(kSeatTable), nullptr) << "seated in the vehicle";
        for (const std::string bankName : {"ANIMS/slf_112.3da", "ANIMS/slf_113.3da"}) {
            for (const auto& track : parsed(formats::parse3da(install.file(bankName)), bankName).tracks) {
                EXPECT_TRUE(ids.count(track.id));
            }
        }
    }

    const auto hall = model("MESHES/DECORS/ANEKBAH.3DO");
    const auto script = parsed(formats::parseScx(install.file("SCPTDATA/HALL.SCX")), "hall script");
    ASSERT_EQ(script.objects.size(), 2u);
    for (const auto& object : script.objects) {
        for (const std::string& node : object.objectNames) {
            EXPECT_TRUE(std::any_of(hall.nodes.begin(), hall.nodes.end(), [&](const auto& n) { return n.name == node; }))
                << node;
        }
    }
    ASSERT_NE(script.camera, nullptr);
    EXPECT_EQ(script.objects[0].editings[0], 1);
    EXPECT_EQ(script.paths->size(), 1u);
    EXPECT_EQ(script.banks.size(), 1u);
    EXPECT_EQ(script.wavTable.size(), 1u);

    // The decors share one node, the arch over the doorway, with the same geometry; no
    // other name, so each floor is drawn and walked on while both areas show.
    const auto yard = model("MESHES/DECORS/YARD.3DO");
    std::vector<std::string> shared;
    for (const auto& n : yard.nodes) {
        const auto in = std::find_if(hall.nodes.begin(), hall.nodes.end(), [&](const auto& h) { return h.name == n.name; });
        if (in == hall.nodes.end()) continue;
        shared.push_back(n.name);
        ASSERT_EQ(in->vertexCount, n.vertexCount) << n.name;
        for (std::uint32_t v = 0; v < n.vertexCount; ++v) {
            EXPECT_EQ(hall.vertices[in->firstVertex + v].position, yard.vertices[n.firstVertex + v].position) << n.name;
        }
    }
    EXPECT_EQ(shared, std::vector<std::string>{"arch"});
}

// The test kit's own data follows the game's axes (y grows downward): every camera, in the
// scene scripts' camera files (eye, target, roll, field of view, in the world) and in the
// records (bound to a character or placed in the world), looks from above the floor at a
// point above it, with little roll and a field of view a lens can have; every node of a character stands above its feet, and so does its geometry.
TEST_F(SyntheticInstallTest, CamerasLookFromAboveTheFloorAndFiguresStandOnTheirFeet) {
    constexpr float kSmallRoll = 10.0f;
    const auto checkCamera = [&](const std::string& where, float eyeY, float targetY, float roll, float fov) {
        SCOPED_TRACE(where);
        EXPECT_LT(eyeY, 0.0f) << "the eye above the floor";
        EXPECT_LT(targetY, 0.0f) << "the target above the floor";
        EXPECT_LE(std::fabs(roll), kSmallRoll);
        EXPECT_GT(fov, 1.0f);
        EXPECT_LT(fov, 180.0f);
    };
    int cameras = 0;
    for (const auto& [name, bytes] : install.files) {
        if (extensionOf(name) != ".SCX") continue;
        const auto script = parsed(formats::parseScx(bytes), name);
        if (script.camera == nullptr) continue;
        for (const formats::ScxCameraState& state : script.camera->states) {
            const auto& v = state.values;
            checkCamera(name, v[1], v[4], v[6], v[7]);
            ++cameras;
        }
    }
    // A record's point bound to a character (binding kind 0 or more) lies at the character's
    // position minus the offset; the kit binds its cameras to characters standing on a floor
    // (at height 0 here) with their position at the hips, so the offset's y plus the hips'
    // height is the height above the floor. An unbound point (-1) is where the record puts it.
    const auto height = [](std::int16_t binding, std::int32_t y) {
        return static_cast<float>(binding == -1 ? y : -(y + kHipUnits));
    };
    const auto checkRecords = [&](const std::string& where, const std::vector<formats::CameraRecord>& records) {
        for (const formats::CameraRecord& c : records) {
            checkCamera(where + " camera " + std::to_string(c.id), height(c.eyeBinding, c.coords[1]),
                        height(c.targetBinding, c.coords[4]), c.angle, c.fieldOfView);
            ++cameras;
        }
    };
    for (const formats::Area& area : areas()) checkRecords("area " + area.decorName, area.cameras);
    for (const Bytes& r : containerRecords(install.file("IAM/SCENE"), "IAM/SCENE")) {
        checkRecords("scene", parsed(formats::parseScene(r), "scene").cameras);
    }
    for (const Bytes& r : containerRecords(install.file("IAM/DIALOG"), "IAM/DIALOG")) {
        checkRecords("dialogue", parsed(formats::parseDialog(r), "dialogue").cameras);
    }
    checkRecords("global", parsed(formats::parseGlobal(install.file("IAM/GLOBAL")), "global").cameras);
    EXPECT_GE(cameras, 6);

    for (const std::string name : {"MESHES/PERSOS/KAEL.3DO", "MESHES/PERSOS/MIRA.3DO"}) {
        SCOPED_TRACE(name);
        const auto figure = model(name);
        float top = 0.0f;
        bool head = false;
        for (const formats::Node& node : figure.nodes) {
            head = head || node.name == "Tete";
            // Where the node stands above the feet: its offsets summed up to the root, at the
            // hips.
            std::array<float, 3> at{0.0f, -kHipHeight, 0.0f};
            for (std::int32_t n = static_cast<std::int32_t>(&node - figure.nodes.data()); n >= 0;
                 n = figure.nodes[static_cast<std::size_t>(n)].parent) {
                for (std::size_t k = 0; k < 3; ++k) at[k] += figure.nodes[static_cast<std::size_t>(n)].offset[k];
            }
            if (node.parent < 0) {
                EXPECT_EQ(at[1], -kHipHeight) << "the root at the hips";
                continue;
            }
            EXPECT_LT(at[1], 0.0f) << node.name << " above the feet";
            for (std::uint32_t v = 0; v < node.vertexCount; ++v) {
                const float y = at[1] + figure.vertices[node.firstVertex + v].position[1];
                EXPECT_LE(y, 0.0f) << node.name << " vertex " << v;
                top = std::min(top, y);
            }
        }
        EXPECT_NEAR(top, kHeadTop, 0.5f) << "an upright figure as tall as its head's top";
        // The game stands a figure on the lowest point of its touch spheres and lifts the
        // fight camera's eye by 0.7 of that height above the root, on a figure with a head.
        EXPECT_TRUE(head) << "the head node named as the game looks for it";
        float lowest = -1.0e9f;
        for (const auto& sphere : figure.touchSpheres) lowest = std::max(lowest, sphere.centre[1] + sphere.radius);
        EXPECT_EQ(lowest, kHipHeight) << "the touch spheres reach down to the feet";
    }
}

// A character stepped over many loops of a clip, at whole steps and at a played game's
// uneven step times, moves on every step by the clip's own root step times the frames the
// step covers: a standing clip keeps its place, a walk keeps its stride, also on the clip's
// last frame step, which reads the root key one past the frames (past a bank's keys, a move
// graph's bank gives whatever bytes follow them, a catalogue's bank nothing).
TEST_F(SyntheticInstallTest, ClipsMoveTheRootByTheirOwnStepOnEveryFrame) {
    const auto figure = model("MESHES/PERSOS/KAEL.3DO");
    const auto passers = parsed(formats::parseAni(install.file("ANIMS/PASSERS.ANI")), "passers");
    const auto graph = parsed(formats::parseCtl(install.file("ANIMS/KAEL.CTL")), "ctl");
    const auto arenaClip = [&](std::uint32_t id) -> const formats::AnimBank* {
        for (const auto& cls : passers.classes) {
            if (cls.id != static_cast<std::uint32_t>(kArenaAniClass)) continue;
            const formats::AniAnimation* a = cls.findById(id);
            return a != nullptr && a->hasBank ? &a->bank : nullptr;
        }
        return nullptr;
    };
    const auto graphClip = [&](std::uint32_t table, std::uint32_t move) -> const formats::AnimBank* {
        const formats::CtlTable* t = graph.findTable(table);
        if (t == nullptr) return nullptr;
        for (const auto& m : t->moves) {
            if (m.id == move && m.bank >= 0 && static_cast<std::size_t>(m.bank) < graph.banks.size()) {
                return &graph.banks[static_cast<std::size_t>(m.bank)];
            }
        }
        return nullptr;
    };
    const struct {
        const char* name;
        const formats::AnimBank* bank;
    } clips[] = {
        {"arena idle", arenaClip(1)},
        {"arena walk", arenaClip(2)},
        {"arena run", arenaClip(3)},
        {"vehicle boarding", graphClip(kBoardTable, 60)},
        {"vehicle seated", graphClip(kSeatTable, 61)},
        {"vehicle step out", graphClip(kSeatTable, 64)},
    };
    const std::vector<float> steps[] = {{1.0f}, {0.5f}, {0.5f, 1.3f, 0.9f, 2.0f, 1.0f, 0.37f}};
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip.name);
        ASSERT_NE(clip.bank, nullptr);
        for (const auto& times : steps) {
            SCOPED_TRACE(times.size() == 1 ? std::to_string(times[0]) : "uneven");
            game::AnimationState state(figure);
            state.play(*clip.bank);
            const auto* root = state.rootTrack();
            ASSERT_NE(root, nullptr);
            ASSERT_GE(root->translationKeys.size(), 2u);
            const std::array<float, 3> step = root->translationKeys[1];
            // Enough steps for several loops of the clip; the first wrong step is reported.
            for (int i = 0; i < 12 * static_cast<int>(clip.bank->frameCount); ++i) {
                const float from = state.previousFrame;
                const float dt = times[static_cast<std::size_t>(i) % times.size()];
                const game::AnimationState::TickResult r = state.tick(dt);
                const float start = r.wrapped ? 0.0f : from;
                const float span = state.previousFrame - start;
                const auto& d = r.displacement;
                bool right = true;
                for (int c = 0; c < 3; ++c) right = right && std::fabs(d[c] - step[c] * span) <= 1e-4f;
                if (!right) {
                    ADD_FAILURE() << "step " << i << ", frames " << start << " to " << state.previousFrame
                                  << ": moved (" << d[0] << ", " << d[1] << ", " << d[2] << "), the clip steps ("
                                  << step[0] << ", " << step[1] << ", " << step[2] << ") a frame";
                    break;
                }
            }
        }
    }
}

// Written to a folder, the files are found in any letter case, as the game finds them.
TEST_F(SyntheticInstallTest, WrittenFilesResolveInAnyLetterCase) {
    TempDir dir;
    install.writeTo(dir.path());
    GameFiles files{dir.path()};
    for (const auto& [name, bytes] : install.files) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string backslashed = name;
        std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
        auto a = files.read(lower);
        auto b = files.read(backslashed);
        ASSERT_TRUE(a) << a.error().message;
        ASSERT_TRUE(b) << b.error().message;
        EXPECT_EQ(a.value(), bytes) << name;
        EXPECT_EQ(b.value(), bytes) << name;
    }
}

}  // namespace
}  // namespace velmora::testkit
