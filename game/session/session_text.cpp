/*
 * Turns object catalogue entries into on-screen messages with voice files, manages the full-screen
 * picture shared by tag messages, tag bitmaps and the cutscene update, and draws the text menu and
 * message each frame. objectHeader loads the catalogue on first use, so each message path calls it
 * before indexing the parallel text, name and short-name vectors. The picture state (index, name,
 * shown, freed, from-message) is set by displayTagMessage or loadTagBitmap, then read and freed by
 * updateCutscene. The picture's screenImages key is pictureIndex plus a fixed base. textHost
 * builds the font and screen context that every text call takes.
 */
#include <cmath>
#include <cstdio>
#include <limits>

#include "formats/object_record.h"
#include "game/session/game_session.h"
#include "game/ui/text_menu.h"
#include "game/ui/vector_font.h"

namespace velmora::game {

namespace {

// Added to pictureIndex to form the picture's screenImages key; for example, index 5 is stored
// under 0x8005.
constexpr std::int32_t kPictureImageBase = 0x8000;
// Tag bitmaps take picture indices from this base upward, cycling on pictureCounter modulo the
// base, so they run from 0x4000 to 0x7FFF.
constexpr std::int32_t kTagPictureBase = 0x4000;
// A catalogue entry whose kind header value equals this shows as a cutscene picture instead of
// starting a voice.
constexpr std::int16_t kCutsceneMessageKind = 16;
// The player's mode while a picture is up; both displayTagMessage and loadTagBitmap set it.
constexpr std::int32_t kCutsceneMode = 10;
// When updateCutscene restores this mode, it leaves worldBehindScreens alone; drawMessage also
// passes the message as hidden in this mode.
constexpr std::int32_t kDialogueFromScreenMode = 9;
// The rune font stands in for the bitmap glyphs of these two font keys.
constexpr int kRuneFontKeys[] = {73, 83};

// rfind from position 0 can only match at index 0, so this is a prefix test.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// s x side truncated toward zero; 0 when the product is not finite or leaves the int range.
int scaledSide(double s, int side) {
    const double value = s * side;
    if (!std::isfinite(value) || value <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0 ||
        value >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0) {
        return 0;
    }
    return static_cast<int>(value);
}

}  // namespace

// Fits a width x height picture into the box, keeping its aspect ratio, and centres it as left,
// top, right, bottom. For example, 1024x512 into 640x480 gives ratios 0.625 and 0.9375, so s is
// 0.625, the size is 640x320 and the rect is {0, 80, 640, 400}. A picture no larger than the box
// on either axis gets the whole box.
render::Ui2dRect cutsceneRect(int width, int height, int boxWidth, int boxHeight) {
    if (boxWidth >= width && boxHeight >= height) return {0, 0, boxWidth, boxHeight};
    const double across = static_cast<double>(boxWidth) / static_cast<double>(static_cast<float>(width));
    // The vertical ratio is rounded to float precision after the division, so s can fall slightly
    // below the exact ratio and truncation may give a side one pixel short.
    const double down = static_cast<double>(static_cast<float>(static_cast<double>(boxHeight) / height));
    // The smaller ratio keeps both scaled sides inside the box.
    const double s = std::min(across, down);
    const std::int64_t w = scaledSide(s, width);
    const std::int64_t h = scaledSide(s, height);
    // Computed in 64 bits: the sums of two int sides cannot overflow there.
    return {static_cast<std::int32_t>((boxWidth - w) / 2), static_cast<std::int32_t>((boxHeight - h) / 2),
            static_cast<std::int32_t>((boxWidth + w) / 2), static_cast<std::int32_t>((boxHeight + h) / 2)};
}

std::uint32_t GameSession::gameTime() { return static_cast<std::uint32_t>(world.elapsedTime()); }

// With a capture vector, text calls are recorded into it, and they are drawn to textPlane only
// while UI drawing is enabled. With null, the host only lays text out.
TextLayoutHost GameSession::textHost(std::vector<TextCall>* capture) {
    const auto [width, height] = logicalScreen();
    // With font scaling off, every screen uses scale 1.0.
    const double scale = engineSettings.font_scaling ? fontScaleForScreen(width, height) : 1.0;
    FontSet* fonts = fontSlot.get(files, scale);
    // loadAttempts changes when fontSlot loads a set, so the vector font is attached once for each
    // newly loaded set.
    if (fonts != nullptr && vectorFontLoad != fontSlot.loadAttempts()) {
        // Once per loaded set: a missing TrueType file is not asked for again on every text.
        vectorFontLoad = fontSlot.loadAttempts();
        if (auto bytes = files.read("FONTS/VELMORA.TTF")) {
            std::shared_ptr<const VectorFont> rune = VectorFont::parse(bytes.value());
            // Both keys share the one parsed font through the shared_ptr.
            for (const int key : kRuneFontKeys) fonts->setVectorFont(key, rune);
        }
    }
    // This is applied on every call, so a change to the setting shows on the next text.
    if (fonts != nullptr) fonts->setVectorGlyphs(engineSettings.vector_rune_font);
    TextLayoutHost host;
    host.fonts = fonts;
    // Which game option sets the clip flag is not given: none does (inferred, not specified).
    host.screen = TextScreen{width, height, 0};
    host.emphasis = 0;
    host.surface = capture != nullptr && uiDrawingEnabled ? &textPlane : nullptr;
    host.calls = capture;
    return host;
}

// Returns the header for id, or null when id is out of range. The first call, whatever its id,
// reads and parses IAM/OBJECT. loaded is set before the read, so a failed read is not retried and
// later lookups find empty vectors.
const ObjectLists::Header* GameSession::objectHeader(std::int32_t id) {
    ObjectCatalogue& catalogue = objectCatalogue;
    if (!catalogue.loaded) {
        catalogue.loaded = true;
        auto bytes = files.read("IAM/OBJECT");
        if (!bytes) {
            fail("IAM/OBJECT: " + bytes.error().message);
        } else if (auto records = formats::parseObjectCatalog(bytes.value()); !records) {
            fail("IAM/OBJECT: " + records.error().message);
        } else {
            // All five vectors are filled in the same order, so one id indexes each of them.
            for (formats::ObjectRecord& record : records.value()) {
                catalogue.headers.push_back(ObjectLists::Header{record.header});
                catalogue.shortNames.push_back(std::move(record.shortName));
                catalogue.names.push_back(std::move(record.rawName));
                catalogue.texts.push_back(std::move(record.rawText));
                catalogue.types.push_back(record.header[formats::ObjectRecord::kType]);
            }
        }
    }
    if (id < 0 || static_cast<std::size_t>(id) >= catalogue.headers.size()) return nullptr;
    return &catalogue.headers[static_cast<std::size_t>(id)];
}

void GameSession::displayTagMessage(std::span<const std::int32_t> operands) {
    // Operand 0 is a catalogue id; -1 means no message.
    if (operands.empty() || operands[0] == -1) return;
    const std::int32_t id = operands[0];
    // This call only triggers the catalogue load; the bounds check is made against texts.
    objectHeader(id);
    if (id < 0 || static_cast<std::size_t>(id) >= objectCatalogue.texts.size()) return;
    const auto entry = static_cast<std::size_t>(id);
    Perso* player = persos.player();
    std::string text = objectCatalogue.texts[entry];
    // In player modes 15 and 3, the text gets the {C} markup prefix.
    if (player != nullptr && (player->mode == 15 || player->mode == 3)) text = "{C}" + text;
    // The voice name comes from the short name, so "ABC" becomes "ABC.ADP". voicePresent stays
    // false until a voice file is found.
    voiceFileName = objectCatalogue.shortNames[entry] + ".ADP";
    voicePresent = false;

    // A picture shown by an earlier message is removed first; one loaded by loadTagBitmap has
    // pictureFromMessage 0 and stays.
    if (pictureShown == 1 && pictureFromMessage == 1) {
        if (pictureFreed == 1) {
            fail("DisplayTagMessage: cutscene image " + pictureName +
                 " already freed by UpdateCutsceneSequence; the original frees it twice");
        }
        screenImages.erase(pictureIndex + kPictureImageBase);
        pictureIndex = -1;
        pictureName.clear();
        pictureShown = 0;
        pictureFreed = 0;
        pictureFromMessage = 0;
        // Clearing the picture returns the player to mode 1.
        if (player != nullptr) player->mode = 1;
    }

    if (objectCatalogue.headers[entry].values[formats::ObjectRecord::kKind] == kCutsceneMessageKind) {
        pictureIndex = id;
        pictureName = objectCatalogue.shortNames[entry];
        pictureShown = 1;
        pictureFreed = 0;
        pictureFromMessage = 1;
        // Any entry already under the new key is dropped before the picture takes over.
        screenImages.erase(id + kPictureImageBase);
        if (player != nullptr) player->mode = kCutsceneMode;
    } else {
        // Short names starting ZVOT or ZVOP play JINGOFF3.ADP instead.
        if (startsWith(voiceFileName, "ZVOT") || startsWith(voiceFileName, "ZVOP")) voiceFileName = "JINGOFF3.ADP";
        const std::string voice = "VOICEOFF\\" + voiceFileName;
        audio.startVoice(voice);
        // A jingle has no spoken words, so the text shows even with subtitles off.
        voicePresent = !startsWith(voiceFileName, "JINGOFF") && static_cast<bool>(files.resolve(voice));
    }
    // The message is shown only after voicePresent is settled, since drawMessage reads it.
    textMessage.show(text, gameTime(), textHost(nullptr));
}

void GameSession::showPickedObject(int index) {
    if (index < 0 || index >= static_cast<int>(SceneSlots::kObjectSlots)) {
        // An out-of-range slot still triggers the catalogue load, through an id that returns null.
        objectHeader(-1);
        return;
    }
    const std::int32_t id = slots.objectIds[static_cast<std::size_t>(index)];
    objectHeader(id);
    if (id < 0 || static_cast<std::size_t>(id) >= objectCatalogue.names.size()) return;
    const auto entry = static_cast<std::size_t>(id);
    // Picked objects show the catalogue name, not its text.
    textMessage.show(objectCatalogue.names[entry], gameTime(), textHost(nullptr));
    voiceFileName = objectCatalogue.shortNames[entry] + ".ADP";
    voicePresent = false;
    audio.startVoice("VOICEOFF\\" + voiceFileName);
}

void GameSession::showGlobalMessage(int index) {
    if (index < 0 || index >= static_cast<int>(formats::Global::kGlobalMessageCount) || global == nullptr) return;
    // The global header maps the message index to a catalogue id.
    const std::int32_t id = global->headerValues[formats::Global::kGlobalMessages + static_cast<std::size_t>(index)];
    objectHeader(id);
    if (id < 0 || static_cast<std::size_t>(id) >= objectCatalogue.texts.size()) return;
    // Global messages always use JINGOFF2.ADP and keep voicePresent false, so drawMessage shows
    // them even with subtitles off.
    textMessage.show("{I255000000}" + objectCatalogue.texts[static_cast<std::size_t>(id)], gameTime(),
                     textHost(nullptr));
    voiceFileName = "JINGOFF2.ADP";
    voicePresent = false;
    audio.startVoice("VOICEOFF\\" + voiceFileName);
}

void GameSession::loadTagBitmap(std::span<const std::int32_t> operands) {
    Perso* player = persos.player();
    if (operands.empty() || player == nullptr) return;
    char name[16];
    // The name is operand 0 as six lowercase hex digits, so 0x1A2B gives "001a2b". A negative
    // operand prints eight digits, which still fit the 16 bytes.
    std::snprintf(name, sizeof name, "%06x", static_cast<unsigned>(operands[0]));
    // The previous picture is removed before pictureIndex is replaced.
    screenImages.erase(pictureIndex + kPictureImageBase);
    // A counter of 16385 gives 16384 + (16385 % 16384), which is index 16385.
    pictureIndex = kTagPictureBase + (pictureCounter % kTagPictureBase);
    // Counted unsigned: a counter run past the int range wraps instead of overflowing.
    pictureCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(pictureCounter) + 1u) &
                     std::numeric_limits<std::int32_t>::max();
    pictureName = name;
    pictureShown = 1;
    pictureFreed = 0;
    // Any stale entry under the new key is dropped.
    screenImages.erase(pictureIndex + kPictureImageBase);
    // Player input is switched off while the picture is up; updateCutscene switches it back on.
    if (player->control) {
        player->control->setHiddenArgument(false);
        player->control->flags &= ~CharacterControl::kTakesInput;
    }
    // freshEvents is cleared, so updateCutscene keeps drawing the picture until a new input event
    // arrives.
    updater.pollCounter = 0;
    ++updater.resetCounter;
    updater.inputMask = updater.inputEvents;
    updater.inputEvents = 0;
    updater.freshEvents = 0;
    updater.worldBehindScreens = 0;
    // updateCutscene restores this saved mode when the picture is dismissed.
    player->savedMode = player->mode;
    player->mode = kCutsceneMode;
}

