// Effect paths: points running along node groups, throwing an effect every step.
#include <cmath>
#include <numbers>

#include "game/effects/effect_system.h"
#include "render/scene_view.h"

namespace velmora::game {

namespace {

// Deepest nesting of parent paths that is followed. resolvePath and activatePath stop beyond it,
// and pathNodePosition then leaves the node at its stored offset.
constexpr std::int32_t kMaxDepth = 8;
// Frames of parent paths one path computation may evaluate. A path hung on a path hung on a
// path needs under a thousand; references between paths can form a graph whose
// depth-limited expansion is exponential, and past the budget nodes keep their stored
// positions as they do past the depth limit.
constexpr std::int64_t kGeometryBudget = 1024;

// When a parent cannot be evaluated, point stays at zero and this identity is used, so the node
// keeps its stored position unchanged.
constexpr std::array<float, 9> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

double length(const Vec3& v) {
    return std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                     static_cast<double>(v[2]) * v[2]);
}

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

bool inRange(std::int32_t i, std::size_t n) { return i >= 0 && static_cast<std::size_t>(i) < n; }

}  // namespace

// Each call at depth 0 refills the budget; calls at deeper levels draw on whatever that refill
// left.
void EffectSystem::beginGeometry(std::int32_t depth) {
    if (depth == 0) geometryBudget_ = kGeometryBudget;
}

// Spends one parent evaluation and returns false once the budget is empty, leaving it at zero.
bool EffectSystem::spendGeometry() {
    if (geometryBudget_ <= 0) return false;
    --geometryBudget_;
    return true;
}

// Turns a parent reference into a Resource. Kind 3 always resolves and carries no data. Kind 2
// resolves only when characterFrame answers for the id. Kind 1 resolves to the index of the first
// bank path with that id. An id of -1 or any other kind returns the default, unresolved Resource.
EffectSystem::Resource EffectSystem::findResource(const Bank& bank, std::int32_t kind, std::int32_t id) const {
    Resource r;
    if (id == -1) return r;
    switch (kind) {
        case 3:
            r.kind = 3;
            r.resolved = true;
            return r;
        case 2: {
            ParentFrame frame;
            if (characterFrame && characterFrame(id, frame)) {
                r.kind = 2;
                r.code = id;
                r.resolved = true;
            }
            return r;
        }
        case 1:
            for (std::size_t i = 0; i < bank.paths.size(); ++i) {
                if (bank.paths[i].id == static_cast<std::uint32_t>(id)) {
                    r.kind = 1;
                    r.index = static_cast<std::int32_t>(i);
                    r.resolved = true;
                    return r;
                }
            }
            return r;
        default: return r;
    }
}

// Finds the path's group by id, resolves the path's own parent and each node's parent, recursing
// one level deeper into any parent path, and then places the path on its start node. A path with
// no group id or no matching group keeps group -1, which later calls treat as having no geometry.
// Each call spends one unit of the budget.
void EffectSystem::resolvePath(Bank& bank, std::int32_t p, std::int32_t depth) {
    if (p < 0 || depth > kMaxDepth || !inRange(p, bank.paths.size())) return;
    beginGeometry(depth);
    if (!spendGeometry()) return;
    PathRuntime& path = bank.paths[static_cast<std::size_t>(p)];
    path.group = -1;
    if (path.groupId == -1) return;
    for (std::size_t g = 0; g < bank.groups.size(); ++g) {
        if (bank.groups[g].id == static_cast<std::uint32_t>(path.groupId)) {
            path.group = static_cast<std::int32_t>(g);
            break;
        }
    }
    if (path.group < 0) return;
    path.parent = findResource(bank, path.parentKind, path.parentId);
    if (path.parent.kind == 1) resolvePath(bank, path.parent.index, depth + 1);
    const std::size_t g = static_cast<std::size_t>(path.group);
    for (std::size_t i = 0; i < bank.groups[g].nodes.size(); ++i) {
        const formats::SfxNode& node = bank.groups[g].nodes[i];
        const Resource r = findResource(bank, node.parentKind, node.parentId);
        bank.groups[g].runtimes[i].resource = r;
        if (r.kind == 1) resolvePath(bank, r.index, depth + 1);
    }
    const std::int32_t n = static_cast<std::int32_t>(bank.groups[g].nodes.size());
    // The recursion above may have touched this path's record: take it afresh.
    PathRuntime& self = bank.paths[static_cast<std::size_t>(p)];
    // A reversed path starts at node n − 2, e.g. node 3 of 5. With fewer than two nodes this gives
    // -1 and no position is set.
    self.node = (self.flags & kPathReversed) ? std::max(n - 2, -1) : 0;
    if (self.node >= 0 && self.node < n) {
        self.position = pathNodePosition(bank, p, bank.groups[g], self.node, depth);
    }
}

