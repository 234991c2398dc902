#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::testkit {

// A hidden window with a GPU device on the Vulkan back end. Tests built on it skip, saying
// why, only when this machine cannot make a device at all.
class GpuFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Reads a whole RGBA8 colour texture back to the CPU.
    std::vector<std::uint8_t> readBack(SDL_GPUTexture* texture, std::uint32_t width, std::uint32_t height);
    SDL_GPUTexture* makeTarget(SDL_GPUTextureFormat format, std::uint32_t width, std::uint32_t height);

    SDL_Window* window = nullptr;
    SDL_GPUDevice* device = nullptr;
};

}  // namespace velmora::testkit
