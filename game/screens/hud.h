#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace velmora {
struct GameRandom;
}

namespace velmora::game {

// The logic of the action head-up display: the two vertical gauges with their rising
// particles, the swim timer, the statistic panels and the gauge that follows a statistic
// change. It draws nothing itself: it hands small view records to its host.
//
// Replays: the particles live on the game's 640 x 480 screen, and only the views handed to
// the host are in output pixels. Every random draw and every rebirth is thus decided the
// same way at every window size, so a recording made in one window replays in another.
class Hud {
public:
    // The output the host draws into, and the conversion of 640 x 480 positions to it.
    struct Screen {
        std::uint16_t width = 640;
        std::uint16_t height = 480;
        std::int32_t left = 0;
        std::int32_t right = 640;
        std::int32_t bottom = 480;
        std::int32_t top = 0;
        std::uint8_t viewport = 0;

        int scaleX(int x) const;
        int scaleY(int y) const;
    };

    struct GaugeView {
        std::int32_t gauge = 0;  // 0 left, 1 right
        std::int32_t percent = 0;
        std::int32_t levelY = 0;  // output pixels
        std::int32_t phase = 0;
    };

    struct SwimTimerView {
        std::int32_t percent = 0;
        std::int32_t phase = 0;
    };

    struct PanelsView {
        std::array<std::int32_t, 6> values{};  // statistics 16, 19 div 41, 17, 3, 18 and 2
        std::int32_t mood = 0;                 // statistic 19 div 41
        std::int32_t phase = 0;
    };

    struct ParticleView {
        std::int32_t gauge = 0;
        std::int32_t x = 0;  // output pixels
        std::int32_t y = 0;
        std::uint32_t colour = 0;  // alpha is the particle's age
    };

    class Host {
    public:
        virtual ~Host() = default;
        virtual Screen screen() = 0;
        virtual int elapsedTime() = 0;  // game-clock milliseconds
        // A statistic of a character slot, -1 the player; 0 when it cannot be read.
        virtual int stat(int character, int statistic) = 0;
        virtual bool hasPlayer() = 0;
        virtual void drawGauge(const GaugeView& view) = 0;
        virtual void drawSwimTimer(const SwimTimerView& view) = 0;
        virtual void drawPanels(const PanelsView& view) = 0;
        virtual void drawParticle(const ParticleView& view) = 0;
    };

    // On the 640 x 480 screen.
    struct Particle {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint32_t age = 0;  // the alpha byte of the drawn colour
    };
    static constexpr int kParticleCount = 35;

    // Gauge levels on the 640 x 480 screen: full at the top, empty at the bottom.
    static constexpr int kGaugeTop = 22;
    static constexpr int kGaugeBottom = 458;
    static constexpr int kGaugeBase = 24;  // the gauge's distance from its screen edge

    static constexpr unsigned kJitterSiteLeft = 0x446CB9;
    static constexpr unsigned kJitterSiteRight = 0x446D9E;
    static constexpr unsigned kDriftSiteX = 0x446E5F;
    static constexpr unsigned kDriftSiteY = 0x446E75;
    static constexpr unsigned kRebirthSite = 0x446F7D;

    GameRandom* random = nullptr;  // not owned
    std::function<int(unsigned callSite)> randomHook;  // answers every draw when set
    Host* host = nullptr;  // not owned; without it the display does nothing

    std::array<std::array<Particle, kParticleCount>, 2> particles{};

    // The active gauge, running from a statistic change for 3000 ms.
    std::uint8_t barType = 0;
    std::int32_t targetValue = 0;
    std::int32_t shownValue = 0;
    std::int32_t changeTime = 0;  // 0 while idle

    std::int32_t gaugesTime = 0;  // when the gauges were last initialised

    std::int32_t frameCounter = 0;
    std::int32_t phase = 0;
    std::int32_t phasePeriod = 0;  // the gauge strip's width, set with the drawing resources

    std::array<std::int32_t, 6> panelValues{};
    std::int32_t minimapValue = 0;
    // The shooting screen's ammunition count; -1 shows no count.
    std::int32_t recordCounter = -1;

    virtual ~Hud() = default;

    // The session's recording tests replace these five, the character host's ways in.
    virtual void onStatChange(int kind, int target, int start);
    virtual void initializeGauges();
    virtual void drawBar(int value, int maximum, int gauge, int type);
    virtual void drawCharacterGauges(int characterA, int characterB);
    virtual void updateActiveGauge();

    // True when `on` is false: the shooting screen then hides its minimap frame.
    bool drawMinimapBar(bool on);
    std::pair<std::uint16_t, std::uint16_t> computeBarBounds();
    // `y` is a gauge level on the 640 x 480 screen.
    void initializeParticles(int gauge, int y);
    void updateParticles(int y, int gauge);
    void drawGauge(int percent, int gauge);

    static std::string ringsCounterText(int rings);
    static std::string recordCounterText(int record);
    static std::string mecaCoordinateText(bool product, float a, float b);

    // The level of a percent on the 640 x 480 screen and in the output's pixels.
    static int virtualLevel(int percent);
    static int outputLevel(const Screen& screen, int percent);

private:
    int draw(unsigned callSite);
    Particle reborn(int gauge, int y, unsigned callSite);
    void drawBarAt(int percent, int gauge);
};

}  // namespace velmora::game