// Fills point and matrix from a resolved resource and leaves them untouched otherwise. Kind 3
// gives the origin with the direction matrix of a zero vector. Kind 2 gives the character's frame
// when characterFrame answers. Kind 1 gives the path's current position and a matrix along its
// tangent, rolled when kPathRoll is set. A path with no group or node changes only the point.
void EffectSystem::pointAndMatrix(const Bank& bank, const Resource& resource, Vec3& point,
                                  std::array<float, 9>& matrix, std::int32_t depth) {
    if (!resource.resolved) return;
    switch (resource.kind) {
        case 3:
            point = {0, 0, 0};
            matrix = render::buildDirectionMatrix(0, 0, 0, 0);
            return;
        case 2: {
            ParentFrame frame;
            if (characterFrame && characterFrame(resource.code, frame)) {
                point = frame.position;
                matrix = frame.orientation;
            }
            return;
        }
        case 1: {
            if (!inRange(resource.index, bank.paths.size())) return;
            const PathRuntime& k = bank.paths[static_cast<std::size_t>(resource.index)];
            point = k.position;
            if (k.group >= 0 && k.node >= 0) {
                const Vec3 t = pathTangent(bank, resource.index, depth);
                const float roll = (k.flags & kPathRoll) ? interpolatedPathAngle(bank, resource.index, depth) : 0.0f;
                matrix = render::buildDirectionMatrix(t[0], t[1], t[2], roll);
            }
            return;
        }
        default: return;
    }
}

// A node whose own parentKind is 0 returns its stored position, even when the path has a parent.
// Otherwise the path's parent, when the path has a parentKind, replaces the node's parent. The
// stored position is then turned by the parent's matrix and offset by its point, e.g. parent point
// (10,0,0) with the identity turns (1,2,3) into (11,2,3). The parent costs one unit of budget and
// is skipped past kMaxDepth.
Vec3 EffectSystem::pathNodePosition(const Bank& bank, std::int32_t p, const GroupRuntime& group, std::int32_t i,
                                    std::int32_t depth) {
    if (!inRange(i, group.nodes.size())) return {};
    beginGeometry(depth);
    const formats::SfxNode& node = group.nodes[static_cast<std::size_t>(i)];
    Resource r = i < static_cast<std::int32_t>(group.runtimes.size())
                     ? group.runtimes[static_cast<std::size_t>(i)].resource
                     : Resource{};
    if (inRange(p, bank.paths.size()) && bank.paths[static_cast<std::size_t>(p)].parentKind != 0) {
        r = bank.paths[static_cast<std::size_t>(p)].parent;
    }
    if (node.parentKind == 0) return node.position;
    Vec3 point{};
    std::array<float, 9> m = kIdentity;
    if (depth <= kMaxDepth && spendGeometry()) pointAndMatrix(bank, r, point, m, depth + 1);
    const Vec3& x = node.position;
    return {point[0] + m[0] * x[0] + m[1] * x[1] + m[2] * x[2], point[1] + m[3] * x[0] + m[4] * x[1] + m[5] * x[2],
            point[2] + m[6] * x[0] + m[7] * x[1] + m[8] * x[2]};
}

