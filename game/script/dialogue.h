#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error_list.h"
#include "core/game_files.h"
#include "core/result.h"
#include "formats/dialog_record.h"
#include "formats/iam_container.h"
#include "formats/scx.h"
#include "game/characters/camera_request.h"
#include "game/ui/text_menu.h"
#include "vm/tag_vm.h"

namespace velmora::game {

class CharacterUpdater;
class PersoSystem;
class SceneGraph;
class SceneSlots;
struct Perso;

// Plays the game's conversations: a record of IAM/DIALOG holds entries, each a spoken line
// with its voice and cameras, up to four answers guarded by condition scripts and followed
// by action scripts and a next entry, and an optional prompt. The player reads or hears
// the line and picks an answer in the text menu, which the session draws.
//
// The text-menu state lives in the character globals; the character updater drives it
// through the character host, which forwards to `update` once per step.
class Dialogue {
public:
    struct Choice {
        int answer = 0;    // 0 to 3 in its entry
        std::string text;  // as stored (Windows-1252)
    };

    // Text-menu states kept in the character globals.
    static constexpr int kMenuIdle = 0;
    static constexpr int kMenuStart = 1;
    static constexpr int kMenuLine = 2;
    static constexpr int kMenuLineEnd = 3;
    static constexpr int kMenuChoices = 4;
    static constexpr int kMenuPrompt = 5;
    static constexpr int kMenuBuildChoices = 6;
    static constexpr int kMenuLineAnyKey = 7;
    static constexpr int kMenuLineUntilSpoken = 8;

    // Input bits of `update`.
    static constexpr std::uint32_t kInputUp = 0x04;
    static constexpr std::uint32_t kInputDown = 0x08;
    static constexpr std::uint32_t kInputConfirm = 0x10;

    // Panel looks.
    static constexpr std::uint32_t kLinePanel = 0x808080;
    static constexpr std::uint32_t kChoicePanel = 0x80002040;

    // Filled by the session; an empty callable is skipped.
    std::function<void()> onEnd;
    std::function<void(const char* routine, int, int, int, int)> probe;
    std::function<bool(int slot, const std::string& file)> startVoice;
    std::function<void()> stopVoice;
    std::function<int()> controlledCharacter;
    std::function<void()> clearMessage;
    std::function<std::pair<int, int>()> screenSize;
    std::function<int(int x0, int y0, int x1, int y1, const std::string& text)> measureText;
    std::function<bool()> subtitlesOn;

    const GameFiles& files;
    SceneSlots& slots;
    SceneGraph& graph;
    PersoSystem& persos;
    CharacterUpdater& updater;
    vm::TagVm& vm;

    std::optional<formats::IamContainer> container;  // IAM/DIALOG, read on first use and kept
    std::shared_ptr<const formats::Dialog> dialog;   // the running dialogue, null when none
    int ownerSlot = -1;
    int speakerSlot = -1;
    int entryId = 0;
    TextMenu menu;
    std::vector<Choice> choices;
    int cursor = 0;
    std::string shownText;  // Windows-1252
    bool waitForVoice = false;
    bool voiceStarted = false;
    CameraState cameraState;
    ErrorList errors;

    Dialogue(const GameFiles& files, SceneSlots& slots, SceneGraph& graph, PersoSystem& persos,
             CharacterUpdater& updater, vm::TagVm& vm);
    Dialogue(const Dialogue&) = delete;
    Dialogue& operator=(const Dialogue&) = delete;

    Result<bool> load(int n);
    Result<bool> start(int slot, int entry);
    void finish();
    // One step of the text menu. `state` is the character globals' text-menu state as the
    // updater passes it (7 and 8 come as 2).
    void update(int state, std::uint32_t input);

    void startSpeechMorph(int slot, const std::string& file);
    // Each step of a speaking character (mode 5): once its speech has finished, gives it
    // back the scene script it was playing, or leaves it idle.
    void reinitCharacterSceneState(Perso& character);

    // The first entry of the running dialogue with that id, or null.
    const formats::DialogEntry* entry(int id) const;

private:
    int runScript(std::uint32_t offset, bool wantResult);
    void setupCamera(int camera, int nextCamera, int playerSlot, int speakerSlot);
    void applyCamera(const formats::CameraRecord& record, float time, int playerSlot, int speakerSlot);
    void showLine(const formats::DialogEntry& entry, bool fromStart);
    void layoutLine(const std::string& text);
    bool buildChoices();
    void moveCursor(int from, int to);
    void confirm();
    void end();
    void tap(const char* routine, int a, int b, int c, int d);
    void fail(std::string text);
    std::pair<int, int> screen() const;
    void recordMissingEntry(int id);

    // Bumped whenever `dialog` is replaced or dropped. A script can load another dialogue
    // (or end this one) while an entry is being processed; the step then stops, since
    // what it was doing belongs to a dialogue that is no longer running.
    std::uint64_t dialogSerial_ = 0;
};

}  // namespace velmora::game
