/*
 * Tests the session's text, message and still picture code on a fixture installation. The fixture
 * writes a bitmap font for each row of the font table and a small TrueType font, and it can
 * rewrite IAM/OBJECT with 2048-byte records whose position is the object id. Tests drive the loop
 * host's presentation opcodes through present(). They then call the drawing or cutscene steps
 * directly and inspect the session's fields, its laid-out text calls, the ink on its 640×480 text
 * plane and the blits in its step queue. The cases cover font loading, catalogue lookup, message
 * timing and voice, picture ids and dismissal, the menu layout and picture fitting.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/ui/font_table.h"
#include "tests/game/session/session_test_fixture.h"
#include "tests/game/ui/font_fixtures.h"
#include "tests/support/byte_writer.h"
#include "tests/support/synthetic_terminals.h"
#include "tests/support/truetype_builder.h"

namespace velmora::game {
namespace {

using fonttest::fntFile;
using fonttest::GlyphSpec;

constexpr std::int32_t kKeyEntry = 0;  // the first record of the catalogues these tests write: "KEY"

// Glyphs for the letters, digits and punctuation of the texts, and the accented letters the
// tables use.
std::vector<GlyphSpec> glyphs() {
    // Each printable ASCII code from '!' to '~' gets the same small glyph, and the six accented
    // codes get a taller one, so accented texts still draw.
    std::vector<GlyphSpec> out;
    for (int code = '!'; code <= '~'; ++code) out.push_back({static_cast<std::uint8_t>(code), 5, 9, 0, {}});
    for (const std::uint8_t code : {0xE0, 0xE8, 0xE9, 0xEA, 0xE7, 0xF4}) out.push_back({code, 5, 12, 0, {}});
    return out;
}

class SessionTextTest : public testfix::SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // Every font the session can ask for exists, so font loading succeeds unless a test
        // overwrites one of them.
        for (const FontRow& row : kFontTable) write("FONTS/" + std::string(row.name) + ".FNT", fntFile(glyphs()));
        write("FONTS/VELMORA.TTF", testkit::TrueTypeBuilder().square('A', 50, 0, 550, 700).square('B', 50, 0, 600, 700)
                                       .square('l', 50, 0, 150, 750).empty(' ').build());
    }

    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path path = dir.path() / name;
        // Creates the file's folders first, so a name in a new folder can still be written.
        std::filesystem::create_directories(path.parent_path());
        // The stream overwrites any file of that name, which is how tests replace installation
        // files.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    // Reads an installed file through the session's GameFiles, so it can be copied under another
    // name.
    std::vector<std::uint8_t> read(const std::string& name) { return files.read(name).value(); }

    // IAM/OBJECT with records of these short names and texts, entry i for object id i.
    void writeCatalogue(const std::vector<std::pair<std::string, std::string>>& records, int cutsceneEntry = -1) {
        testkit::ByteWriter w;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::size_t at = w.size();
            const std::int16_t kind = static_cast<int>(i) == cutsceneEntry ? 16 : 0;
            // Each record starts with seven 16-bit values: its index as id, then fixed values,
            // with 16 in the fourth place for the entry named as cutscene and 0 for the others.
            w.i16(static_cast<std::int16_t>(i)).i16(1).i16(0).i16(kind).i16(0).i16(5).i16(0);
            // Next come the 10-byte short name, a 32-byte name made of "Name " and the short name,
            // and 224 zero bytes.
            w.fixed(records[i].first.c_str(), 10).fixed(("Name " + records[i].first).c_str(), 32).zeros(224);
            // The 1024-byte text follows, and padding fills the record to 2048 bytes: 14 + 10 + 32
            // + 224 + 1024 = 1304 bytes written, then 744 of padding.
            w.fixed(records[i].second.c_str(), 1024);
            w.padTo(at + 2048);
        }
        write("IAM/OBJECT", w.take());
    }

    void present(std::uint16_t opcode, std::vector<std::int32_t> operands) {
        // Runs a presentation opcode as a script would, with an empty tag context.
        session->loopHost->presentation(opcode, operands, vm::TagContext{});
    }

    // Interface drawing on, with the step's plane cleared and sized as a step makes it.
    void beginStep() {
        session->uiDrawingEnabled = true;
        session->textCalls.clear();
        session->textPlane.width = 640;
        session->textPlane.height = 480;
        // The plane is cleared to zero, so any pixel with a non-zero top byte afterwards was drawn
        // during this step.
        session->textPlane.pixels.assign(640u * 480u, 0u);
        session->stepQueue.clear();
    }

    // Pixels with ink inside a rectangle of the text plane.
    int inkIn(const render::Ui2dRect& r) const {
        const TextSurface& plane = session->textPlane;
        int ink = 0;
        for (int y = std::max(0, r.top); y < std::min(plane.height, r.bottom); ++y) {
            for (int x = std::max(0, r.left); x < std::min(plane.width, r.right); ++x) {
                // A pixel counts as ink when its top byte is non-zero; the rectangle is clamped to
                // the plane first.
                if ((plane.pixels[static_cast<std::size_t>(y) * plane.width + x] >> 24) != 0) ++ink;
            }
        }
        return ink;
    }
};

TEST_F(SessionTextTest, TextHostLoadsTheFontsOnceWithTheRuneFont) {
    // Without a call list the host has fonts but no surface, so nothing is drawn.
    const TextLayoutHost host = session->textHost(nullptr);
    ASSERT_NE(host.fonts, nullptr);
    EXPECT_EQ(host.fonts->activeEntries().size(), kFontTable.size());
    EXPECT_EQ(host.screen.width, 640);
    EXPECT_EQ(host.screen.height, 480);
    EXPECT_EQ(host.surface, nullptr) << "no capture, no drawing";
    std::vector<int> keys;
    for (const FontSet::Vector& v : host.fonts->vectors()) keys.push_back(v.key);
    EXPECT_EQ(keys, (std::vector<int>{73, 83}));

    std::vector<TextCall> calls;
    session->uiDrawingEnabled = true;
    const TextLayoutHost drawing = session->textHost(&calls);
    // The second host reuses the font set of the first call, and the single load attempt checked
    // below confirms this.
    EXPECT_EQ(drawing.fonts, host.fonts) << "the set is kept";
    EXPECT_EQ(drawing.surface, &session->textPlane);
    EXPECT_EQ(drawing.calls, &calls);
    EXPECT_EQ(session->fontSlot.loadAttempts(), 1u);
}

TEST_F(SessionTextTest, DamagedFontIsLoadedOnceAndItsFailureCounted) {
    write("FONTS/DIALOGUE.FNT", std::vector<std::uint8_t>(100, 0));
    // All five calls return no fonts, but only the first one tries to load.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(session->textHost(nullptr).fonts, nullptr);
    EXPECT_EQ(session->fontSlot.loadAttempts(), 1u);
    const ErrorList& errors = session->fontSlot.errors();
    ASSERT_EQ(errors.size(), 1u);
    // The first failure is the error itself, and the four later calls are counted as its repeats.
    EXPECT_EQ(errors.repeats(0), 4u);
    const std::vector<std::string> all = session->errors();
    // The session's error list shows the repeated error only once.
    EXPECT_EQ(std::count(all.begin(), all.end(), errors[0]), 1) << "reported once among the session's errors";
}

// Record i of IAM/OBJECT is the object of id i, for the session and for the world's object
// lists alike.
TEST_F(SessionTextTest, ObjectCatalogueFindsAnObjectByItsRecordPosition) {
    namespace syn = testkit::synthetic;
    // Each id finds a header whose first value is the id itself, and the world's list hook returns
    // the same header.
    for (const std::int16_t id : {syn::kKeyObject, syn::kLampObject, syn::kLanternObject}) {
        const ObjectLists::Header* header = session->objectHeader(id);
        ASSERT_NE(header, nullptr) << id;
        EXPECT_EQ(header->values[0], id);
        EXPECT_EQ(session->world.lists.headerOf(id), header) << "the object lists' header hook";
    }
    EXPECT_EQ(session->objectCatalogue.shortNames[static_cast<std::size_t>(syn::kKeyObject)], "KEY");
    // One past the last record and a negative id both find nothing.
    EXPECT_EQ(session->objectHeader(syn::kBossWeapon + 1), nullptr) << "past the catalogue's last record";
    EXPECT_EQ(session->objectHeader(-1), nullptr);

    // Through the hook, the world's list opcodes find the catalogue: the lamp joins list 0.
    const auto code = std::make_shared<std::vector<std::uint8_t>>(1, 3);
    vm::TagContext* context = session->vm.createContext(0, *code, 0, 0, 0, code);
    ASSERT_NE(context, nullptr);
    session->world.lists.recount(0, 18);
    const vm::TagWorldCall call{50, *context, session->vm, {0, syn::kLampObject, 0, 0}, 2};
    // The world call runs list opcode 50 on list 0 with the lamp's id; it finds the lamp's header
    // through the hook and adds the lamp to the list.
    auto result = session->world.world(call);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_GE(session->world.lists.find(0, syn::kLampObject), 0);
}

TEST_F(SessionTextTest, MissingObjectCatalogueIsReportedOnceAndNotReadAgain) {
    // With the catalogue gone, each of the three lookups fails.
    std::filesystem::remove(dir.path() / "IAM/OBJECT");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(session->objectHeader(10), nullptr);
    // Restoring the file does not help, because the failed load is kept and the catalogue is not
    // read again.
    write("IAM/OBJECT", testkit::SyntheticInstall().file("IAM/OBJECT"));
    EXPECT_EQ(session->objectHeader(10), nullptr) << "not retried";
    const std::vector<std::string> all = session->errors();
    const auto catalogueError = [](const std::string& e) { return e.rfind("IAM/OBJECT: ", 0) == 0; };
    // The three failed lookups and the later one leave a single catalogue error.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), catalogueError), 1);
}

TEST_F(SessionTextTest, TagMessageShowsForItsLengthAndPlaysItsVoice) {
    const std::string longText(60, 'x');
    writeCatalogue({{"KEY", "Opens the east door."}, {"LONG", longText}, {"ZVOTE", "Well done!"}});
    // The hall's music track is copied as the key's voice, so that one record has a readable
    // recording.
    write("VOICEOFF/KEY.ADP", read("TRACKS/" + std::to_string(testkit::synthetic::kHallMusic) + ".ADP"));
    struct Case {
        std::int32_t id;
        std::string voice;
        bool present;
        std::uint32_t duration;
    };
    // Duration is max(2000, 80 ms per character): the 20-character key text gives 1600, so 2000,
    // and the 60-character text gives 4800. The first two voices are the short name plus ".ADP",
    // and the third is expected to be JINGOFF3.ADP.
    const Case cases[] = {
        {0, "KEY.ADP", true, 2000},
        {1, "LONG.ADP", false, 80u * 60u},
        {2, "JINGOFF3.ADP", false, 2000},
    };
    for (const Case& c : cases) {
        present(GameSession::LoopHost::kDisplayTagMessage, {c.id});
        const std::uint32_t now = session->gameTime();
        EXPECT_TRUE(session->textMessage.shown) << c.id;
        EXPECT_EQ(session->textMessage.endTime - now, c.duration) << c.id;
        EXPECT_EQ(session->voiceFileName, c.voice) << c.id;
        EXPECT_EQ(session->voicePresent, c.present) << c.id;
        EXPECT_EQ(session->audio.voicePlaying(), c.present) << c.id << ": only the key has a recording";
    }
    // The opcode is handled, so no unhandled hook is counted for it.
    EXPECT_EQ(session->unhandledHookCounts.count("DisplayTagMessage"), 0u);

    // Beyond the catalogue, or -1: nothing changes.
    session->textMessage.shown = false;
    present(GameSession::LoopHost::kDisplayTagMessage, {3});
    present(GameSession::LoopHost::kDisplayTagMessage, {-1});
    present(GameSession::LoopHost::kDisplayTagMessage, {});
    EXPECT_FALSE(session->textMessage.shown);
}

TEST_F(SessionTextTest, MessageIsDrawnAtTheStepsEndUntilItsTimeIsUp) {
    writeCatalogue({{"KEY", "Opens the east door."}});
    beginStep();
    present(GameSession::LoopHost::kDisplayTagMessage, {kKeyEntry});
    // Lays out the message at the end of the step into text calls, and each laid-out rectangle
    // must hold ink.
    session->loopHost->drawTextMenuAndMessage();
    ASSERT_FALSE(session->textCalls.empty());
    for (const TextCall& call : session->textCalls) EXPECT_GT(inkIn(call.rect), 0) << call.text;

    // Subtitles off hide only a message whose voice speaks it.
    struct Case {
        bool subtitles;
        bool voice;
        bool drawn;
    };
    // Only subtitles off with a voice present suppresses drawing, and the message stays shown in
    // every case.
    for (const Case& c : {Case{true, true, true}, Case{true, false, true}, Case{false, true, false},
                          Case{false, false, true}}) {
        SCOPED_TRACE(testing::Message() << "subtitles " << c.subtitles << ", voice " << c.voice);
        session->engineSettings.subtitles = c.subtitles;
        session->voicePresent = c.voice;
        beginStep();
        session->drawMessage();
        EXPECT_EQ(!session->textCalls.empty(), c.drawn);
        EXPECT_TRUE(session->textMessage.shown);
    }
}

TEST_F(SessionTextTest, StillPictureHoldsThePlayerUntilAKeyDismissesIt) {
    // Provides a readable bitmap under the six-digit name that operand 0x1A2B gives.
    write("IMAGES/001a2b.BMP", read("IMAGES/velmora.BMP"));
    Perso& player = makePlayer();
    player.mode = 1;
    // A counter of 0x4001 gives picture index 0x4001, and adding 0x8000 gives the image id 0xC001.
    session->pictureCounter = 0x4001;
    present(GameSession::LoopHost::kLoadTagBitmap, {0x1A2B});
    EXPECT_EQ(session->pictureName, "001a2b");
    EXPECT_EQ(session->pictureIndex + 0x8000, 0xC001);
    // Showing the picture puts the player in mode 10, keeps mode 1 to return to, and hides the
    // world behind the screens.
    EXPECT_EQ(player.mode, 10);
    EXPECT_EQ(player.savedMode, 1);
    EXPECT_EQ(session->updater.worldBehindScreens, 0);

    // Held: every step shows the picture, fitted to the screen, while no key comes.
    for (int step = 0; step < 3; ++step) {
        session->stepQueue.clear();
        // No fresh events means no key was pressed, so the picture stays.
        session->updater.freshEvents = 0;
        session->characterHost.cutscene(player);
        int blits = 0;
        for (const render::Ui2dList::Node& node : session->stepQueue.insertionOrder()) {
            if (const auto* blit = std::get_if<render::Ui2dBlit>(&node.command)) {
                ++blits;
                EXPECT_EQ(blit->image, 0xC001);
                // On each step the picture is a single blit on layer 3.
                EXPECT_EQ(node.layer, 3);
            }
        }
        EXPECT_EQ(blits, 1) << step;
        EXPECT_EQ(player.mode, 10);
    }

    // A key dismisses it: the player gets its mode back and the picture is gone.
    session->stepQueue.clear();
    // A non-zero fresh event word counts as a key and dismisses the picture.
    session->updater.freshEvents = 0x10;
    session->characterHost.cutscene(player);
    EXPECT_EQ(player.mode, 1);
    EXPECT_EQ(session->pictureFreed, 1);
    // Dismissal frees the picture, leaves no blit in the step queue, removes its screen image and
    // brings the world back in front.
    EXPECT_EQ(session->updater.worldBehindScreens, 1);
    EXPECT_TRUE(session->stepQueue.insertionOrder().empty());
    EXPECT_EQ(session->screenImages.count(0xC001), 0u);
    EXPECT_EQ(session->unhandledHookCounts.count("LoadTagBitmap"), 0u);
}

// Pictures take the ids 0x4000 to 0x7FFF in turn, whatever the counter has reached.
TEST_F(SessionTextTest, StillPictureIdsRunThroughTheirOwnRange) {
    Perso& player = makePlayer();
    struct Case {
        std::int32_t counter;
        std::int32_t index;
        std::int32_t counterAfter;
    };
    // The index is 0x4000 plus the counter modulo 0x4000, and the counter then goes up by one. So
    // 0x3FFF gives 0x7FFF, 0x4000 gives 0x4000 again, and 0x7FFFFFFF gives 0x3FFF + 0x4000 =
    // 0x7FFF, with the counter wrapping to 0.
    const Case cases[] = {
        {0, 0x4000, 1},
        {1, 0x4001, 2},
        {0x3FFF, 0x7FFF, 0x4000},
        {0x4000, 0x4000, 0x4001},
        {0x7FFFFFFF, 0x7FFF, 0},  // the counter wraps instead of overflowing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        player.mode = 1;
        session->pictureCounter = c.counter;
        present(GameSession::LoopHost::kLoadTagBitmap, {7});
        EXPECT_EQ(session->pictureIndex, c.index);
        EXPECT_EQ(session->pictureCounter, c.counterAfter);
    }
}

// Dismissing a picture shown during a dialogue begun from a screen (mode 9) gives the
// player its mode back but leaves the world hidden behind the screens.
TEST_F(SessionTextTest, DismissingAPictureShowsTheWorldUnlessAScreenDialogueHadThePlayer) {
    Perso& player = makePlayer();
    for (const std::int32_t mode : {1, 9}) {
        SCOPED_TRACE(mode);
        player.mode = mode;
        present(GameSession::LoopHost::kLoadTagBitmap, {7});
        ASSERT_EQ(player.mode, 10);
        ASSERT_EQ(session->updater.worldBehindScreens, 0);
        session->updater.freshEvents = 0x10;
        session->characterHost.cutscene(player);
        EXPECT_EQ(player.mode, mode);
        EXPECT_EQ(session->pictureFreed, 1);
        // Only the mode 9 case leaves the world hidden after dismissal.
        EXPECT_EQ(session->updater.worldBehindScreens, mode == 9 ? 0 : 1);
    }
}

TEST_F(SessionTextTest, MissingStillPictureIsReportedOnceAndLeavesTheBlitOut) {
    Perso& player = makePlayer();
    present(GameSession::LoopHost::kLoadTagBitmap, {7});
    // The unreadable picture is tried on each of the three steps.
    for (int step = 0; step < 3; ++step) session->characterHost.cutscene(player);
    EXPECT_TRUE(session->stepQueue.insertionOrder().empty());
    const std::vector<std::string> all = session->errors();
    // Operand 7 names IMAGES\000007.BMP; three steps give one error, and no blit is queued.
    EXPECT_EQ(std::count(all.begin(), all.end(), "UpdateCutsceneSequence: image IMAGES\\000007.BMP unreadable"), 1);
}

TEST_F(SessionTextTest, CutsceneMessageShowsItsPictureAndTheNextMessageClearsIt) {
    // Record 1 is written as the cutscene entry, so its message shows a picture and plays no
    // voice.
    writeCatalogue({{"KEY", "Opens the east door."}, {"SCENE1", "Long ago..."}}, 1);
    Perso& player = makePlayer();
    present(GameSession::LoopHost::kDisplayTagMessage, {1});
    EXPECT_EQ(session->pictureName, "SCENE1");
    // A cutscene message uses its record index as the picture index, not a counter id.
    EXPECT_EQ(session->pictureIndex, 1);
    EXPECT_EQ(session->pictureFromMessage, 1);
    EXPECT_EQ(player.mode, 10);
    EXPECT_FALSE(session->audio.voicePlaying());

    // Marks the picture as already freed by the cutscene step before the next message arrives.
    session->pictureFreed = 1;  // dismissed meanwhile
    present(GameSession::LoopHost::kDisplayTagMessage, {0});
    // The next message clears the picture, gives the player mode 1 back and reports once that the
    // picture had already been freed.
    EXPECT_EQ(session->pictureIndex, -1);
    EXPECT_EQ(session->pictureShown, 0);
    EXPECT_EQ(player.mode, 1);
    const std::vector<std::string> all = session->errors();
    EXPECT_EQ(std::count(all.begin(), all.end(),
                         "DisplayTagMessage: cutscene image SCENE1 already freed by UpdateCutsceneSequence; the "
                         "original frees it twice"),
              1);
}

TEST_F(SessionTextTest, PickedObjectAndGlobalMessagesShowCatalogueTexts) {
    writeCatalogue({{"KEY", "Opens the east door."}, {"LAMP", "Empty."}});
    // Object slot 4 holds object id 1, the LAMP record, so the message shows that record's 32-byte
    // name and its voice is LAMP.ADP.
    session->slots.objectIds[4] = 1;
    session->characterHost.showObjectDescription(4);
    EXPECT_EQ(session->textMessage.text, "Name LAMP");
    EXPECT_EQ(session->voiceFileName, "LAMP.ADP");

    session->textMessage.shown = false;
    // Slot 50 is not an object slot, so nothing is shown.
    session->characterHost.showObjectDescription(50);
    EXPECT_FALSE(session->textMessage.shown) << "no such slot";

    // Copies the global data and points global message 2 at record 0, then gives the session the
    // copy.
    auto global = std::make_shared<formats::Global>(*session->global);
    global->headerValues[formats::Global::kGlobalMessages + 2] = 0;
    session->global = global;
    session->characterHost.displayTextMessage(2);
    // The global message shows record 0's text with a prefix added, and its voice is JINGOFF2.ADP.
    EXPECT_EQ(session->textMessage.text, "{I255000000}Opens the east door.");
    EXPECT_EQ(session->voiceFileName, "JINGOFF2.ADP");
}

TEST_F(SessionTextTest, TextMenuDrawsGlyphsInsideEachItem) {
    beginStep();
    TextMenu& menu = session->dialogue.menu;
    menu.visible = 1;
    menu.top = 300;
    menu.panelColour = kTextMenuRedPanel;
    menu.items = {{1, 0xFFFFFF, "Who are you?", 32, 0, 576, 40}, {0, 0x808080, "Goodbye.", 32, 0, 576, 40}};
    session->drawTextMenu();
    ASSERT_FALSE(session->textCalls.empty());
    EXPECT_FALSE(session->stepQueue.insertionOrder().empty()) << "the panel";
    // The items go one below the other from the panel's top, each inside its box.
    int below = 300 - 32;  // the answers' panel starts 32 pixels above the menu's top
    // Each item's text must lie inside its box, starting no higher than the bottom of the item
    // before it.
    for (const TextMenuItem& item : menu.items) {
        const auto call = std::find_if(session->textCalls.begin(), session->textCalls.end(),
                                       [&](const TextCall& c) { return c.text == item.text; });
        ASSERT_NE(call, session->textCalls.end()) << item.text;
        EXPECT_GE(call->rect.left, item.x) << item.text;
        EXPECT_LE(call->rect.right, item.x + item.width) << item.text;
        EXPECT_GE(call->rect.top, below) << item.text;
        EXPECT_LE(call->rect.bottom, below + item.height) << item.text;
        EXPECT_GT(inkIn(call->rect), 0) << item.text;
        below = call->rect.bottom;
    }
    int ink = 0;
    for (const TextCall& call : session->textCalls) ink += inkIn(call.rect);
    // The ink counted run by run is at least the plane's total, so no pixel outside a run was
    // drawn; overlapping runs may count some pixels twice.
    EXPECT_GE(ink, inkIn({0, 0, 640, 480})) << "no ink outside the laid-out runs";

    // Hidden while paused or inactive.
    beginStep();
    // A paused game draws no menu, and once unpaused an invisible menu draws nothing either.
    session->updater.pauseFlags = 1;
    session->drawTextMenu();
    menu.visible = 0;
    session->updater.pauseFlags = 0;
    session->drawTextMenu();
    EXPECT_TRUE(session->textCalls.empty());
}

TEST(CutsceneRect, FitsThePictureCentred) {
    struct Case {
        int w, h, bw, bh;
        render::Ui2dRect expected;
    };
    // Pictures are scaled to fit 640×480, keep their proportions and are centred. 1280×480 halves
    // to 640×240, placed from 120 to 360; 640×960 halves to 320×480, placed from 160 to 480;
    // 320×240 doubles to fill the screen.
    const Case cases[] = {
        {320, 240, 640, 480, {0, 0, 640, 480}},
        {1280, 480, 640, 480, {0, 120, 640, 360}},
        {640, 960, 640, 480, {160, 0, 480, 480}},
    };
    for (const Case& c : cases) {
        const render::Ui2dRect r = cutsceneRect(c.w, c.h, c.bw, c.bh);
        EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}),
                  (std::array{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace velmora::game
