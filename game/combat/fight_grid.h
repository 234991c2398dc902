#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/characters/collision_world.h"

namespace velmora::game {

// The contact test of a duel: one cell per fighter naming its root node, the striking
// limbs of its current move (objects) and the body parts that can be struck (boxes).
// After a fighter's step its limb spheres are tested against the other fighter's boxes.
//
// Every cell index comes from a character record and is checked: an index other than 0
// or 1, or a partner that names no cell, makes the operation do nothing.
struct FightGrid {
    static constexpr std::size_t kEntryCount = 25;
    static constexpr std::uint16_t kNoPartner = 0xFFFF;
    // Touching pairs counted and recorded per step; later ones are dropped.
    static constexpr std::uint16_t kMaxContacts = 16;
    static constexpr double kNoModelDistance2 = 1e30;

    struct Cell {
        std::uint8_t used = 0;
        ObjectRef owner;  // the fighter's root node
        std::uint16_t partner = kNoPartner;
        std::uint16_t touched = 0;  // 1 once collided this step
        // Run before the owner's node transforms are brought up to date.
        std::function<void()> nodeUpdate;
        std::array<ObjectRef, kEntryCount> objects{};  // striking limbs
        std::array<ObjectRef, kEntryCount> boxes{};    // body parts
    };

    struct Contact {
        std::int32_t cell = -1;
        ObjectRef object;
        ObjectRef box;
    };

    std::uint16_t contactCount = 0;
    // This step's touching pairs. Emptied by resetFlags so that a long fight cannot grow
    // it: nothing reads older steps' pairs.
    std::vector<Contact> contacts;
    std::array<Cell, 2> cells{};

    // An entry names nothing when its tree is null or its node index negative.
    static bool freeEntry(const ObjectRef& ref) { return ref.tree == nullptr || ref.node < 0; }

    // Cell 0, else cell 1, else -1 with nothing changed.
    std::int32_t allocate(const ObjectRef& owner);
    // Into the first free entry; with the first 24 in use the 25th is overwritten.
    void addObject(int cell, const ObjectRef& ref);
    void addBox(int cell, const ObjectRef& ref);
    void clearEntries();
    // Once per step before the characters.
    void resetFlags();
    // Brings the partner's pose up to date unless it was collided this step.
    void applyChildren(int cell);
    // Tests the cell's limb spheres against its partner's body boxes.
    void collide(int cell);

    // The 3DO node the reference's scene node was made from; null when there is none.
    static const formats::Node* modelNodeOf(const ObjectRef& ref);
    static bool sphereInBox(const std::array<float, 3>& centre, float radius, const ObjectRef& box);
    // Squared distance from a world point to the node's bounding box; kNoModelDistance2
    // when the node has no model node.
    static double boxDistance2(const std::array<float, 3>& point, const ObjectRef& box);

private:
    Cell* usedCell(int cell);
    Cell* partnerOf(const Cell& cell);
    static void addEntry(std::array<ObjectRef, kEntryCount>& entries, const ObjectRef& ref);
    static void bringPoseUpToDate(Cell& cell);
};

}  // namespace velmora::game