// Sums the length fields of all nodes except the last, e.g. 3, 4, 5 give 7. A single node gives
// its own length.
float EffectSystem::groupLength(const GroupRuntime& group) {
    const std::size_t n = group.nodes.size();
    if (n == 0) return 0.0f;
    if (n == 1) return group.nodes[0].length;
    float sum = 0.0f;
    for (std::size_t i = 0; i + 1 < n; ++i) sum += group.nodes[i].length;
    return sum;
}

// A group is closed when its first and last nodes evaluate to within 1.968504 of each other. p is
// -1, so only the nodes' own parents apply and the path's parent does not.
bool EffectSystem::pathClosed(const Bank& bank, const GroupRuntime& group, std::int32_t depth) {
    if (group.nodes.empty()) return false;
    beginGeometry(depth);
    const Vec3 first = pathNodePosition(bank, -1, group, 0, depth);
    const Vec3 last = pathNodePosition(bank, -1, group, static_cast<std::int32_t>(group.nodes.size()) - 1, depth);
    return length(sub(first, last)) < 1.968504;
}

// The direction runs from node a to node b of the current segment: node and node + 1 going
// forward, node − 1 and node when reversed. The result is negated at the end so that it points
// along travel. Fewer than 2 nodes or a segment out of range gives a zero vector.
Vec3 EffectSystem::pathTangent(const Bank& bank, std::int32_t p, std::int32_t depth) {
    if (!inRange(p, bank.paths.size())) return {};
    beginGeometry(depth);
    const PathRuntime& path = bank.paths[static_cast<std::size_t>(p)];
    if (!inRange(path.group, bank.groups.size())) return {};
    const GroupRuntime& group = bank.groups[static_cast<std::size_t>(path.group)];
    const std::int32_t n = static_cast<std::int32_t>(group.nodes.size());
    if (n < 2) return {};
    const bool reversed = (path.flags & kPathReversed) != 0;
    const std::int32_t a = path.node - (reversed ? 1 : 0);
    const std::int32_t b = reversed ? path.node : path.node + 1;
    if (a < 0 || b >= n) return {};
    auto pos = [&](std::int32_t i) { return pathNodePosition(bank, p, group, i, depth); };
    Vec3 d = sub(pos(b), pos(a));
    const double dl = length(d);
    // s is the share of the segment covered, measured from node a's stored position. Past the
    // middle w = 1.5 − s, so at s 0.5 the segment's own direction is used, and at s 1.0 the
    // direction is half this segment and half the next (b to b + 1). Before the middle, w = s +
    // 0.5 blends in the previous segment. At the end nodes a closed group wraps to node 1 or n −
    // 2, and an open one uses a zero-length neighbour that shortens d.
    if ((path.flags & kPathSmooth) && dl > 0.0) {
        const double s = length(sub(path.position, group.nodes[static_cast<std::size_t>(a)].position)) / dl;
        double w = 0.0;
        std::int32_t start = 0;
        std::int32_t end = 0;
        if (s >= 0.5) {
            w = 1.5 - s;
            std::int32_t c = b + 1;
            if (group.nodes[static_cast<std::size_t>(b)].index == n - 1) c = pathClosed(bank, group, depth) ? 1 : b;
            start = b;
            end = c;
        } else {
            w = s + 0.5;
            std::int32_t c = a - 1;
            if (group.nodes[static_cast<std::size_t>(a)].index == 0) c = pathClosed(bank, group, depth) ? n - 2 : a;
            start = c;
            end = a;
        }
        if (inRange(start, group.nodes.size()) && inRange(end, group.nodes.size())) {
            const Vec3 other = sub(pos(end), pos(start));
            for (int j = 0; j < 3; ++j) d[j] = static_cast<float>((1.0 - w) * other[j] + w * d[j]);
        }
    }
    if (reversed) d = {-d[0], -d[1], -d[2]};
    return d;
}

