#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/game_random.h"

namespace velmora::game {

// The flag set `Weather::run` takes for an area record's weather byte: 1 rain (2), 2 snow
// (4), 3 the rain cycle without drawing (8), anything else none.
std::uint32_t weatherLayerFlags(std::uint16_t weather);

// Rain and snow of the visible areas: a slow idle / fade-in / hold / fade-out cycle and the
// 200 particles of a box in front of the camera. Its draws belong to the game's random
// sequence, so their number and order are fixed.
class Weather {
public:
    using Vec3 = std::array<float, 3>;
    using Point = std::array<double, 3>;

    static constexpr std::size_t kParticles = 200;
    static constexpr std::uint32_t kSiteHold = 0x4816DD;
    static constexpr std::uint32_t kSiteIdle = 0x4817C4;
    static constexpr std::uint32_t kSiteOffsetX = 0x48180A;
    static constexpr std::uint32_t kSiteOffsetY = 0x481822;
    static constexpr std::uint32_t kSiteOffsetZ = 0x481836;

    struct Streak {
        Point from{};
        Point to{};
    };
    struct Flake {
        Point from{};
        Point to{};
    };
    struct Drawing {
        std::vector<Streak> streaks;
        std::vector<Flake> flakes;
        bool fineFlakes = false;
        std::uint32_t streakColour = 0;
    };

    GameRandom* random = nullptr;
    std::function<int(std::uint32_t)> randomOverride;
    std::function<std::uint32_t()> clock;
    std::function<bool(const Vec3& from, const Vec3& to)> shelterTest;
    std::function<void(int)> reportZone;
    std::int32_t state = 4;
    std::int32_t stateStart = 0;
    std::int32_t stateDuration = 0;
    std::int32_t intensity = 0;
    std::array<float, kParticles> offsetX{};
    std::array<float, kParticles> offsetY{};
    std::array<float, kParticles> offsetZ{};

    Drawing run(std::uint8_t flags, const Vec3& cameraPosition, const Vec3& cameraTarget, std::int32_t playerMode);
    void checkShelter(const Vec3& cameraPosition);
    void regenerate(int size);
    void moveRain(const Vec3& cameraPosition, const Vec3& cameraTarget, Drawing& drawing);
    void moveSnow(std::uint8_t flags, const Vec3& cameraPosition, const Vec3& cameraTarget, Drawing& drawing);

private:
    int draw(std::uint32_t site);
    std::int32_t now() const;
};

}  // namespace velmora::game
