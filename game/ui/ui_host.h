#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace velmora::game::ui {

// The engine's way to the game's object lists and input. Every operation has a body, so a
// screen runs with a host that provides nothing: the defaults do nothing or answer the
// neutral reply, and count the call under the operation's name.
class Host {
public:
    // Code 1 and 2: the two outcomes of a test or command (each operation says which is
    // which); 3: the object list is unavailable; 0: a plain value.
    struct Reply {
        std::int32_t value = 0;
        std::int32_t code = 0;
    };

    // Calls that reached a default, by operation name; only diagnostics read them. Looked
    // up without building a string, so a repeated call does not allocate.
    std::map<std::string, std::uint64_t, std::less<>> callCounts;

    Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    virtual ~Host() = default;

    // Selects which of the game's object lists (0 to 3) the following calls address.
    virtual void setObjectListContext(int list);
    // Number of objects in the selected list; code 3 when no list is selected.
    virtual Reply objectListCount();
    // Makes the object at this position of the selected list the game's active object.
    virtual Reply loadActiveObjectRecord(int index);
    // Price or count field of an object, code 1; code 3 outside the list.
    virtual Reply objectField(int index);
    // List command or test: 6 to 8 move the object (1 done, 2 refused); 9 answers 2 for
    // type word 1; 10 answers 1 when flag bit 0x2 is set. The engine sends only 9 and 10.
    virtual Reply moveObjectBetweenLists(int index, int op);
    // Code 2 when the object of list 3 is also held in list 0 or 1; 3 when list 3 is not selected.
    virtual Reply isObjectInList(int index);
    virtual int countVisibleObjects();
    virtual void loadScenarObjectImage(int index);
    virtual void freeScenarObjectImage();
    virtual void loadCinematicScenes();
    virtual void releaseCinematicScenes();
    // Input bits in the mask fire only on a press edge.
    virtual void setInputButtonMask(std::uint32_t mask);
    virtual std::uint32_t inputButtonMask();

protected:
    void note(const char* name);
};

}  // namespace velmora::game::ui
