#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "game/screens/radar.h"
#include "tests/support/byte_writer.h"

namespace velmora::game {
namespace {

using render::Ui2dLine;
using render::Ui2dList;
using render::Ui2dQuad;

struct Segment {
    std::array<float, 3> a, b;
};

std::vector<std::uint8_t> wre(const std::vector<Segment>& segments) {
    testkit::ByteWriter w;
    w.u32(static_cast<std::uint32_t>(segments.size() * 2)).u32(static_cast<std::uint32_t>(segments.size()));
    for (const Segment& s : segments) {
        for (float v : s.a) w.f32(v);
        for (float v : s.b) w.f32(v);
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        w.u16(static_cast<std::uint16_t>(2 * i)).u16(static_cast<std::uint16_t>(2 * i + 1));
    }
    return w.take();
}

// A file source that counts what it is asked for.
struct CountingFiles {
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> asked;
    Radar::Reader reader() {
        return [this](const std::string& path) -> Result<std::vector<std::uint8_t>> {
            asked.push_back(path);
            const auto it = files.find(path);
            if (it == files.end()) return makeError("not found");
            return it->second;
        };
    }
};

constexpr float kLift = 472.44095f;  // SOUKT.WRE

// The on-foot layout at 640 x 480 (clip 450..630 x 8..188, centre 540, 98), a player at the
// origin facing heading 180: the radar then looks straight down, depth is the height below
// the eye (lift - y) and screen x grows with world x, screen y with the eye distance - z.
struct RadarFixture {
    std::uint8_t on = 0;
    Radar radar{on};
    CountingFiles files;
    Radar::View view{0.0f, 0.0f, 0.0f, 180.0f, 100.0f, 100.0f, 180, 180};  // sx = sy = 70
    Radar::Contacts contacts{};
    Ui2dList list;

    void load(const std::vector<Segment>& segments) {
        files.files["RADAR/SOUKT.WRE"] = wre(segments);
        radar.load("SOUKT.SCX", files.reader());
        radar.setupMecaScreen(640, 480);
        radar.setupHumanScreen(640, 480);
    }
    std::vector<std::pair<int, Ui2dLine>> lines() const {
        std::vector<std::pair<int, Ui2dLine>> out;
        for (const auto& n : list.insertionOrder()) {
            if (const auto* l = std::get_if<Ui2dLine>(&n.get().command)) out.push_back({n.get().layer, *l});
        }
        return out;
    }
    std::vector<std::pair<int, Ui2dQuad>> quads() const {
        std::vector<std::pair<int, Ui2dQuad>> out;
        for (const auto& n : list.insertionOrder()) {
            if (const auto* q = std::get_if<Ui2dQuad>(&n.get().command)) out.push_back({n.get().layer, *q});
        }
        return out;
    }
};

TEST(Radar, OnlyTheExactNamesOfTheScaleTableAreOpened) {
    struct Case {
        const char* name;
        bool opened;
    } cases[] = {{"SOUKT.SCX", true},   {"TETRA3.xyz", true}, {"soukt.SCX", false}, {"Soukt.WRE", false},
                 {"../SOUKT.WRE", false}, {"SOUKT.wre", true},  {"WR", false},        {"", false}};
    for (const Case& c : cases) {
        std::uint8_t on = 1;
        Radar radar{on};
        CountingFiles files;
        files.files["RADAR/SOUKT.WRE"] = wre({{{0, 0, 0}, {1, 1, 1}}});
        files.files["RADAR/TETRA3.WRE"] = files.files["RADAR/SOUKT.WRE"];
        radar.seen[4] = 1;
        radar.load(c.name, files.reader());
        EXPECT_EQ(files.asked.size(), c.opened ? 1u : 0u) << c.name;
        EXPECT_EQ(radar.present, c.opened ? 1 : 0) << c.name;
        EXPECT_EQ(on, 0) << c.name;
        EXPECT_EQ(radar.seen[4], c.opened ? 0u : 1u) << c.name;
    }

    // A listed name whose file is missing or malformed leaves the radar empty.
    std::uint8_t on = 0;
    Radar radar{on};
    CountingFiles files;
    files.files["RADAR/HAMES.WRE"] = {1, 2, 3};
    radar.load("HAMES.SCX", files.reader());
    radar.load("TETRA2.SCX", files.reader());
    EXPECT_EQ(files.asked, (std::vector<std::string>{"RADAR/HAMES.WRE", "RADAR/TETRA2.WRE"}));
    EXPECT_EQ(radar.present, 0);
}

TEST(Radar, WireframeSegmentsByHeightWithNearOnesDroppedWhole) {
    RadarFixture f;
    const float dist = 354.33f;
    f.load({
        {{-100, 0, dist}, {100, 0, dist}},              // level with the player: grey 128, layer 4
        {{0, 200, dist}, {0, 200, dist + 100}},         // both ends high: grey 224, layer 6
        {{0, 0, dist}, {0, kLift - 5.0f, dist}},        // one end 5 below the eye: not drawn
        {{0, -200, dist}, {10000, -200, dist}},         // runs off to the right: clipped at 630
        {{2000, 0, dist}, {3000, 0, dist}},             // wholly right of the rectangle
    });
    ASSERT_EQ(f.on, 1);
    EXPECT_EQ(f.radar.distance, dist);
    f.radar.render(f.view, f.contacts, f.list);
    const auto lines = f.lines();
    ASSERT_EQ(lines.size(), 3u);

    EXPECT_EQ(lines[0].first, 4);
    EXPECT_EQ(lines[0].second.color0, 0x808080u);
    EXPECT_NEAR(lines[0].second.x0, 540 - 15, 1);
    EXPECT_NEAR(lines[0].second.x1, 540 + 15, 1);
    EXPECT_NEAR(lines[0].second.y0, 98, 1);

    EXPECT_EQ(lines[1].first, 6);
    EXPECT_EQ(lines[1].second.color0, 0xE0E0E0u);
    EXPECT_EQ(lines[1].second.color1, 0xE0E0E0u);
    EXPECT_NEAR(lines[1].second.x0, 540, 1);
    EXPECT_NE(lines[1].second.y0, lines[1].second.y1);

    EXPECT_EQ(lines[2].first, 4);
    EXPECT_EQ(lines[2].second.color0, 0x202020u);
    EXPECT_EQ(lines[2].second.x1, 630);
    EXPECT_EQ(lines[2].second.y0, lines[2].second.y1);

    // The player's marker: a blue box around the centre, in layer 6.
    const auto quads = f.quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].first, 6);
    EXPECT_EQ(quads[0].second.color0, 0x0000FFu);
    EXPECT_NEAR(quads[0].second.x0, 536, 1);

