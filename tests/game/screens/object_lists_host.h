/*
 * Stands in for the game's object lists behind the screen manager's host interface, keeping four
 * integer lists, prices, money and a capacity in plain members that the tests set and read.
 * setObjectListContext picks the list that later index-based calls refer to, so it must be called
 * before counting, reading or moving. An index outside the selected list yields object -1 and a
 * status-3 or status-0 reply. Moves and purchases insert at the front of their target list, and
 * messages, UI sounds, zone-4 records and picture loads are recorded for the tests.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <vector>

#include "game/screens/i2d_screens.h"

namespace velmora::testkit {

inline constexpr int kKey = 10;
inline constexpr int kLamp = 11;
inline constexpr int kRope = 12;

// The game's object lists as the shop and the multiplan reach them: list 0 the inventory,
// 1 the store, 3 the stock of the shop's area; a price per object, the player's money and
// bounded inventory and store. Objects in `fixed` can be neither sold nor destroyed, those
// in `unstorable` not stored.
class ObjectListsHost : public game::I2dScreens::Host {
public:
    std::array<std::vector<int>, 4> lists;
    // The replies read prices with operator[], which adds an unknown object at price 0.
    std::map<int, int> prices{{kKey, 30}, {kLamp, 80}, {kRope, 20}};
    std::vector<int> fixed;
    std::vector<int> unstorable;
    int money = 0;
    // A single bound shared by inventory and store: a move or purchase is refused once the target
    // already holds this many.
    std::size_t capacity = 8;
    // Stays -1 until setObjectListContext; any value outside 0 to 3 makes selected() null.
    int context = -1;
    std::vector<int> messages;
    std::vector<int> uiSounds;
    std::vector<int> zones;  // the records of zone 4 events
    int pictureShown = -1;

    static bool contains(const std::vector<int>& list, int object) {
        return std::find(list.begin(), list.end(), object) != list.end();
    }
    std::vector<int>* selected() { return context >= 0 && context < 4 ? &lists[static_cast<std::size_t>(context)] : nullptr; }
    int objectAt(int index) {
        const std::vector<int>* list = selected();
        if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->size()) return -1;
        return (*list)[static_cast<std::size_t>(index)];
    }
    // Moves an object of the selected list to the front of another.
    void move(int object, int to) {
        std::vector<int>& from = *selected();
        from.erase(std::find(from.begin(), from.end(), object));
        std::vector<int>& target = lists[static_cast<std::size_t>(to)];
        target.insert(target.begin(), object);
    }

    void setObjectListContext(int list) override { context = list; }
    // A missing list reports count 0 with status 3, not an empty list with status 1.
    Reply objectListCount() override {
        const std::vector<int>* list = selected();
        return list != nullptr ? Reply{static_cast<std::int32_t>(list->size()), 1} : Reply{0, 3};
    }
    // The status is 1 even for an index out of range, whose value is then -1.
    Reply loadActiveObjectRecord(int index) override { return {objectAt(index), 1}; }
    Reply objectField(int index) override {
        const int object = objectAt(index);
        return object < 0 ? Reply{0, 3} : Reply{prices[object], 1};
    }
    Reply moveObjectBetweenLists(int index, int op) override {
        const int object = objectAt(index);
        if (object < 0) return {0, 3};
        // Ops 6 to 8 change the lists: 6 erases, 7 stores, 8 withdraws. Ops 9 and 10 only answer
        // whether 7 or 6 would be refused. Status 1 means the op goes through, 2 that it is
        // refused, and 3 that the op or object is unknown.
        switch (op) {
        case 6:
            if (contains(fixed, object)) return {0, 2};
            selected()->erase(std::find(selected()->begin(), selected()->end(), object));
            return {0, 1};
        case 7:
            // With capacity 2 and one object in the store, a storable object moves; with two it is
            // refused.
            if (contains(unstorable, object) || lists[1].size() >= capacity) return {0, 2};
            move(object, 1);
            return {0, 1};
        case 8:
            if (lists[0].size() >= capacity) return {0, 2};
            move(object, 0);
            return {0, 1};
        case 9: return {0, contains(unstorable, object) ? 2 : 1};
        case 10: return {0, contains(fixed, object) ? 2 : 1};
        default: return {0, 3};
        }
    }
    Reply isObjectInList(int index) override {
        const int object = objectAt(index);
        if (object < 0) return {0, 3};
        // Status 2 means the object is already in the inventory or store, 1 that it is in neither.
        return {0, contains(lists[0], object) || contains(lists[1], object) ? 2 : 1};
    }
    Reply buyObject(int index) override {
        const int object = objectAt(index);
        if (object < 0) return {0, 0};
        // For example, money 50 cannot buy the lamp at 80; with 100 the money drops to 20 and the
        // lamp becomes inventory index 0.
        if (lists[0].size() >= capacity || money < prices[object]) return {0, 2};
        money -= prices[object];
        lists[0].insert(lists[0].begin(), object);
        return {0, 1};
    }
    Reply sellObject(int index) override {
        const int object = objectAt(index);
        if (object < 0) return {0, 0};
        // Half the price, rounded down, is credited, and the total is capped at 65535: selling the
        // lamp adds 40. The object is then taken from the inventory, whichever list is selected.
        money = std::min(money + prices[object] / 2, 65535);
        lists[0].erase(std::find(lists[0].begin(), lists[0].end(), object));
        return {0, 1};
    }
    // Stat 4 is the money; every other stat reads 0.
    int characterStat(int stat) override { return stat == 4 ? money : 0; }
    void addZoneToScene(int zone, int record) override {
        if (zone == 4) zones.push_back(record);
    }
    // Only the lamp reports type code 5.
    int objectTypeCode(int index) override { return objectAt(index) == kLamp ? 5 : 1; }
    void loadScenarObjectImage(int index) override { pictureShown = objectAt(index); }
    void freeScenarObjectImage() override { pictureShown = -1; }
    void message(int line) override { messages.push_back(line); }
    void playUiSound(int sound) override { uiSounds.push_back(sound); }
};

}  // namespace velmora::testkit
