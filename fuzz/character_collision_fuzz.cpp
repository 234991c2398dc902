// Characters resolved against damaged decor models: node runs past the model's lists,
// face indices past their node's vertices, non-finite coordinates, flagged and rotated
// nodes, odd touch spheres, and every query type and mode. Nothing may crash, read out of
// bounds or hang (the push-out is capped).

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "formats/three_do.h"
#include "game/characters/collision_queries.h"
#include "game/characters/collision_world.h"
#include "game/scene/scene_node_tree.h"

using namespace velmora;

namespace {

// Turns the fuzz input into values in order. Past its end every read gives zero, so a short input
// still builds a full, deterministic scene.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        // Big-endian: the first byte read becomes the highest.
        for (int i = 0; i < 4; ++i) v = (v << 8) | u8();
        return v;
    }
    // Mostly small coordinates, sometimes a raw bit pattern (NaN, infinity, huge).
    float coordinate() {
        const std::uint8_t kind = u8();
        // Kinds 0 to 231 give multiples of 4 from -512 to 508, 232 to 239 give NaN, and 240 to 247
        // give infinity when odd and the largest float when even. The rest give a raw bit pattern.
        if (kind < 232) return static_cast<float>(static_cast<std::int8_t>(u8())) * 4.0f;
        if (kind < 240) return std::numeric_limits<float>::quiet_NaN();
        if (kind < 248) return (kind & 1) != 0 ? std::numeric_limits<float>::infinity() : 3.4028235e38f;
        return std::bit_cast<float>(u32());
    }
    // A count or index that is usually in range and sometimes far out of it.
    std::uint32_t index(std::uint32_t range) {
        const std::uint8_t kind = u8();
        // Usually 0 to range + 1, so the two values just past the end come up often; for example,
        // index(12) gives 0 to 13. Otherwise it returns a raw u32.
        if (kind < 224) return range == 0 ? 0 : u8() % (range + 2);
        return u32();
    }
    std::array<float, 3> vector() { return {coordinate(), coordinate(), coordinate()}; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Two zero entries make an unflagged node twice as likely. Nodes that draw 0x80000 get a rotation
// in the fuzz entry.
constexpr std::array<std::uint32_t, 8> kFlags{0, 0, 0x1, 0x40, 0x800, 0x80000, 0x800000, 0x20000000};

std::shared_ptr<const formats::ThreeDoModel> decor(Reader& in) {
    auto m = std::make_shared<formats::ThreeDoModel>();
    m->vertices.resize(in.u8() % 64);
    for (auto& v : m->vertices) v.position = in.vector();
    m->triangles.resize(in.u8() % 32);
    for (auto& t : m->triangles) {
        // Indices of 12 or 13, or a raw u32 cut to u16, can point past a node's vertices.
        for (auto& i : t.vertices) i = static_cast<std::uint16_t>(in.index(12));
        t.normal = in.vector();
    }
    m->quads.resize(in.u8() % 32);
    for (auto& q : m->quads) {
        for (auto& i : q.vertices) i = static_cast<std::uint16_t>(in.index(12));
        q.normal = in.vector();
    }
    // At least one node, so topNode 0 always exists.
    m->nodes.resize(1 + in.u8() % 8);
    for (auto& node : m->nodes) {
        node.flags = kFlags[in.u8() % kFlags.size()];
        node.drawFlags = node.flags;
        node.value4 = in.u8();
        node.position = in.vector();
        // Start and count are drawn separately, so a run can extend past the model's lists.
        node.firstVertex = in.index(static_cast<std::uint32_t>(m->vertices.size()));
        node.vertexCount = in.index(16);
        node.firstTriangle = in.index(static_cast<std::uint32_t>(m->triangles.size()));
        node.triangleCount = in.index(8);
        node.firstQuad = in.index(static_cast<std::uint32_t>(m->quads.size()));
        node.quadCount = in.index(8);
        // The bounding sphere and box: usually big enough to hold the node's geometry.
        const bool wide = in.u8() < 200;
        // The centre is at the origin, followed by the radius and then a box from -1000 to 1000 on
        // each axis. A narrow node gets any coordinate as its radius, NaN included.
        const std::array<float, 10> bounds{0, 0, 0, wide ? 2000.0f : in.coordinate(), -1000, -1000, -1000, 1000, 1000, 1000};
        // The node stores these floats as raw 32-bit words.
        for (std::size_t k = 0; k < bounds.size(); ++k) node.values[k] = std::bit_cast<std::uint32_t>(bounds[k]);
    }
    m->topNode = 0;
    return m;
}

std::shared_ptr<const formats::ThreeDoModel> character(Reader& in) {
    auto m = std::make_shared<formats::ThreeDoModel>();
    m->nodes.resize(1);
    // Zero to four touch spheres are made. Each is centred 0 to 63 units below the origin in y,
    // with a radius of 1 to 24 or, rarely, any coordinate.
    m->touchSpheres.resize(in.u8() % 5);
    for (auto& s : m->touchSpheres) {
        s.centre = {in.coordinate() / 4.0f, -static_cast<float>(in.u8() % 64), in.coordinate() / 4.0f};
        s.radius = in.u8() < 240 ? static_cast<float>(1 + in.u8() % 24) : in.coordinate();
    }
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    // The world keeps raw pointers, and trees owns what they point to for the rest of the run.
    std::vector<std::unique_ptr<game::SceneNodeTree>> trees;
    game::CollisionWorld world;
    const int treeCount = 1 + in.u8() % 2;
    for (int t = 0; t < treeCount; ++t) {
        auto tree = std::make_unique<game::SceneNodeTree>(decor(in));
        for (std::size_t n = 0; n < tree->nodes.size(); ++n) {
            // Only nodes flagged 0x80000 get a rotation, with each entry between -2 and about
            // 1.98.
            if ((tree->nodes[n].flags & 0x80000) != 0) {
                std::array<float, 9> rotation{};
                for (auto& r : rotation) r = static_cast<float>(static_cast<std::int8_t>(in.u8())) / 64.0f;
                tree->nodes[n].rotation = rotation;
            }
        }
        // Moving the unique_ptr afterwards keeps the pointee, so this pointer stays valid.
        world.trees.push_back(tree.get());
        trees.push_back(std::move(tree));
    }
    // A tree the world lists that no longer has a decor.
    if (in.u8() % 4 == 0) {
        trees.push_back(std::make_unique<game::SceneNodeTree>());
        world.trees.push_back(trees.back().get());
    }

    game::CollisionQueries queries(world);
    const auto body = character(in);
    // The node index runs from -2 to 9, covering negatives and indices past the at most eight
    // nodes.
    const game::ObjectRef only{trees[0].get(), static_cast<std::int32_t>(in.u8() % 12) - 2, 1};

    for (int round = 0; round < 4; ++round) {
        game::CollisionQueries::Actor actor;
        actor.model = body.get();
        actor.radius = static_cast<float>(in.u8() % 40);
        actor.position = in.vector();
        if (in.u8() % 8 == 0) {
            for (auto& o : actor.orientation) o = static_cast<float>(static_cast<std::int8_t>(in.u8())) / 64.0f;
        }
        game::CollisionQueries::Params params;
        if (in.u8() % 4 == 0) params.only = &only;
        // Query type runs from -1 to 7.
        const int type = static_cast<int>(in.u8() % 9) - 1;
        const int flag = in.u8() % 2;
        std::array<float, 3> push{};
        // The push-out vector and the callback are outputs the fuzzer ignores; only crashes and
        // hangs count.
        queries.resolveCharacterCollision(actor, in.vector(), push, type, flag, params,
                                          [](const std::array<float, 3>&) {});

        const std::array<float, 3> p = in.vector();
        const float radius = static_cast<float>(in.u8() % 32);
        (void)queries.pickNearestObject(p[0], p[1], p[2], radius, 7.874016f);
        game::CollisionQueries::InBox box;
        (void)queries.pickObjectInBox(p[0], p[1], p[2], box);
        game::CollisionQueries::Segment segment;
        const std::array<float, 3> e = in.vector();
        (void)queries.intersectSegmentObjects(p, e, segment, in.u8() % 2 == 0);
        game::CollisionQueries::Sweep sweep;
        (void)queries.sweepSegmentObjects(p, e, radius, sweep);
        (void)world.view(queries.lastContact);
    }
    return 0;
}