    // Switched off, or after a load of an unknown name, nothing is drawn.
    f.list.clear();
    f.radar.load("OTHER.SCX", f.files.reader());
    f.on = 1;
    f.radar.render(f.view, f.contacts, f.list);
    EXPECT_TRUE(f.list.insertionOrder().empty());
}

TEST(Radar, ContactsAreRedByHeightAndStayDimOnceSeen) {
    RadarFixture f;
    f.load({{{0, 0, 0}, {0, 0, 1}}});
    auto contact = [&](std::size_t i, float y, std::int32_t state, std::uint8_t kind = 2, std::uint8_t flags = 0) {
        f.contacts[i] = Radar::Contact{kind, flags, {0, 0}, state, 0.0f, y, f.radar.distance};
    };
    contact(0, -314.96063f, 3);   // d exactly at the range: 128 + 31
    contact(1, -315.5f, 3);       // just above: full red
    contact(2, 400.0f, 3);        // far below: 32
    contact(3, 0.0f, 0);          // never detected: invisible
    contact(4, 0.0f, 3, 1);       // not an enemy
    contact(5, 0.0f, 3, 2, 1);    // hidden
    f.radar.render(f.view, f.contacts, f.list);
    std::vector<std::uint32_t> reds;
    for (const auto& [layer, q] : f.quads()) {
        if (layer == 5) reds.push_back(q.color0 >> 16);
    }
    EXPECT_EQ(reds, (std::vector<std::uint32_t>{159, 224, 32}));

    // Once seen, an idle contact stays as a dim mark until the next load.
    contact(0, 0.0f, 0);
    f.list.clear();
    f.radar.render(f.view, f.contacts, f.list);
    reds.clear();
    for (const auto& [layer, q] : f.quads()) {
        if (layer == 5) reds.push_back(q.color0 >> 16);
    }
    EXPECT_EQ(reds, (std::vector<std::uint32_t>{16, 224, 32}));
}

TEST(Radar, LinesAndBoxesAreCutToTheClipRectangle) {
    const Radar::Clip clip{10, 10, 110, 60};
    struct Case {
        std::array<int, 4> in;
        bool drawn;
        std::array<int, 4> out;
    } cases[] = {
        {{20, 20, 50, 40}, true, {20, 20, 50, 40}},      // inside
        {{0, 20, 0, 50}, false, {}},                     // left of the left edge
        {{10, 5, 10, 0}, false, {}},                     // above, though on the left edge
        {{0, 20, 200, 20}, true, {10, 20, 110, 20}},     // across both sides
        {{0, 0, 100, 100}, true, {10, 10, 60, 60}},      // corner to corner: left, then top, then bottom
        {{0, 58, 30, 80}, false, {}},                    // passes outside the lower-left corner
    };
    for (const Case& c : cases) {
        Ui2dList list;
        Radar::clipAndQueue2dLine(c.in[0], c.in[1], c.in[2], c.in[3], 1, 2, clip, 4, list);
        const auto nodes = list.insertionOrder();
        ASSERT_EQ(nodes.size(), c.drawn ? 1u : 0u) << c.in[0] << "," << c.in[1];
        if (!c.drawn) continue;
        const auto& l = std::get<Ui2dLine>(nodes[0].get().command);
        EXPECT_EQ((std::array<int, 4>{l.x0, l.y0, l.x1, l.y1}), c.out) << c.in[0] << "," << c.in[1];
        EXPECT_EQ(std::tie(l.color0, l.color1), std::make_tuple(1u, 2u));
    }

    Ui2dList list;
    Radar::queueClippedColorQuad(120, 0, 100, 20, 1, 2, 3, 4, clip, 5, list);  // either corner order
    Radar::queueClippedColorQuad(200, 0, 300, 5, 1, 2, 3, 4, clip, 5, list);   // no overlap
    const auto nodes = list.insertionOrder();
    ASSERT_EQ(nodes.size(), 1u);
    const auto& q = std::get<Ui2dQuad>(nodes[0].get().command);
    EXPECT_EQ((std::array<int, 4>{q.x0, q.y0, q.x2, q.y2}), (std::array<int, 4>{100, 10, 110, 20}));
    EXPECT_EQ(q.color0, 0x04010203u);
    EXPECT_EQ(q.flags, 4u);
}

}  // namespace
}  // namespace velmora::game
