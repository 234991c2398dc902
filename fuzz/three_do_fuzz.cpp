/*
 * Parses the same bytes as a texture table and as a 3DO model. If the table fails, the model must
 * fail with the same message. Otherwise the checks cover every node link, vertex range, polygon
 * range and texture index, plus lights and the aapkaylHiddenNodes list, against the model's own
 * lists. Finally the input is decoded as a 3DT file for the parsed textures, where only a fault
 * counts.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/three_do.h"
#include "formats/three_dt.h"

using namespace velmora::formats;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// -1 is accepted as well as real positions: a size of 4 accepts -1 to 3.
bool validIndex(std::int32_t index, std::size_t size) { return index >= -1 && index < static_cast<std::int64_t>(size); }

template <typename Polygon>
void checkPolygons(const ThreeDoModel& m, std::size_t node, const std::vector<Polygon>& polygons, std::uint32_t first,
                   std::uint32_t count) {
    // The sum is taken in 64 bits so it cannot wrap: first 0xFFFFFFFF plus count 2 stays above any
    // list size.
    check(std::uint64_t{first} + count <= polygons.size());
    for (std::uint64_t i = first; i < std::uint64_t{first} + count; ++i) {
        const Polygon& p = polygons[i];
        // Vertex references are resolved through the node only for polygons flagged
        // verticesInRange.
        if (p.verticesInRange) {
            for (auto ref : p.vertices) {
                const std::int64_t v = m.vertexIndex(node, ref);
                check(v >= 0 && static_cast<std::uint64_t>(v) < m.vertices.size());
            }
        }
        // The flag must match the actual range test in both directions.
        check(p.textureInRange == (p.textureIndex < m.textures.size()));
    }
}

}  // namespace

// A model that parses is safe to walk: every resolved index, node range and polygon
// marked in range stays inside the model's own lists.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const auto table = parseTextureTable(file);
    const auto model = parseThreeDo(file);
    if (!table.ok()) {
        check(!model.ok() && model.error().message == table.error().message);
        return 0;
    }
    if (!model.ok()) return 0;
    const ThreeDoModel& m = model.value();
    // One texture per table entry.
    check(m.textures.size() == table.value().size());
    check(m.topNode >= 0 && static_cast<std::size_t>(m.topNode) < m.nodes.size());
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const Node& n = m.nodes[i];
        check(validIndex(n.parent, m.nodes.size()) && validIndex(n.firstChild, m.nodes.size()));
        check(validIndex(n.nextSibling, m.nodes.size()) && validIndex(n.material, m.materials.size()));
        check(std::uint64_t{n.firstVertex} + n.vertexCount <= m.vertices.size());
        checkPolygons(m, i, m.triangles, n.firstTriangle, n.triangleCount);
        checkPolygons(m, i, m.quads, n.firstQuad, n.quadCount);
        (void)n.boundingSphere();
        (void)n.boundingBox();
    }
    for (const Light& l : m.lights) {
        float min[3], max[3];
        l.bounds(min, max);
        // A NaN direction is accepted only when the sum of the six point coordinates is also NaN.
        for (float d : l.direction) check(!std::isnan(d) || std::isnan(l.points[0][0] + l.points[0][1] + l.points[0][2] +
                                                                       l.points[1][0] + l.points[1][1] + l.points[1][2]));
    }
    for (std::uint32_t index : aapkaylHiddenNodes(m)) check(index < m.nodes.size());
    // The model's own bytes as its texture file: any outcome, but no fault.
    (void)decodeThreeDt(m.textures, file);
    return 0;
}