// The roll at node i is the angle in degrees between the cross product of the incoming and
// outgoing segments and the y axis, signed negative when the vertical step shrinks. It is then
// folded so that e.g. 120 gives −60 and −90 gives 90, which keeps the result in (−89.5, 90]. Nodes
// whose index field marks the first or last node use the neighbouring triple, or wrap through n −
// 2 and 1 when the group is closed. Fewer than 3 nodes or a straight bend give 0.
float EffectSystem::pathAngle(const Bank& bank, std::int32_t p, std::int32_t i, std::int32_t depth) {
    if (!inRange(p, bank.paths.size())) return 0.0f;
    beginGeometry(depth);
    const PathRuntime& path = bank.paths[static_cast<std::size_t>(p)];
    if (!inRange(path.group, bank.groups.size())) return 0.0f;
    const GroupRuntime& group = bank.groups[static_cast<std::size_t>(path.group)];
    const std::int32_t n = static_cast<std::int32_t>(group.nodes.size());
    if (i < 0 || i >= n || n < 3) return 0.0f;
    std::int32_t i0 = i - 1;
    std::int32_t i1 = i;
    std::int32_t i2 = i + 1;
    const std::int32_t index = group.nodes[static_cast<std::size_t>(i)].index;
    if (index == 0) {
        if (pathClosed(bank, group, depth)) {
            i0 = n - 2, i1 = 0, i2 = 1;
        } else {
            i0 = i, i1 = i + 1, i2 = i + 2;
        }
    } else if (index == n - 1) {
        if (pathClosed(bank, group, depth)) {
            i0 = i - 1, i1 = i, i2 = 1;
        } else {
            i0 = i - 2, i1 = i - 1, i2 = i;
        }
    }
    if (!inRange(i0, group.nodes.size()) || !inRange(i1, group.nodes.size()) || !inRange(i2, group.nodes.size())) {
        return 0.0f;
    }
    const Vec3 A = pathNodePosition(bank, p, group, i0, depth);
    const Vec3 B = pathNodePosition(bank, p, group, i1, depth);
    const Vec3 C = pathNodePosition(bank, p, group, i2, depth);
    const Vec3 u = sub(B, A);
    const Vec3 v = sub(C, B);
    const Vec3 c{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double cl = length(c);
    if (cl == 0.0 || !std::isfinite(cl)) return 0.0f;
    double a = std::acos(std::clamp(c[1] / cl, -1.0, 1.0)) * 180.0 / std::numbers::pi;
    if (v[1] - u[1] < 0.0f) a = -a;
    if (a > 90.0) {
        a -= 180.0;
    } else if (a < -90.0) {
        a += 180.0;
    }
    if (a < -89.5) a = -a;
    return static_cast<float>(a);
}

// Returns the angle at the current node. With kPathInterpolateRoll it blends linearly toward the
// next node's angle by the share of the segment covered, e.g. angles 10 and 30 at 0.25 give 15.
// The next node is node − 1 when reversed, and a node or neighbour out of range gives 0.
float EffectSystem::interpolatedPathAngle(const Bank& bank, std::int32_t p, std::int32_t depth) {
    if (!inRange(p, bank.paths.size())) return 0.0f;
    beginGeometry(depth);
    const PathRuntime& path = bank.paths[static_cast<std::size_t>(p)];
    if (!inRange(path.group, bank.groups.size())) return 0.0f;
    const GroupRuntime& group = bank.groups[static_cast<std::size_t>(path.group)];
    const std::int32_t j = (path.flags & kPathReversed) ? path.node - 1 : path.node + 1;
    if (!inRange(path.node, group.nodes.size()) || !inRange(j, group.nodes.size())) return 0.0f;
    const float a0 = pathAngle(bank, p, path.node, depth);
    if (path.flags & kPathInterpolateRoll) {
        const float a1 = pathAngle(bank, p, j, depth);
        const double L =
            length(sub(pathNodePosition(bank, p, group, j, depth), pathNodePosition(bank, p, group, path.node, depth)));
        if (L > 0.0) {
            const double s =
                length(sub(path.position, group.nodes[static_cast<std::size_t>(path.node)].position)) / L;
            return static_cast<float>(a1 * s + (1.0 - s) * a0);
        }
    }
    return a0;
}

// Always resolves from depth 0, then marks the path active and activates, one level deeper each,
// its parent path and every node's parent path that is not active yet. Because the flag is set
// before recursing, a reference back to this path stops there. Finally the path restarts at time 0
// and pass 1, with kPathWaiting set when wait is non-zero and the group length recomputed. A path
// with no group or no nodes stays inactive.
void EffectSystem::activatePath(Bank& bank, std::int32_t p, std::int32_t depth) {
    if (p < 0 || depth > kMaxDepth || !inRange(p, bank.paths.size())) return;
    resolvePath(bank, p, 0);
    PathRuntime& path = bank.paths[static_cast<std::size_t>(p)];
    if (!inRange(path.group, bank.groups.size())) return;
    const std::size_t g = static_cast<std::size_t>(path.group);
    if (bank.groups[g].nodes.empty()) return;
    path.flags |= kPathActive;
    const Resource parent = path.parent;
    if (parent.resolved && parent.kind == 1 && inRange(parent.index, bank.paths.size()) &&
        !(bank.paths[static_cast<std::size_t>(parent.index)].flags & kPathActive)) {
        activatePath(bank, parent.index, depth + 1);
    }
    for (std::size_t i = 0; i < bank.groups[g].runtimes.size(); ++i) {
        const Resource r = bank.groups[g].runtimes[i].resource;
        if (r.resolved && r.kind == 1 && inRange(r.index, bank.paths.size()) &&
            !(bank.paths[static_cast<std::size_t>(r.index)].flags & kPathActive)) {
            activatePath(bank, r.index, depth + 1);
        }
    }
    PathRuntime& self = bank.paths[static_cast<std::size_t>(p)];
    self.time = 0.0f;
    // Starts-reversed is the path's own setting and stays for its next start; the running
    // direction is set from it, or cleared when a back-and-forth pass left it reversed.
    const bool reversed = (self.flags & kPathStartsReversed) != 0;
    self.flags &= ~(kPathReversed);
    if (reversed) self.flags |= kPathReversed;
    self.pass = 1;
    if (self.wait != 0.0f) self.flags |= kPathWaiting;
    bank.groups[g].length = groupLength(bank.groups[g]);
}

// Works only on the current path bank, 1 or 2. Turning a path on restarts the first path with the
// id; turning it off only clears its active flag and keeps its position and time.
void EffectSystem::setPathActive(std::int32_t pathId, bool on) {
    if (pathId == -1 || (pathBank != 1 && pathBank != 2)) return;
    Bank& bank = banks[pathBank];
    if (!bank.loaded || !bank.hasPaths) return;
    for (std::size_t i = 0; i < bank.paths.size(); ++i) {
        if (bank.paths[i].id == static_cast<std::uint32_t>(pathId)) {
            if (on) {
                activatePath(bank, static_cast<std::int32_t>(i), 0);
            } else {
                bank.paths[i].flags &= ~kPathActive;
            }
            return;
        }
    }
}

// Starts every path of the current bank whose start mode is 0 and whose owner is the object.
void EffectSystem::activateObjectPaths(std::int32_t object) {
    if (pathBank != 1 && pathBank != 2) return;
    Bank& bank = banks[pathBank];
    if (!bank.loaded || !bank.hasPaths) return;
    for (std::size_t i = 0; i < bank.paths.size(); ++i) {
        if (bank.paths[i].startMode == 0 && bank.paths[i].owner == object) {
            activatePath(bank, static_cast<std::int32_t>(i), 0);
        }
    }
}

// Places the path at distance time along its group, e.g. segment lengths 3 and 4 with time 5 give
// segment 1 with f = (5 − 3) / 4 = 0.5, halfway between nodes 1 and 2, node 1. Past the end, the
// last segment is kept with f above 1, which extrapolates. Reversed paths count segments from the
// last one and take the upper node as node. A zero-length segment gives f 0. Called from the top,
// so the budget is refilled.
void EffectSystem::seekPath(Bank& bank, std::int32_t p) {
    if (!inRange(p, bank.paths.size())) return;
    PathRuntime& path = bank.paths[static_cast<std::size_t>(p)];
    if (!inRange(path.group, bank.groups.size())) return;
    const GroupRuntime& group = bank.groups[static_cast<std::size_t>(path.group)];
    const std::int32_t n = static_cast<std::int32_t>(group.nodes.size());
    if (n == 0) return;
    geometryBudget_ = kGeometryBudget;
    auto pos = [&](std::int32_t i) { return pathNodePosition(bank, p, group, i, 0); };
    if (n == 1) {
        const Vec3 only = pos(0);
        PathRuntime& self = bank.paths[static_cast<std::size_t>(p)];
        self.position = only;
        self.node = 0;
        return;
    }
    const float T = path.time;
    auto L = [&](std::int32_t i) { return group.nodes[static_cast<std::size_t>(i)].length; };
    std::int32_t first = 0;
    std::int32_t second = 1;
    float f = 0.0f;
    if (!(path.flags & kPathReversed)) {
        float before = 0.0f;
        std::int32_t i = 0;
        for (; i <= n - 2; ++i) {
            if (T <= before + L(i)) break;
            if (i < n - 2) before += L(i);
        }
        if (i > n - 2) i = n - 2;
        f = L(i) > 0.0f ? (T - before) / L(i) : 0.0f;
        first = i;
        second = i + 1;
    } else {
        float before = 0.0f;
        std::int32_t k = n - 2;
        for (; k >= 0; --k) {
            if (T <= before + L(k)) break;
            if (k > 0) before += L(k);
        }
        if (k < 0) k = 0;
        f = L(k) > 0.0f ? (T - before) / L(k) : 0.0f;
        first = k + 1;
        second = k;
    }
    const Vec3 a = pos(first);
    const Vec3 b = pos(second);
    PathRuntime& self = bank.paths[static_cast<std::size_t>(p)];
    self.node = first;
    for (int j = 0; j < 3; ++j) self.position[j] = a[j] + (b[j] - a[j]) * f;
}

// While waiting, the accumulated time counts the wait, and movement then starts from 0. At the end
// of the group the path stops once pass reaches passes, and only then returns false. A
// back-and-forth path flips direction instead. The time restarts at 0, dropping the overshoot, and
// pass counts up unless passes is 999, which repeats forever. E.g. passes 2: the first end moves
// pass from 1 to 2, and the second end stops the path.
bool EffectSystem::advancePath(Bank& bank, std::int32_t p) {
    if (!inRange(p, bank.paths.size())) return false;
    PathRuntime& path = bank.paths[static_cast<std::size_t>(p)];
    if (!inRange(path.group, bank.groups.size())) return true;
    GroupRuntime& group = bank.groups[static_cast<std::size_t>(path.group)];
    path.time += lastStep;
    if (path.flags & kPathWaiting) {
        if (path.time >= path.wait) {
            path.time = 0.0f;
            path.flags &= ~kPathWaiting;
        }
        return true;
    }
    if (path.time >= group.length) {
        if (path.passes <= path.pass) {
            path.flags &= ~kPathActive;
            return false;
        }
        if (path.flags & kPathBackAndForth) {
            if (path.flags & kPathReversed) {
                path.flags &= ~(kPathReversed | kPathWaiting);
            } else {
                path.flags |= kPathReversed;
            }
            group.length = groupLength(group);
        }
        path.time = 0.0f;
        if (path.passes != 999) ++path.pass;
    }
    return true;
}

// For banks 1 and 2, each active path that is not waiting is placed by seekPath and throws its
// effect at that position on every step. The effect is the path's own, or when that is below 1,
// the effect of the node starting the segment it is on. Every active path then advances, waiting
// ones included. pathBank points at the bank being run and is restored afterwards.
void EffectSystem::updatePaths(float step) {
    lastStep = step;
    const std::uint32_t saved = pathBank;
    for (std::uint32_t b = 1; b <= 2; ++b) {
        Bank& bank = banks[b];
        if (!bank.loaded || !bank.hasPaths) continue;
        pathBank = b;
        for (std::size_t i = 0; i < bank.paths.size(); ++i) {
            if (!(bank.paths[i].flags & kPathActive)) continue;
            const std::int32_t p = static_cast<std::int32_t>(i);
            if (!(bank.paths[i].flags & kPathWaiting)) {
                seekPath(bank, p);
                const PathRuntime& path = bank.paths[i];
                std::int32_t e = path.effect;
                if (e < 1 && inRange(path.group, bank.groups.size())) {
                    const GroupRuntime& group = bank.groups[static_cast<std::size_t>(path.group)];
                    // When reversed, the segment being travelled starts at node − 1.
                    const std::int32_t k = (path.flags & kPathReversed) ? path.node - 1 : path.node;
                    if (inRange(k, group.nodes.size()) && group.nodes[static_cast<std::size_t>(k)].effect > 0) {
                        e = group.nodes[static_cast<std::size_t>(k)].effect;
                    }
                }
                if (e >= 1) {
                    if (const formats::SfxSlot* slot = findSlot(bank, e)) {
                        spawnEmitter(static_cast<std::int32_t>(b), *slot, path.position, 0, nullptr);
                    }
                }
            }
            advancePath(bank, p);
        }
    }
    pathBank = saved;
}

// Returns a snapshot of every path in the bank holding the scene, or an empty list when no bank
// holds it.
std::vector<EffectSystem::PathInfo> EffectSystem::paths(std::uint32_t sceneId) const {
    std::vector<PathInfo> out;
    const std::int32_t b = bankOf(sceneId);
    if (b < 0) return out;
    for (const PathRuntime& p : banks[static_cast<std::size_t>(b)].paths) {
        out.push_back({static_cast<std::int32_t>(p.id), (p.flags & kPathActive) != 0, p.node, p.position, p.time,
                       p.pass, p.flags});
    }
    return out;
}

// Path i runs on group i, and parent references resolve only among the probes; the live banks are
// left unchanged. An index out of range returns an empty list. activatePath resets the time to 0,
// so the report shows the start position whatever time the probe carries.
std::vector<EffectSystem::PathInfo> EffectSystem::probePath(const std::vector<PathProbe>& probes,
                                                            std::uint64_t index) {
    // A throw-away bank holding the probes, each path on its own group.
    Bank bank;
    bank.loaded = true;
    bank.hasPaths = true;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        PathRuntime r;
        const formats::SfxPath& p = probes[i].path;
        r.id = p.id;
        r.name = p.name;
        r.startMode = p.startMode;
        r.owner = p.owner;
        r.groupId = static_cast<std::int32_t>(i);
        r.parentKind = p.parentKind;
        r.parentId = p.parentId;
        r.effect = p.effect;
        r.wait = p.wait;
        r.time = p.time;
        r.passes = p.passes;
        r.pass = p.pass;
        r.flags = p.flags;
        bank.paths.push_back(std::move(r));
        GroupRuntime g;
        g.id = static_cast<std::uint32_t>(i);
        g.nodes = probes[i].nodes;
        g.runtimes.resize(g.nodes.size());
        g.length = groupLength(g);
        bank.groups.push_back(std::move(g));
    }
    std::vector<PathInfo> out;
    if (index >= probes.size()) return out;
    const std::int32_t p = static_cast<std::int32_t>(index);
    activatePath(bank, p, 0);
    seekPath(bank, p);
    const PathRuntime& r = bank.paths[index];
    out.push_back({static_cast<std::int32_t>(r.id), (r.flags & kPathActive) != 0, r.node, r.position, r.time, r.pass,
                   r.flags});
    return out;
}

}  // namespace velmora::game
