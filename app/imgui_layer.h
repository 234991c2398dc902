#pragma once

#include <SDL3/SDL.h>

namespace velmora::debug {

// The debug overlay: Dear ImGui over the game picture through its SDL3 and SDL GPU back
// ends. A frame is started every turn whether or not it is visible; only the windows are
// left out while hidden.
class ImGuiLayer {
public:
    bool init(SDL_Window* window, SDL_GPUDevice* device);
    void shutdown();
    void processEvent(const SDL_Event& event);
    void newFrame(float elapsedMs);
    void prepare(SDL_GPUCommandBuffer* commandBuffer);
    void skip();
    void draw(SDL_GPUCommandBuffer* commandBuffer, SDL_GPURenderPass* pass);

    SDL_GPUDevice* device = nullptr;
    bool visible = true;
    bool ready = false;
};

// The frame-rate figure of the information window: 1000 / elapsed, 0 for no elapsed time.
float overlayFps(float elapsedMs);

}  // namespace velmora::debug
