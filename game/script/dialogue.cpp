/*
 * Runs a conversation as a menu state machine that the character updater steps once per frame
 * through update. load parses a dialogue record and calls start, which freezes the player and sets
 * the start state. From there update moves through the spoken line, an optional prompt and the
 * answer list, and confirm runs the chosen answer's action script and moves on to the next entry.
 * Entry scripts run on the tag VM and may load another dialogue or end this one, so each step that
 * runs a script holds a shared_ptr copy of the dialogue and stops if dialogSerial_ has changed.
 * Voice, text measurement, screen size and the end hook are session callables; an empty callable
 * is skipped.
 */
#include "game/script/dialogue.h"

#include <cstddef>
#include <span>

#include "core/rotation.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/move_helpers.h"
#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_slots.h"

namespace velmora::game {
namespace {

// Screen size used when screenSize is empty.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
constexpr int kMarginX = 32;
constexpr int kChoiceHeight = 96;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kPromptColour = 0x8080C0;
// Durations given to applyCamera: the first camera of a setup gets kCutTime and a follow-up camera
// gets kFollowUpTime.
constexpr float kCutTime = -1.0f;
constexpr float kFollowUpTime = 160.0f;

// Voices whose lines end otherwise than on confirmation alone.
constexpr const char* kVoiceAnyKey = "125338";
// showLine compares an entry's voiceName with these two values to choose kMenuLineAnyKey or
// kMenuLineUntilSpoken instead of kMenuLine.
constexpr const char* kVoiceUntilSpoken = "02E19A";

// Bounds a perso slot index before it is used to index persos.persos.
bool validSlot(int slot) { return slot >= 0 && slot < kPersoSlotCount; }

// Sizes come from the session's layout and can be anything: compute wide and keep the low
// 32 bits, which is what the game's own arithmetic gave for every sane value.
int narrow(std::int64_t value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }

// The line band: 64 lines of a 480-line screen.
int bandHeight(int height) { return narrow(std::int64_t{height} * 64 / 480); }

// What a camera target kind binds to: the target itself and the binding argument.
std::pair<int, int> cameraTarget(std::int16_t kind, int playerSlot, int speakerSlot) {
    // Kinds 0 and 1 bind the player, kinds 2 and 3 bind the speaker, and kind 6 binds the player
    // with the speaker as argument; any other kind gives -1 for both. For example, kind 6 with
    // player 0 and speaker 3 gives {0, 3}.
    switch (kind) {
        case 0:
        case 1: return {playerSlot, -1};
        case 2:
        case 3: return {speakerSlot, -1};
        case 6: return {playerSlot, speakerSlot};
        default: return {-1, -1};
    }
}

// Whether a script object would play on without end once restarted: it has a step, or a
// command chained from a step, without a repeat limit. Chains are followed at most as many
// links as there are commands, so a looping chain ends the search.
bool hasEndlessCommand(const formats::ScxObject& object) {
    // Each step is checked on its own, and a step with limit -1 ends the search at once.
    for (const formats::ScxCommand& step : object.steps) {
        if (step.limit == -1) return true;
        std::int32_t next = step.next;
        // The walk is capped at the command count, so a chain that loops back on itself still
        // stops.
        for (std::size_t walked = 0; walked < object.commands.size(); ++walked) {
            // A negative or out-of-range next index ends this step's chain, and the loop moves on
            // to the next step.
            if (next < 0 || static_cast<std::size_t>(next) >= object.commands.size()) break;
            const formats::ScxCommand& command = object.commands[static_cast<std::size_t>(next)];
            if (command.limit == -1) return true;
            next = command.next;
        }
    }
    return false;
}

}  // namespace

// Only references are kept, so the files, slots, graph, persos, updater and VM must outlive this
// object.
Dialogue::Dialogue(const GameFiles& files, SceneSlots& slots, SceneGraph& graph, PersoSystem& persos,
                   CharacterUpdater& updater, vm::TagVm& vm)
    : files(files), slots(slots), graph(graph), persos(persos), updater(updater), vm(vm) {}

Result<bool> Dialogue::load(int n) {
    // The container is read only once. If reading or parsing fails, it stays empty, so the next
    // call tries again.
    if (!container) {
        auto bytes = files.read("IAM/DIALOG");
        if (!bytes) return withPrefix("LoadDialogFile", bytes.error());
        auto parsed = formats::IamContainer::parse(std::move(bytes).value());
        if (!parsed) return withPrefix("LoadDialogFile", parsed.error());
        container = std::move(parsed).value();
    }
    // The index is checked against the entry table before the record is fetched, so a bad number
    // gives an error and leaves any running dialogue untouched.
    if (n < 0 || static_cast<std::size_t>(n) >= container->entries.size()) {
        return makeError("LoadDialogFile: dialogue " + std::to_string(n) + " out of IAM\\DIALOG");
    }
    auto record = container->record(static_cast<std::size_t>(n));
    if (!record) return withPrefix("LoadDialogFile", record.error());
    auto parsed = formats::parseDialog(record.value());
    if (!parsed) return withPrefix("LoadDialogFile: dialogue " + std::to_string(n), parsed.error());
    dialog = std::make_shared<const formats::Dialog>(std::move(parsed).value());
    // The new serial makes any step still processing the old dialogue stop once its script
    // returns.
    ++dialogSerial_;

    ownerSlot = -1;
    // Without a valid active scene slot, or when the owner cannot be resolved in that area,
    // ownerSlot stays -1 and start falls back to the controlled character.
    if (SceneSlots::validSlot(slots.activeSlot)) {
        const std::int32_t area = slots.slots[static_cast<std::size_t>(slots.activeSlot)].areaId;
        ownerSlot = slots.resolvePersoSlot(dialog->persoId, static_cast<std::uint32_t>(area)).valueOr(-1);
    }
    if (clearMessage) clearMessage();
    // Every loaded dialogue begins at entry id 0.
    return start(ownerSlot, 0);
}

// A slot of -1 is replaced by the controlled character when that callable is set. Any slot that is
// still invalid fails before the player is touched.
Result<bool> Dialogue::start(int slot, int entryNumber) {
    if (slot == -1 && controlledCharacter) slot = controlledCharacter();
    if (!validSlot(slot)) {
        return makeError("StartDialogueScene: no dialogue character (owner not in the area, no controlled character)");
    }
    Perso* player = persos.player();
    if (player == nullptr) return makeError("StartDialogueScene: no player");

    // A dialogue started from inside another one (a script of the running dialogue loading
    // the next) keeps the state saved when the player entered the first: saving again
    // would save the dialogue state itself and leave the player in it once both end.
    if (player->mode != 16 && player->mode != 17) startPersoDeathState(*player, updater.host, updater);

    // Pitch, horizontal velocity, fall distance, air and jump state are zeroed. The orientation is
    // rebuilt with zero pitch from the current heading and roll, so the player stands level during
    // the conversation.
    player->pitch = 0.0f;
    player->velocity[0] = 0.0f;
    player->velocity[2] = 0.0f;
    player->fallDistance = 0.0f;
    player->airState = 0;
    updater.mdState.jumpState = 0;
    player->orientation = orientationMatrix(0.0f, player->heading, player->roll);
    persos.rootWorldRotation(persos.playerSlot);

    // Only the menu state is set here. The first entry is shown by the next update in kMenuStart.
    speakerSlot = slot;
    entryId = entryNumber;
    updater.menuState = kMenuStart;
    return true;
}

// Drops the dialogue and bumps the serial first, so a step that is running a script sees the
// change. It then restores the player state saved by start and clears all menu and choice state.
void Dialogue::finish() {
    dialog.reset();
    ++dialogSerial_;
    ownerSlot = -1;
    menu.visible = 0;
    menu.items.clear();
    waitForVoice = false;
    if (Perso* player = persos.player()) endPersoDeathState(*player, updater.host, updater);
    speakerSlot = -1;
    choices.clear();
    shownText.clear();
}

// Linear search that returns the first match. The pointer points into the current Dialog and stays
// valid only while something holds that Dialog alive.
const formats::DialogEntry* Dialogue::entry(int id) const {
    if (!dialog) return nullptr;
    for (const formats::DialogEntry& e : dialog->entries) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

void Dialogue::update(int state, std::uint32_t input) {
    // Entries are read from this copy: a script may replace `dialog` while one of its
    // entries is in use.
    const std::shared_ptr<const formats::Dialog> running = dialog;
    // Compared after every call that can run a script. A different value means the dialogue was
    // replaced or ended, and the rest of the step must not touch this entry.
    const std::uint64_t serial = dialogSerial_;

    switch (state) {
        case kMenuStart: {
            const formats::DialogEntry* e = entry(entryId);
            if (e == nullptr) {
                recordMissingEntry(entryId);
                updater.menuState = kMenuIdle;
                return;
            }
            tap("GetDialogEntryText", entryId, 0, 0, 0);
            // A line with text is shown first. An entry with no line goes straight to its answers.
            if (!e->rawTexts[0].empty()) {
                menu.visible = 1;
                showLine(*e, true);
            } else {
                buildChoices();
                // buildChoices runs condition scripts, which may have loaded or ended a dialogue.
                if (dialogSerial_ != serial) return;
                menu.visible = 1;
                updater.menuState = kMenuChoices;
            }
            return;
        }
        case kMenuLine:
        case kMenuLineAnyKey:
        case kMenuLineUntilSpoken: {
            // The caller passes 2 for states 7 and 8, so the stored menu state decides which end
            // rule applies.
            const int kept = updater.menuState;
            const bool spoken = updater.dialogueLatch == 1;
            // The line ends on confirm. On an any-key line it also ends on any bit other than up,
            // down or confirm. On an until-spoken line, or while waitForVoice is set, it also ends
            // once the speech latch reads 1.
            const bool ends = (input & kInputConfirm) != 0 ||
                              (kept == kMenuLineAnyKey && (input & ~(kInputUp | kInputDown | kInputConfirm)) != 0) ||
                              ((kept == kMenuLineUntilSpoken || waitForVoice) && spoken);
            if (ends) {
                // Setting the latch and stopping the voice lets a speaking character's
                // reinitCharacterSceneState hand back its scene script.
                updater.dialogueLatch = 1;
                if (stopVoice) stopVoice();
                updater.menuState = kMenuLineEnd;
            }
            // Scrolling still applies in the step that ends the line.
            if ((input & kInputDown) != 0 && menu.scroll < menu.maxScroll) ++menu.scroll;
            if ((input & kInputUp) != 0 && menu.scroll > 0) --menu.scroll;
            if (menu.maxScroll > 0) {
                // Arrows are 2 at the top, 1 at the bottom and 3 in between. For example, scroll 1
                // of maxScroll 3 gives 3. They are left unchanged when the text fits.
                menu.arrows = menu.scroll == 0 ? 2 : menu.scroll == menu.maxScroll ? 1 : 3;
            }
            return;
        }
        case kMenuLineEnd: {
            const formats::DialogEntry* e = entry(entryId);
            if (e == nullptr) {
                recordMissingEntry(entryId);
                updater.menuState = kMenuIdle;
                return;
            }
            choices.clear();
            waitForVoice = false;
            menu.arrows = 0;
            menu.items.clear();
            tap("SkipDialogChoiceStrings", entryId, 0, 0, 0);
            // Text slot 5 holds the prompt, shown after the line and before the answers. When it
            // is empty, the answers are built in the next step.
            const std::string& prompt = e->rawTexts[5];
            if (prompt.empty()) {
                updater.menuState = kMenuBuildChoices;
                return;
            }
            const auto [width, height] = screen();
            const int band = bandHeight(height);
            shownText = prompt;
            menu.scroll = 0;
            menu.items.push_back(TextMenuItem{0, kPromptColour, prompt, kMarginX, 0, narrow(std::int64_t{width} - 64),
                                              band});
            // The band sits at the bottom of the screen. For example, a height of 480 gives a band
            // of 64 and a top of 416.
            menu.top = narrow(std::int64_t{height} - band);
            updater.menuState = kMenuPrompt;
            return;
        }
        case kMenuChoices: {
            // With no choices, last is -1, so neither arrow moves the cursor.
            const int last = static_cast<int>(choices.size()) - 1;
            if ((input & kInputDown) != 0 && cursor < last) moveCursor(cursor, cursor + 1);
            if ((input & kInputUp) != 0 && cursor > 0) moveCursor(cursor, cursor - 1);
            if ((input & kInputConfirm) != 0) confirm();
            return;
        }
        case kMenuPrompt:
            // The prompt stays up until confirm, and the answers are built in the following step.
            if ((input & kInputConfirm) != 0) updater.menuState = kMenuBuildChoices;
            return;
        case kMenuBuildChoices: {
            const bool shown = buildChoices();
            if (dialogSerial_ != serial) return;
            // When no answer passes its condition, the dialogue ends instead of showing an empty
            // menu.
            if (shown) {
                updater.menuState = kMenuChoices;
            } else {
                end();
            }
            return;
        }
        default: return;
    }
}

void Dialogue::confirm() {
    // The cursor must index a built choice, and its answer must lie in 0 to 3, because answers
    // index the four-element script and next-entry arrays.
    if (choices.empty() || cursor < 0 || static_cast<std::size_t>(cursor) >= choices.size()) {
        fail("UpdateTextMenu: validation without a choice");
        return;
    }
    const int answer = choices[static_cast<std::size_t>(cursor)].answer;
    if (answer < 0 || answer > 3) {
        fail("UpdateTextMenu: validation without a choice");
        return;
    }
    // Keeps the entry's Dialog alive while its action script may replace dialog.
    const std::shared_ptr<const formats::Dialog> running = dialog;
    const std::uint64_t serial = dialogSerial_;
    const formats::DialogEntry* e = entry(entryId);
    if (e == nullptr) {
        recordMissingEntry(entryId);
        return;
    }
    const auto a = static_cast<std::size_t>(answer);
    tap("RunDialogEntryScript", entryId, answer, 0, 0);
    // An offset of 0 means the answer has no action script.
    if (e->actionScripts[a] != 0) runScript(e->actionScripts[a], false);
    tap("GetDialogEntryValuePtr", entryId, answer, 0, 0);
    // The action script loaded another dialogue (which has started) or ended this one.
    if (dialogSerial_ != serial) return;

    const int next = e->nextEntries[a];
    // A negative next entry ends the conversation.
    if (next < 0) {
        end();
        return;
    }
    // entryId is updated before the lookup, so a missing next entry is recorded under its own id
    // and the menu goes idle.
    entryId = next;
    tap("ResetDialogParam", next, 0, 0, 0);
    const formats::DialogEntry* following = entry(next);
    if (following == nullptr) {
        recordMissingEntry(next);
        updater.menuState = kMenuIdle;
        return;
    }
    choices.clear();
    // fromStart is false, so showLine sends the text tap that kMenuStart sends for a first entry.
    showLine(*following, false);
}

void Dialogue::end() {
    menu.visible = 0;
    tap("EndDialogue", entryId, 0, 0, 0);
    // A session end hook replaces finish entirely. In both cases the menu state is set to idle
    // afterwards.
    if (onEnd) {
        onEnd();
    } else {
        finish();
    }
    updater.menuState = kMenuIdle;
}

void Dialogue::showLine(const formats::DialogEntry& e, bool fromStart) {
    tap("GetDialogEntryFields3C3E", e.id, 0, 0, 0);
    // A line camera of -1 means the line keeps the current camera.
    if (e.lineCamera != -1) setupCamera(e.lineCamera, e.lineCameraArg, persos.playerSlot, speakerSlot);
    shownText = e.rawTexts[0];
    if (!fromStart) tap("GetDialogEntryText", e.id, 0, 0, 0);
    layoutLine(shownText);
    tap("GetDialogEntryData", e.id, 0, 0, 0);

    if (e.voiceName == kVoiceAnyKey) {
        updater.menuState = kMenuLineAnyKey;
    } else if (e.voiceName == kVoiceUntilSpoken) {
        updater.menuState = kMenuLineUntilSpoken;
    } else {
        updater.menuState = kMenuLine;
    }
    // Reset so that a line without a voice name never waits for speech. startSpeechMorph sets it
    // from startVoice.
    voiceStarted = false;
    if (!e.voiceName.empty()) startSpeechMorph(speakerSlot, e.voiceName + ".3dm");
    // The line waits for the voice only when a voice started and the subtitles callable is set and
    // reports off.
    waitForVoice = voiceStarted && subtitlesOn && !subtitlesOn();
}

void Dialogue::layoutLine(const std::string& text) {
    const auto [width, height] = screen();
    const int band = bandHeight(height);
    menu.items.clear();
    menu.items.push_back(TextMenuItem{0, kWhite, text, kMarginX, 0, narrow(std::int64_t{width} - 64), band});
    menu.top = narrow(std::int64_t{height} - band);
    menu.panelColour = kLinePanel;
    menu.visible = 1;
    menu.scroll = 0;
    // Measures with the full width minus one margin at the band height. Without measureText the
    // measured height is 0.
    const std::int64_t measured =
        measureText ? measureText(kMarginX, 0, narrow(std::int64_t{width} - kMarginX), band, text) : 0;
    // The scroll range is the measured height beyond the band. For example, 150 measured in a band
    // of 64 gives 86. A result of zero or less disables scrolling and arrows.
    menu.maxScroll = narrow(measured - band);
    menu.arrows = 0;
}

bool Dialogue::buildChoices() {
    waitForVoice = false;
    choices.clear();
    menu.items.clear();
    // The answer panel look is set before the entry lookup, so it applies even when the entry is
    // missing.
    menu.panelColour = kChoicePanel;

    const std::shared_ptr<const formats::Dialog> running = dialog;
    const std::uint64_t serial = dialogSerial_;
    const formats::DialogEntry* e = entry(entryId);
    if (e == nullptr) {
        recordMissingEntry(entryId);
        return false;
    }
    const auto [width, height] = screen();
    std::int64_t used = 0;
    // Answers 0 to 3 take text slots 1 to 4. An empty text skips the answer without running its
    // condition.
    for (int j = 0; j < 4; ++j) {
        const auto k = static_cast<std::size_t>(j);
        tap("AdvanceDialogStringPtr", entryId, j, 0, 0);
        const std::string& text = e->rawTexts[k + 1];
        if (text.empty()) continue;
        tap("ExecuteDialogCommand", entryId, j, 0, 0);
        // An offset of 0 means no condition and the answer is shown. Otherwise the script's
        // nonzero result shows it, and a failed context allocation also returns 1.
        const bool shown = e->conditionScripts[k] == 0 || runScript(e->conditionScripts[k], true) != 0;
        // A condition script loaded another dialogue or ended this one: stop building.
        if (dialogSerial_ != serial) return false;
        if (!shown) continue;
        tap("GetDialogEntryFields383A", entryId, j, 0, 0);
        if (e->choiceCamera != -1) setupCamera(e->choiceCamera, e->choiceCameraArg, persos.playerSlot, speakerSlot);
        // The first shown answer starts selected and white and the rest grey, which matches the
        // cursor being reset to 0 below.
        const bool first = choices.empty();
        menu.items.push_back(TextMenuItem{static_cast<std::uint8_t>(first ? 1 : 0), first ? kWhite : kGrey, text,
                                          kMarginX, 0, narrow(std::int64_t{width} - 64), kChoiceHeight});
        choices.push_back(Choice{j, text});
        // used sums the measured heights of all shown answers, so the panel top rises by that much
        // from the bottom edge. Without measureText the top is the screen height.
        if (measureText) used += measureText(kMarginX, 0, narrow(std::int64_t{width} - kMarginX), kChoiceHeight, text);
    }
    menu.scroll = 0;
    menu.top = narrow(std::int64_t{height} - used);
    cursor = 0;
    return !choices.empty();
}

// Menu items and choices are pushed in pairs in buildChoices, so a choice index is also its item
// index. Out-of-range indices skip the restyle but still move the cursor.
void Dialogue::moveCursor(int from, int to) {
    if (from >= 0 && static_cast<std::size_t>(from) < menu.items.size()) {
        menu.items[static_cast<std::size_t>(from)].selected = 0;
        menu.items[static_cast<std::size_t>(from)].colour = kGrey;
    }
    cursor = to;
    if (to >= 0 && static_cast<std::size_t>(to) < menu.items.size()) {
        menu.items[static_cast<std::size_t>(to)].selected = 1;
        menu.items[static_cast<std::size_t>(to)].colour = kWhite;
    }
}

int Dialogue::runScript(std::uint32_t offset, bool wantResult) {
    if (!dialog) return 0;
    // The context holds the record alive: the script may replace the running dialogue.
    const std::shared_ptr<const formats::Dialog> owner = dialog;
    const std::span<const std::uint8_t> bytes(owner->bytes);
    // An offset past the record's end gives an empty code span.
    const std::span<const std::uint8_t> code = offset <= bytes.size() ? bytes.subspan(offset) : bytes.last(0);
    const auto sceneSlot = static_cast<std::uint8_t>(slots.activeSlot);
    // The owner pointer handed to the context keeps the record alive for as long as the context
    // runs.
    vm::TagContext* context = vm.createContext(sceneSlot, code, 0, 0, 0, owner);
    if (context == nullptr) {
        fail("Dialogue script: context pool is full");
        // Returns 1 when no context is free, which shows a conditioned answer.
        return 1;
    }
    const vm::TagHandle handle = context->handle();
    context->cursor = 0;
    context->waitState = vm::TagWaitState::Running;
    auto run = vm.run(*context, vm::kTagBudget);
    // A run error is logged and the script's result is still read below.
    if (!run) fail("Dialogue script: " + run.error().message);

    // The script may have freed its own context.
    vm::TagContext* after = vm.find(handle);
    if (after == nullptr) return 0;
    int result = 0;
    // The result is the top stack value when the depth is within the stack. Otherwise it is 0.
    if (wantResult && after->depth > 0 && after->depth <= vm::kTagStackSize) result = after->stack[after->depth - 1u];
    vm.freeContext(handle);
    return result;
}

void Dialogue::setupCamera(int camera, int nextCamera, int playerSlot, int speaker) {
    tap("SetupDialogCamera", camera, nextCamera, playerSlot, speaker);
    // The tap is always sent. Nothing else happens when the camera is -1 or no dialogue is
    // running.
    if (camera == -1 || !dialog) return;
    const std::shared_ptr<const formats::Dialog> running = dialog;
    // Looks up a camera by id in the running dialogue and logs an error when it is missing.
    auto find = [&](int key) -> const formats::CameraRecord* {
        for (const formats::CameraRecord& record : running->cameras) {
            if (record.id == key) return &record;
        }
        fail("SetupDialogCamera: camera " + std::to_string(key) + " missing from the dialogue");
        return nullptr;
    };
    const formats::CameraRecord* first = find(camera);
    if (first == nullptr) return;
    // The first camera is applied with the cut time. A second camera, when one is given, follows
    // with the follow-up duration.
    applyCamera(*first, kCutTime, playerSlot, speaker);
    if (nextCamera == -1) return;
    const formats::CameraRecord* second = find(nextCamera);
    if (second == nullptr) return;
    applyCamera(*second, kFollowUpTime, playerSlot, speaker);
}

void Dialogue::applyCamera(const formats::CameraRecord& record, float time, int playerSlot, int speaker) {
    CameraModeRequest& request = updater.cameraRequest;
    const auto [target, targetArgument] = cameraTarget(record.targetBinding, playerSlot, speaker);
    const auto [eye, eyeArgument] = cameraTarget(record.eyeBinding, playerSlot, speaker);
    request.targetArgA = target;
    request.targetArgB = targetArgument;
    request.eyeArgA = eye;
    request.eyeArgB = eyeArgument;
    // The request points at this member, so the state outlives the request after this call
    // returns.
    cameraState = cameraStateFromRecord(record);
    request.state = &cameraState;
    request.mode = 12;
    request.duration = time;
    request.easing = 1;
    request.waitEntry = -1;
    updater.host.setCameraMode(request);
    updater.host.setCameraFlag(2, true);
    updater.host.setCameraFlag(4, false);
}

void Dialogue::startSpeechMorph(int slot, const std::string& file) {
    if (slot == -1 && controlledCharacter) slot = controlledCharacter();
    // The latch is set and any voice stopped before the slot is checked, so an invalid slot
    // returns with the latch still at 1.
    updater.dialogueLatch = 1;
    if (stopVoice) stopVoice();
    if (!validSlot(slot)) return;
    Perso& character = persos.persos[static_cast<std::size_t>(slot)];
    // In mode 4 a character plays a scene script. The script is saved as pending only when its
    // object has link -1 or can run without end. Otherwise the pending fields are cleared, and the
    // script is reset either way.
    if (character.mode == 4) {
        const formats::ScxObject* object = graph.findObject(character.scriptObject, character.scriptArea);
        const bool resumable = object != nullptr && (object->link == -1 || hasEndlessCommand(*object));
        if (resumable) {
            character.pendingScriptArea = character.scriptArea;
            character.pendingScriptObject = character.scriptObject;
        } else {
            character.pendingScriptArea = -1;
            character.pendingScriptObject = -1;
        }
        persos.resetScript(slot);
        character.mode = 0;
    }
    voiceStarted = startVoice ? startVoice(slot, file) : false;
    // A latch of 0 marks speech as running until an update ends the line. Mode 5 then makes
    // reinitCharacterSceneState run each step.
    updater.dialogueLatch = 0;
    character.mode = 5;
}

void Dialogue::reinitCharacterSceneState(Perso& character) {
    // Does nothing while speech runs, meaning the latch is not 1.
    if (updater.dialogueLatch != 1) return;
    if (stopVoice) stopVoice();
    if (character.pendingScriptObject == -1) {
        character.mode = 0;
        return;
    }
    const std::int32_t area = character.pendingScriptArea;
    // playingArea is set and the character returns to mode 4 even when the area entry or object is
    // not found.
    graph.playingArea = area;
    const std::int32_t found = graph.findEntry(static_cast<std::uint32_t>(area));
    if (found >= 0) {
        auto& scx = graph.entries[static_cast<std::size_t>(found)].scx;
        if (scx) {
            if (formats::ScxObject* object = graph.findObject(character.pendingScriptObject, area)) {
                graph.reinit(*scx, *object);
            }
        }
    }
    character.scriptArea = character.pendingScriptArea;
    character.scriptObject = character.pendingScriptObject;
    character.pendingScriptArea = -1;
    character.pendingScriptObject = -1;
    character.mode = 4;
}

// Forwards to the probe when one is set; otherwise nothing happens.
void Dialogue::tap(const char* routine, int a, int b, int c, int d) {
    if (probe) probe(routine, a, b, c, d);
}

void Dialogue::fail(std::string text) { errors.add(std::move(text)); }

// Falls back to 640 by 480 when no screenSize callable is set.
std::pair<int, int> Dialogue::screen() const {
    return screenSize ? screenSize() : std::pair<int, int>{kDefaultWidth, kDefaultHeight};
}

void Dialogue::recordMissingEntry(int id) {
    fail("UpdateTextMenu: entry " + std::to_string(id) + " missing from the dialogue");
}

}  // namespace velmora::game