// While the pause screen is open or no fresh input has come, the picture is drawn fitted to the
// logical screen. Otherwise the picture is freed once, input is restored and the saved mode comes
// back. Scenario zones are scanned in both cases.
void GameSession::updateCutscene(Perso& character) {
    const bool pauseOpen = interfaceScreens != nullptr && interfaceScreens->slotPresent(kPauseScreen);
    const std::int32_t image = pictureIndex + kPictureImageBase;
    if (pauseOpen || updater.freshEvents == 0) {
        if (pictureShown == 1 && pictureFreed != 1) {
            if (const std::shared_ptr<const formats::Bitmap> picture = screenImage(image)) {
                const auto [width, height] = logicalScreen();
                const int w = static_cast<int>(picture->width);
                const int h = static_cast<int>(picture->height);
                // Source is the whole picture; the destination is its fitted rect at layer 3.
                stepQueue.queueBlit(render::Ui2dBlit{{0, 0, w, h}, cutsceneRect(w, h, width, height), image}, 3);
            }
        }
    } else {
        if (pictureShown == 1 && pictureFreed == 0) {
            // pictureFreed keeps this erase to one per picture; displayTagMessage checks it too.
            pictureFreed = 1;
            screenImages.erase(image);
        }
        updater.inputMask = 0;
        updater.pollCounter = 0;
        if (character.control) {
            character.control->setHiddenArgument(true);
            character.control->flags |= CharacterControl::kTakesInput;
            character.control->resetControlSlot();
        }
        character.mode = character.savedMode;
        if (character.mode != kDialogueFromScreenMode) updater.worldBehindScreens = 1;
    }
    characterHost.scanScenarioZones(character);
}

void GameSession::drawTextMenu() {
    const TextMenu& menu = dialogue.menu;
    // Bit 0 of pauseFlags suppresses the menu; calls go to textCalls for buildUiFrame.
    if ((updater.pauseFlags & 1) != 0 || menu.visible != 1) return;
    const TextLayoutHost host = textHost(&textCalls);
    drawTextMenuPanel(menu, 0, menu.top, menu.scroll, host.screen.height - 1, static_cast<std::uint8_t>(menu.arrows),
                      gameTime(), host, stepQueue, TextMenuBlend{1, 1, 1});
}

void GameSession::drawMessage() {
    // Nothing to lay out: the fonts are not even asked for.
    if ((updater.pauseFlags & 1) != 0 || !textMessage.shown) return;
    const Perso* player = persos.player();
    const bool hidden = player != nullptr && player->mode == kDialogueFromScreenMode;
    // The message text shows when subtitles are on or when no voice file was found.
    textMessage.frame(gameTime(), hidden, textHost(&textCalls), engineSettings.subtitles || !voicePresent);
}

}  // namespace velmora::game
