/*
 * Draws the game view's ImGui debug window, once per call to drawUi. Without a session the window
 * shows only the status text in red. Otherwise it shows the frame counter, the Pause and Step
 * controls, the player and camera positions, the game clock, the per-area statistics left by the
 * last render, the texture pool's model count with its last error, and the first engine error.
 */
#include <imgui.h>

#include "app/game_view.h"

namespace velmora::debug {

namespace {
const ImVec4 kErrorRed{1.0f, 0.4f, 0.4f, 1.0f};
const ImVec4 kWarningOrange{1.0f, 0.6f, 0.3f, 1.0f};
}  // namespace

void GameView::drawUi() {
    // Without an ImGui context nothing is drawn. Past this point every path calls End exactly
    // once, including the early return when there is no session.
    if (ImGui::GetCurrentContext() == nullptr) return;
    ImGui::SetNextWindowSize(ImVec2(420.0f, 260.0f), ImGuiCond_FirstUseEver);
    ImGui::Begin("Game view", nullptr);
    if (!session) {
        ImGui::TextColored(kErrorRed, "%s", statusText.c_str());
        ImGui::End();
        return;
    }
    ImGui::Text("frame %u", frameCount);
    ImGui::Checkbox("Pause", &paused);
    ImGui::SameLine();
    // Step runs one step right away with the current steady time, whether or not Pause is ticked.
    if (ImGui::Button("Step")) step(steadyMicros());
    if (const game::Perso* player = port->playerSlot() >= 0 ? port->player() : nullptr) {
        ImGui::Text("player: %.0f %.0f %.0f (state %d)", static_cast<double>(player->position[0]),
                    static_cast<double>(player->position[1]), static_cast<double>(player->position[2]), player->mode);
    } else {
        ImGui::TextDisabled("no player (start menu, intro)");
    }
    const SessionPort::Camera cam = port->camera();
    ImGui::Text("camera: mode %d, %.0f %.0f %.0f -> %.0f %.0f %.0f, fov %.0f", cam.mode, static_cast<double>(cam.eye[0]),
                static_cast<double>(cam.eye[1]), static_cast<double>(cam.eye[2]), static_cast<double>(cam.target[0]),
                static_cast<double>(cam.target[1]), static_cast<double>(cam.target[2]), static_cast<double>(cam.fov));
    ImGui::Text("game time: %u ms", port->gameClockMs());
    for (const SceneStats& s : sceneStats) {
        ImGui::Text("area %u: %zu objects, %zu triangles, %zu draws, %zu lit", s.area, s.objects, s.triangles, s.draws,
                    s.lit);
    }
    ImGui::Text("textures: %zu models in the pool", modelTextures ? modelTextures->pages.models.size() : std::size_t{0});
    if (modelTextures && !modelTextures->pages.lastError.empty())
        ImGui::TextColored(kWarningOrange, "%s", modelTextures->pages.lastError.c_str());
    const std::vector<std::string> errors = port->errors();
    if (!errors.empty())
        ImGui::TextColored(kWarningOrange, "%zu engine error(s): %s", errors.size(), errors.front().c_str());
    if (slot < 0) ImGui::TextDisabled("arrows / Enter: start menu; Escape: pause");
    ImGui::End();
}

}  // namespace velmora::debug
