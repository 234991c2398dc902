#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velmora::game {

// The last eleven action codes of the shooting screen and the screen's log text made of
// them. The log knows no words: the caller's naming function gives each code its text.
class CombatActionLog {
public:
    static constexpr std::size_t kEntryCount = 11;
    static constexpr std::uint8_t kCodeWithCallback = 3;
    static constexpr std::uint8_t kLastNamedCode = 4;
    static constexpr const char* kColour = "{I255255255}";  // white

    // Takes a pending code (0: none) into the log and clears it; code 3 first calls
    // onCode3. Any other non-zero byte is stored as it stands.
    void consume(std::uint8_t& pending, const std::function<void()>& onCode3);
    // The colour markup, then one line per entry, oldest first: the name of codes 0 to 4,
    // nothing for the others.
    std::string text(const std::function<std::string(int)>& name) const;
    // Empties every entry; the write position stays where it was.
    void clear() { entries_.fill(0); }
    // consume, then text.
    std::string build(std::uint8_t& pending, const std::function<void()>& onCode3,
                      const std::function<std::string(int)>& name);

    // The ring of codes (0: no action) and the index written next, which is the oldest.
    const std::array<std::uint8_t, kEntryCount>& entries() const { return entries_; }
    std::size_t next() const { return next_; }

private:
    std::array<std::uint8_t, kEntryCount> entries_{};
    std::size_t next_ = 0;
};

}  // namespace velmora::game
