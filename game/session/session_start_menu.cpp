#include <string>
#include <utility>

#include "game/screens/save_slot_texts.h"
#include "game/session/game_session.h"
#include "game/session/menu_host.h"
#include "game/ui/element_text.h"
#include "game/ui/ui_predraw_hooks.h"

// The session's side of the start menu: a game that opens at its title, the menu's outcome
// (a new game or a saved one), and what the start menu's pages draw from the session.
//
// Inferred, not specified: the title is a session with no scenario running; the menu's
// closing with result 1 starts the new scenario under the typed name, a closing with a
// pending save slot leaves the load to the scenario engine, whose next run finds no
// remembered script context at the title and loads the slot. A closing that leaves nothing
// running once that run is over (the save could not be read, or no slot was given) brings
// the title back, on its load list with a message when a save failed. The idle time on the
// main page comes back to that title: the scene is cleared and the menu opens again,
// instead of the scenario start, which would run a game behind the menu and hold its save
// loads back. The quit on the pause screen, once confirmed, ends the game in play and
// brings that title back too: nothing else follows from it, and a game that only resumed
// could be left by closing the window alone.

namespace velmora::game {

namespace {

constexpr std::int32_t kThumbnailFirst = 512;
constexpr std::int32_t kTimerIdle = 1;
constexpr std::int32_t kNewGameResult = 1;

}  // namespace

void GameSession::startAtMenu() {
    // Seeded at the start as a new scenario seeds it: a saved game loaded from the menu
    // draws from the clock's seed, which a recording keeps and its replay forces.
    random.srand(static_cast<unsigned>(world.elapsedTime()));
    loadSettings();
    loadScptDataScene("aventure.SCX");
    startedAtMenu = true;
    reopenTitleMenu();
}

void GameSession::reopenTitleMenu() {
    world.timer.flags = kTimerIdle;
    titleMenuOpen = interfaceScreens != nullptr && interfaceScreens->open(kStartMenuSlot, -1, -1) &&
                    interfaceScreens->slotPresent(kStartMenuSlot);
}

// The pause screen has already closed. The screens open under it close with the game: with
// the cinematic switch that the quit raised, a closing videophone goes at the second call
// without its delay. A fight ends as its scene's end ends it, and a flight stops where it
// is; the scene swap then ends a dialogue and lets the areas, the player and the music go,
// and the title's scene and menu come back as at the program's start. The switch and the
// vehicle, which the traffic's release kept, belonged to the game that ended.
void GameSession::returnToTitle() {
    if (shooter.active) duel.endFightScene(1);
    for (int round = 0; round < 2 && interfaceScreens != nullptr && !interfaceScreens->instances.empty(); ++round) {
        interfaceScreens->dispatchObjectTick();
    }
    if (sliderDrive) {
        sliderDrive->on = false;
        sliderDrive->paused = false;
        sliderDrive->driven = -1;
    }
    loop->engine.run(ScenarioEngine::RunType::SceneSwap);
    if (crowd) crowd->forgetCameraObject();
    loop->cinematicScene = 0;
    startedAtMenu = true;
    titleLoadAwaited = false;
    titleSaveUnread = false;
    loadScptDataScene("aventure.SCX");
    reopenTitleMenu();
}

bool GameSession::sceneLoaded() const {
    return SceneSlots::validSlot(slots.activeSlot) && slots.slots[static_cast<std::size_t>(slots.activeSlot)].areaId != -1;
}

void GameSession::followStartMenu() {
    if (interfaceScreens == nullptr) return;
    if (titleMenuOpen && !interfaceScreens->slotPresent(kStartMenuSlot)) {
        titleMenuOpen = false;
        const I2dScreens::ClosedReport& closed = interfaceScreens->lastClosed;
        if (closed.slot == kStartMenuSlot && closed.result == kNewGameResult) {
            // The typed name was handed over by the menu before it closed; the scenario keeps it.
            loop->engine.run(ScenarioEngine::RunType::NewScenario);
            world.timer.flags = kTimerIdle;
            newGamesStarted += 1;
            return;
        }
        titleLoadAwaited = true;
    }
    // The engine loads a pending slot at its next run; until then there is nothing to judge.
    if (!titleLoadAwaited || loop->engine.pendingSaveSlot != -1) return;
    titleLoadAwaited = false;
    const bool unread = std::exchange(titleSaveUnread, false);
    if (sceneLoaded() || menuHost->quitRequested) return;
    // Nothing plays behind the closed menu: without the title there would be a black
    // screen, whose pause screen opens over nothing.
    reopenTitleMenu();
    if (!unread || !titleMenuOpen || !interfaceScreens->startMenu) return;
    for (I2dScreens::Instance& instance : interfaceScreens->instances) {
        if (instance.slotCode != kStartMenuSlot) continue;
        interfaceScreens->startMenu->reportUnreadSave(instance);
        break;
    }
}

void GameSession::dropSlotThumbnail(int slot) {
    if (slot < 0 || slot >= StartMenu::kSlotCount) return;
    screenImages.erase(kThumbnailFirst + slot);
}

void GameSession::fillStartMenuHooks(const I2dScreens::Instance& instance, const ui::TextObject* texts,
                                     ui::UiDrawEnv& env, ui::UiHookState& state) {
    if (interfaceScreens == nullptr || !interfaceScreens->startMenu) return;
    const StartMenu& menu = *interfaceScreens->startMenu;
    state.selectedRow = menu.selectedRow;
    state.listEnd = menu.listEnd;
    state.nameCount = menu.nameCount;
    state.lastRow = menu.lastRow;
    state.cursor = menu.cursor;
    state.typedName = menu.typedName;
    state.buttonsFocus = menu.ids.savesButtons >= 0 && menu.currentWidget(instance.currentClass) == menu.ids.savesButtons;
    const int code = instance.slotCode;
    const int dayLength = updater.hourLength;
    const auto lines = [texts](int line) { return ui::textLineByIndex(texts, line, -1); };
    // Rows run from the header (-1) past the end of the list: the view answers every row,
    // an empty text for one that names no save.
    state.slotName = [&menu, code, dayLength, lines](int row) {
        SlotListView view = menu.slotListView(code, false, dayLength, lines);
        view.row = row;
        return formatUiListEntryText(view);
    };
    state.thumbnailIndex = 0;
    if (menu.selectedRow >= 0 && menu.selectedRow < menu.rowCount) {
        const int slot = menu.nthSlotByName(menu.selectedName, menu.selectedRow);
        if (slot >= 0) state.thumbnailIndex = kThumbnailFirst + slot;
    }
    const bool editing = instance.currentClass >= 0 && instance.currentClass == menu.ids.overwritePage;
    env.text.formatters[ui::kSaveSlotTextRoutine] = [&menu, code, editing, dayLength, lines](const ui::UiElementView&) {
        return formatSaveSlotListText(menu.slotListView(code, editing, dayLength, lines));
    };
    if (!menu.message.empty()) env.text.elementTexts[StartMenu::kMessageLine] = menu.message;
}

}  // namespace velmora::game
