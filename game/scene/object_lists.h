#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "formats/scenario_state.h"

namespace velmora::game {

// The player's objects, kept as packed lists of object ids: lists 0 to 2 live in the
// scenario state so that they are saved with the game; list 3 is the shop stock of the
// active area. New objects go to the front; removing one closes the gap.
//
// List numbers outside 0 to 3 and places outside a list are refused everywhere: reads
// give -1 (or "not found"), changes do nothing.
class ObjectLists {
public:
    static constexpr int kListCount = 4;
    static constexpr int kStockList = 3;
    static constexpr std::size_t kStockSize = 16;

    // The seven values of an object's IAM/OBJECT header, in file order.
    struct Header {
        std::array<std::int16_t, 7> values{};

        std::int16_t type() const { return values[1]; }
        std::int16_t flags() const { return values[2]; }
    };

    // The header of an object id, null when the catalogue has none.
    std::function<const Header*(std::int32_t id)> headerOf;
    // Told of an object that an insertion turns away or pushes out.
    std::function<void(const Header&)> absorb;
    formats::ScenarioState* state = nullptr;
    std::array<std::int16_t, kListCount> capacity{};
    std::array<std::int16_t, kListCount> count{};
    std::array<std::int16_t, kStockSize> stock{};

    explicit ObjectLists(formats::ScenarioState* state = nullptr);

    static bool validList(int list) { return list >= 0 && list < kListCount; }

    // Sets how many entries a list may hold and counts its leading entries again.
    void recount(int list, int capacity);
    std::int16_t slot(int list, std::size_t place) const;
    void setStock(const std::array<std::int16_t, kStockSize>& ids);
    int find(int list, int id) const;
    bool insert(int list, int id);
    bool remove(int list, int id);
    void removeAt(int list, int place);
    // id -1 takes out every entry whose header carries flag value 2; any other id takes out
    // every occurrence of that id.
    void removeTagged(int list, int id);
    // Whether an object of this header may join the list by its type; may push out the
    // entries it replaces. Turned-away and pushed-out objects go to `absorb`.
    bool acceptsInsertion(int list, const Header& header);

private:
    void setSlot(int list, std::size_t place, std::int16_t id);
    int typeOf(std::int16_t id) const;
    int findType(int list, int type) const;
    void reject(const Header& header);
};

}  // namespace velmora::game
