/*
 * Drives a speaking character from a parsed morph stream. start resolves the character's root node
 * and model, reads the morph file, works out a yaw correction and the root's cumulative path,
 * copies the running animation bank for blending, installs a writable copy of the face vertices
 * and poses the first frame. update maps elapsed milliseconds to a frame at 30 per second, builds
 * a one-frame speech pose blended with the old bank at both ends, moves the root and rewrites the
 * face vertices. stop removes both overrides and clears all per-line state, and start calls it
 * first.
 */
#include "game/effects/speech_morph.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/quaternion.h"
#include "core/rotation.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_node_tree.h"

namespace velmora::game {

namespace {

constexpr std::array<float, 4> kIdentityQuaternion{1.0f, 0.0f, 0.0f, 0.0f};
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The node tree of scene entry `entry`, null for anything but the graph's entries.
SceneNodeTree* entryTree(PersoSystem& characters, std::int32_t entry) {
    if (entry < 0 || static_cast<std::size_t>(entry) >= characters.graph.entries.size()) return nullptr;
    return &characters.graph.entries[static_cast<std::size_t>(entry)].tree;
}

// The model node behind tree node `node`, null when the node's scene has no such node.
const formats::Node* modelNodeOf(const SceneNodeTree& tree, std::int32_t node, const formats::ThreeDoModel** model) {
    // Tree node indexes run across all the tree's models: sceneBase holds each model's first tree
    // index, so tree node 12 in a model whose base is 10 maps to that model's node 2.
    if (!tree.validNode(node)) return nullptr;
    const std::int32_t scene = tree.nodes[static_cast<std::size_t>(node)].model;
    if (scene < 0 || static_cast<std::size_t>(scene) >= tree.models.size() ||
        static_cast<std::size_t>(scene) >= tree.sceneBase.size()) {
        return nullptr;
    }
    const formats::ThreeDoModel* m = tree.models[static_cast<std::size_t>(scene)].get();
    const std::int64_t index = static_cast<std::int64_t>(node) - tree.sceneBase[static_cast<std::size_t>(scene)];
    if (m == nullptr || index < 0 || static_cast<std::uint64_t>(index) >= m->nodes.size()) return nullptr;
    if (model != nullptr) *model = m;
    return &m->nodes[static_cast<std::size_t>(index)];
}

// A blend weight in 0..1 as a slerp step 0..255.
unsigned slerpStep(float weight) {
    // Truncates, then clamps: weight 0.5 gives 127, 1.2 gives 255, and a negative or NaN weight
    // gives 0.
    const float scaled = std::trunc(weight * 255.0f);
    if (!(scaled >= 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : static_cast<unsigned>(scaled);
}

std::array<float, 3> minus(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

std::array<float, 3> plus(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

}  // namespace

std::uint32_t SpeechMorph::rootTrackId(std::int32_t slot) const {
    const Perso& perso = characters.persos[static_cast<std::size_t>(slot)];
    const SceneNodeTree* tree = entryTree(characters, perso.entry);
    if (tree == nullptr) return kNoTrack;
    const formats::Node* node = modelNodeOf(*tree, perso.rootNode, nullptr);
    return node != nullptr ? node->trackId() : kNoTrack;
}

bool SpeechMorph::start(std::int32_t character, const std::string& name, std::uint32_t now) {
    // Stopping first restores the previous character's pose and face, so a refused start leaves no
    // line running.
    stop();
    // Slots come from scripts and the command line: a negative slot ("no player") is
    // refused like one above 99.
    if (!PersoSystem::validSlot(character)) return false;
    Perso& perso = characters.persos[static_cast<std::size_t>(character)];
    SceneNodeTree* tree = entryTree(characters, perso.entry);
    if (perso.rootNode < 0 || tree == nullptr || !tree->validNode(perso.rootNode) || perso.model == nullptr) {
        return false;
    }

    const std::uint32_t trackId = rootTrackId(character);
    // A name without a backslash is read from the MORPH folder, e.g. A01 becomes MORPH\A01.
    const std::string fileName = name.find('\\') != std::string::npos ? name : "MORPH\\" + name;
    this->character = character;
    startTime = now;
    currentFrame = 0;
    failed = false;

    // The root's track id lets the reader pick the matching track, and the chosen track becomes
    // the fallback for the next line. A parse error is added to errors; a file that cannot be read
    // adds nothing.
    if (auto bytes = files.read(fileName)) {
        auto parsed = formats::parseMorph3dm(std::move(bytes).value(), trackId, lastSelectedTrack);
        if (parsed) {
            morph = std::move(parsed).value();
            lastSelectedTrack = morph->selectedTrack;
        } else {
            errors.push_back("Speech: " + fileName + ": " + parsed.error().message);
        }
    }
    // A line without a morph still counts as started: it is marked failed, poses nothing, and
    // finished waits kFailedLineMs.
    if (!morph) {
        failed = true;
        return true;
    }

    // The pose is synced before the root's world rotation is read. The yaw is the facing angle
    // from that matrix, plus 90 degrees, minus the character's heading; it turns the selected
    // track's rotations and the root path.
    characters.syncPose(perso);
    const std::array<float, 9> m = characters.rootWorldRotation(character);
    yaw = static_cast<float>(std::atan2(static_cast<double>(-m[8]), static_cast<double>(-m[6])) * kDegreesPerRadian +
                             90.0 - static_cast<double>(perso.heading));
    const auto radians = static_cast<float>(static_cast<double>(yaw) * kRadiansPerDegree);
    yawMatrix = buildRotationMatrix(0.0f, radians, 0.0f);
    yawQuaternion = eulerToQuaternion(0.0f, radians, 0.0f);

    rootBasePosition = tree->nodes[static_cast<std::size_t>(perso.rootNode)].worldPosition;
    rootPath.clear();
    // Entry f holds the summed translation of frames 0..f; update uses each entry's difference
    // from entry 0.
    if (morph->hasSelectedTrack()) {
        std::array<float, 3> sum{};
        rootPath.reserve(morph->frameCount);
        for (std::size_t frame = 0; frame < morph->frameCount; ++frame) {
            sum = plus(sum, morph->translation(frame));
            rootPath.push_back(sum);
        }
    }

    // Blend lengths in whole frames: a quarter of the line (integer division), at most 30.
    bank.reset();
    bankPosition = 0.0f;
    blendIn = 0.0f;
    blendOut = 0.0f;
    // Blending needs an animation with a bank; a 100-frame line then blends over 25 frames, a
    // 200-frame line over 30.
    if (perso.animation != nullptr && perso.animation->bank != nullptr) {
        bank = std::make_shared<const formats::AnimBank>(*perso.animation->bank);
        bankPosition = perso.animation->frame;
        blendIn = static_cast<float>(std::min<std::size_t>(morph->frameCount / 4, 30));
        // Names containing this text end without a blend out.
        blendOut = name.find("02E19A") != std::string::npos ? 0.0f : blendIn;
    }

    installFace(character);
    update(now);
    return true;
}

void SpeechMorph::installFace(std::int32_t slot) {
    // The face is the character's first part node. Its vertices come from an override already on
    // the node, else from the model's slice for that node, used only if it lies inside the model's
    // vertex list.
    const Perso& perso = characters.persos[static_cast<std::size_t>(slot)];
    faceEntry = perso.entry;
    faceNode = perso.partNodes[0];
    SceneNodeTree* tree = entryTree(characters, faceEntry);
    if (tree == nullptr || !tree->validNode(faceNode)) return;
    SceneNode& node = tree->nodes[static_cast<std::size_t>(faceNode)];
    std::vector<formats::Vertex> vertices;
    if (node.morphVertices != nullptr) {
        vertices = *node.morphVertices;
    } else {
        const formats::ThreeDoModel* model = nullptr;
        const formats::Node* source = modelNodeOf(*tree, faceNode, &model);
        if (source != nullptr) {
            const std::uint64_t first = source->firstVertex;
            const std::uint64_t count = source->vertexCount;
            if (first <= model->vertices.size() && count <= model->vertices.size() - first) {
                vertices.assign(model->vertices.begin() + static_cast<std::ptrdiff_t>(first),
                                model->vertices.begin() + static_cast<std::ptrdiff_t>(first + count));
            }
        }
    }
    // The face is left alone unless its vertex count matches the morph's. baseVertices keeps the
    // unmorphed copy that update fades back to, and the node shares the installed copy as its
    // override.
    if (vertices.empty() || vertices.size() != morph->vertexCount) return;
    baseVertices = vertices;
    installedVertices = std::make_shared<std::vector<formats::Vertex>>(std::move(vertices));
    node.morphVertices = installedVertices;
}

void SpeechMorph::update(std::uint32_t now) {
    // An update after a failed start, or with an empty morph, does nothing.
    if (character < 0 || !morph || morph->frameCount == 0) return;
    const std::size_t frames = morph->frameCount;
    const double last = static_cast<double>(frames - 1);
    // 1000 ms elapsed gives frame 30. The frame index is truncated and held at the last frame, and
    // v, the blend position, is capped there too.
    const double t = static_cast<double>(now - startTime) * 30.0 / 1000.0;
    currentFrame = static_cast<std::uint64_t>(std::min(last, std::trunc(std::max(t, 0.0))));
    const auto v = static_cast<float>(std::min(last, t));
    const auto count = static_cast<float>(frames);

    // In and out exclude each other. Blending out begins once v passes count minus blendOut: with
    // 100 frames and blendOut 25, v 90 gives outWeight 0.6, and since v stops at 99 the weight
    // never passes 0.96.
    const bool blendingIn = bank != nullptr && v < blendIn;
    const bool blendingOut = bank != nullptr && !blendingIn && v > count - blendOut;
    const float outWeight = blendingOut ? (v - (count - blendOut)) / blendOut : 0.0f;

    // Only the selected root track is turned by the yaw; each speech track holds two keys,
    // identity then the rotation.
    auto posed = [&](std::size_t track) {
        std::array<float, 4> q = morph->quaternion(currentFrame, track);
        if (morph->hasSelectedTrack() && track == static_cast<std::size_t>(morph->selectedTrack)) {
            q = multiplyQuaternion(q, yawQuaternion);
        }
        return q;
    };
    auto pose = std::make_shared<formats::AnimBank>();
    pose->frameCount = 1;
    auto addTrack = [&](std::uint32_t id, const std::array<float, 4>& q) {
        formats::AnimTrack track;
        track.id = id;
        track.rotationKeys = {kIdentityQuaternion, q};
        pose->tracks.push_back(std::move(track));
    };

    // Blending out walks the old bank's tracks, so only tracks the morph also has are posed,
    // slerping from the morph rotation toward the bank's key 1, else key 0, else identity.
    if (blendingOut) {
        const unsigned step = slerpStep(outWeight);
        for (const formats::AnimTrack& own : bank->tracks) {
            if (own.id == excludedTrack) continue;
            const auto found = std::find(morph->trackIds.begin(), morph->trackIds.end(), own.id);
            if (found == morph->trackIds.end()) continue;
            const std::array<float, 4> q = posed(static_cast<std::size_t>(found - morph->trackIds.begin()));
            const std::array<float, 4> target = own.rotationKeys.size() >= 2   ? own.rotationKeys[1]
                                                : own.rotationKeys.size() == 1 ? own.rotationKeys[0]
                                                                               : kIdentityQuaternion;
            addTrack(own.id, slerpQuaternion(q, target, step));
        }
    } else {
        // Blending in slerps from the old bank's key at the position where it stopped, clamped to
        // its keys, toward the morph rotation; tracks the bank lacks use the morph rotation as is.
        // The excluded track is skipped in both branches.
        const unsigned step = blendingIn ? slerpStep(v / blendIn) : 0;
        for (std::size_t track = 0; track < morph->trackIds.size(); ++track) {
            const std::uint32_t id = morph->trackIds[track];
            if (id == excludedTrack) continue;
            std::array<float, 4> q = posed(track);
            if (blendingIn) {
                if (const formats::AnimTrack* own = bank->findTrack(id)) {
                    std::array<float, 4> from = kIdentityQuaternion;
                    if (!own->rotationKeys.empty()) {
                        const float position = std::trunc(bankPosition);
                        const float lastKey = static_cast<float>(own->rotationKeys.size() - 1);
                        std::size_t key = 0;
                        if (position >= lastKey) {
                            key = own->rotationKeys.size() - 1;
                        } else if (position > 0.0f) {
                            key = static_cast<std::size_t>(position);
                        }
                        from = own->rotationKeys[key];
                    }
                    q = slerpQuaternion(from, q, step);
                }
            }
            addTrack(id, q);
        }
    }
    characters.setSpeechPose(character, std::move(pose));

    // The root moves by the yawed path offset since frame 0 from where it stood at start, and
    // while blending out slides back toward that start by outWeight.
    if (!rootPath.empty()) {
        std::array<float, 3> position =
            plus(minus(transform(rootPath[currentFrame], yawMatrix), transform(rootPath[0], yawMatrix)), rootBasePosition);
        if (blendingOut) {
            for (int i = 0; i < 3; ++i) {
                position[i] = position[i] * (1.0f - outWeight) + rootBasePosition[i] * outWeight;
            }
        }
        characters.setNodePosition(character, position);
    }

    // More than ten frames from the end the vertices copy the morph frame exactly; in the last ten
    // they fade to the base mesh with k = framesLeft / 10, so 5 frames left lands halfway. Normals
    // are renormalised, and a near-zero one becomes zero.
    if (installedVertices != nullptr) {
        const double framesLeft = static_cast<double>(frames) - t;
        const std::size_t n = std::min<std::size_t>(installedVertices->size(), morph->vertexCount);
        const auto k = static_cast<float>(std::max(framesLeft, 0.0) * 0.1);
        for (std::size_t i = 0; i < n; ++i) {
            const std::array<float, 6> target = morph->vertex(currentFrame, i);
            formats::Vertex& out = (*installedVertices)[i];
            if (framesLeft > 10.0) {
                out.position = {target[0], target[1], target[2]};
                out.normal = {target[3], target[4], target[5]};
                continue;
            }
            const formats::Vertex& base = baseVertices[i];
            std::array<float, 3> normal{};
            for (int c = 0; c < 3; ++c) {
                out.position[c] = base.position[c] + k * (target[c] - base.position[c]);
                normal[c] = base.normal[c] + k * (target[3 + c] - base.normal[c]);
            }
            const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            if (length > 0.0001f) {
                out.normal = {normal[0] / length, normal[1] / length, normal[2] / length};
            } else {
                out.normal = {0.0f, 0.0f, 0.0f};
            }
        }
    }
}

bool SpeechMorph::finished(std::uint32_t now) const {
    if (character < 0) return true;
    const std::uint32_t elapsed = now - startTime;
    if (failed || !morph) return elapsed > kFailedLineMs;
    // A 60-frame line lasts (60 × 1000 + 1000) / 30 = 2033 ms, one frame past its last.
    const auto length = static_cast<std::uint32_t>((static_cast<std::uint64_t>(morph->frameCount) * 1000 + 1000) / 30);
    return elapsed >= length;
}

void SpeechMorph::stop() {
    // Overrides are cleared only while a character is set, and the face only if its node still
    // exists in the tree.
    if (character >= 0) {
        characters.setSpeechPose(character, nullptr);
        if (faceNode >= 0 && faceEntry >= 0) {
            SceneNodeTree* tree = entryTree(characters, faceEntry);
            if (tree != nullptr && tree->validNode(faceNode)) tree->nodes[static_cast<std::size_t>(faceNode)].morphVertices.reset();
        }
    }
    character = -1;
    faceNode = -1;
    faceEntry = -1;
    morph.reset();
    installedVertices.reset();
    baseVertices.clear();
    bank.reset();
}

}  // namespace velmora::game
