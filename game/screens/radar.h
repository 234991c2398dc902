#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"
#include "formats/wre.h"
#include "render/ui2d_list.h"

namespace velmora::game {

// The radar of the shooting screens: the area's wireframe seen from behind and above the
// player, in grey lines inside a rectangle of the screen, with the player's marker and the
// enemies as small boxes. Distances in inches.
class Radar {
public:
    struct Clip {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };

    // On the 640 x 480 screen.
    struct Element {
        std::int16_t x = 450;
        std::int16_t y = 8;
        std::int16_t width = 180;
        std::int16_t height = 180;
    };

    struct View {
        float x = 0.0f, y = 0.0f, z = 0.0f;  // the player's position
        float heading = 0.0f;                // degrees
        float fx = 0.0f, fy = 0.0f;          // focal factors at width x height
        std::uint16_t width = 0;
        std::uint16_t height = 0;
    };

    struct Contact {
        std::uint8_t kind = 0;   // only 2 is drawn
        std::uint8_t flags = 0;  // bit 0 hides the contact
        std::uint8_t unused[2] = {0, 0};
        std::int32_t state = 0;  // 3 detected now, 0 idle
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    static constexpr std::size_t kContactCount = 100;
    using Contacts = std::array<Contact, kContactCount>;

    using Reader = std::function<Result<std::vector<std::uint8_t>>(const std::string& path)>;

    struct Scale {
        const char* file;
        float lift;
    };
    // The only wireframes there are, by exact name: a name in another letter case is never
    // opened, so the radar's path cannot be steered by game data.
    static constexpr std::array<Scale, 9> kScales = {{
        {"SOUKT.WRE", 472.44095f},
        {"SMARKET1.WRE", 492.12598f},
        {"SOUKDOCK.WRE", 492.12598f},
        {"HAMES.WRE", 452.75592f},
        {"ARCHIV03.WRE", 440.94489f},
        {"ARCHIV05.WRE", 440.94489f},
        {"TETRADOU.WRE", 492.12598f},
        {"TETRA2.WRE", 492.12598f},
        {"TETRA3.WRE", 492.12598f},
    }};

    std::uint8_t& on;  // owned by the session; the radar draws only while it is 1
    formats::WreFile wireframe;
    std::uint8_t present = 0;
    float lift = 0.0f;
    float distance = 236.22f;
    Clip clip;
    Element element;
    std::array<std::uint32_t, kContactCount> seen{};

    explicit Radar(std::uint8_t& onSwitch) : on(onSwitch) {}

    // `name` is an area's file name; its extension becomes "WRE".
    void load(const std::string& name, const Reader& reader);
    void setupMecaScreen(int width, int height);
    void setupHumanScreen(int width, int height);
    void setupElement(const Element& rect, int width, int height);
    void render(const View& view, const Contacts& contacts, render::Ui2dList& list);

    static void clipAndQueue2dLine(int x0, int y0, int x1, int y1, std::uint32_t colour0, std::uint32_t colour1,
                                   const Clip& clip, int layer, render::Ui2dList& list);
    static void queueClippedColorQuad(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha,
                                      const Clip& clip, int layer, render::Ui2dList& list);
};

}  // namespace velmora::game
