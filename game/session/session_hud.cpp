// The head-up display's side of the session: its host (screen, clock, statistics and the
// drawing into the step's 2D list), the drawing resources and the radar's wireframe.
#include "game/session/game_session.h"

namespace velmora::game {

namespace {

// The player character's mode while diving: the display then maps its screen through the
// viewport.
constexpr std::int32_t kDivingMode = 14;

}  // namespace

void GameSession::enableUiDrawing(bool on) {
    uiDrawingEnabled = on;
    if (!on || hudResources) return;
    hudResources = hud_draw::loadResources(files);
    // The strips animate by columns across the first strip's width.
    if (hud) hud->phasePeriod = hudResources->stripWidth;
}

Hud::Screen GameSession::hudScreen() const {
    const auto [width, height] = logicalScreen();
    Hud::Screen screen;
    screen.width = width;
    screen.height = height;
    screen.left = 0;
    screen.right = width;
    screen.bottom = height;
    screen.top = 0;
    const Perso* player = PersoSystem::validSlot(persos.playerSlot)
                              ? &persos.persos[static_cast<std::size_t>(persos.playerSlot)]
                              : nullptr;
    screen.viewport = player != nullptr && player->mode == kDivingMode ? 1 : 0;
    return screen;
}

void GameSession::loadRadar(const std::string& name) {
    const GameFiles& installation = files;
    radar.load(name, [&installation](const std::string& path) { return installation.read(path); });
}

Hud::Screen GameSession::HudHost::screen() { return session->hudScreen(); }

int GameSession::HudHost::elapsedTime() { return session->world.elapsedTime(); }

int GameSession::HudHost::stat(int character, int statistic) {
    const int slot = character == -1 ? session->persos.playerSlot : character;
    const Result<int> value = session->tagCharacters.getCharacterStat(slot, statistic, 0);
    return value ? value.value() : 0;
}

bool GameSession::HudHost::hasPlayer() { return PersoSystem::validSlot(session->persos.playerSlot); }

bool GameSession::HudHost::drawing() const { return session->uiDrawingEnabled && session->hudResources; }

void GameSession::HudHost::drawGauge(const Hud::GaugeView& view) {
    if (!drawing()) return;
    render::Ui2dList& list = session->stepQueue;
    list.anchor = view.gauge != 0 ? render::Ui2dList::kRightAligned : render::Ui2dList::kLeftAligned;
    hud_draw::drawGauge(screen(), view, *session->hudResources, list);
    list.anchor = render::Ui2dList::kCentred;
}

void GameSession::HudHost::drawSwimTimer(const Hud::SwimTimerView& view) {
    if (!drawing()) return;
    hud_draw::drawSwimTimer(screen(), view, *session->hudResources, session->stepQueue);
}

void GameSession::HudHost::drawPanels(const Hud::PanelsView& view) {
    if (!drawing()) return;
    std::vector<TextCall>& calls = session->textCalls;
    const std::size_t before = calls.size();
    render::Ui2dList& list = session->stepQueue;
    list.anchor = render::Ui2dList::kLeftAligned;
    hud_draw::drawPanels(screen(), view, *session->hudResources, list, session->textHost(&calls));
    list.anchor = render::Ui2dList::kCentred;
    // The panels stand at the left edge of a wide frame, their texts with them.
    for (std::size_t i = before; i < calls.size(); ++i) calls[i].anchor = render::Ui2dList::kLeftAligned;
}

void GameSession::HudHost::drawParticle(const Hud::ParticleView& view) {
    if (!drawing()) return;
    render::Ui2dList& list = session->stepQueue;
    list.anchor = view.gauge != 0 ? render::Ui2dList::kRightAligned : render::Ui2dList::kLeftAligned;
    hud_draw::drawParticle(view, list);
    list.anchor = render::Ui2dList::kCentred;
}

}  // namespace velmora::game
