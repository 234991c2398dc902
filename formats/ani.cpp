/*
 * Parses an ANI file: after the "3.0V" magic and a class count come fixed 24-byte class records,
 * each heading a linked list of 36-byte animation records chained by file offsets, and an
 * animation may point at an animation bank elsewhere in the same data. One byte budget covers the
 * whole parse and is passed by reference into the bank parser, so every animation and bank draws
 * from it. The find methods are linear scans returning pointers into the parsed vectors.
 */
#include "formats/ani.h"

#include <string>
#include <unordered_set>
#include <utility>

#include "formats/le_bytes.h"

namespace velmora::formats {

namespace {

constexpr std::uint64_t kClassBytes = 24;
constexpr std::uint64_t kAnimationBytes = 36;

}  // namespace

const AniAnimation* AniClass::findById(std::uint32_t wanted) const {
    // Id 0 never matches, so a zero id finds nothing even if a record carries it.
    if (wanted == 0) return nullptr;
    for (const AniAnimation& animation : animations) {
        if (animation.id == wanted) return &animation;
    }
    return nullptr;
}

std::vector<const AniAnimation*> AniClass::findByKind(std::uint32_t wanted) const {
    std::vector<const AniAnimation*> found;
    for (const AniAnimation& animation : animations) {
        if (animation.kind == wanted) found.push_back(&animation);
    }
    return found;
}

const AniClass* AniFile::findClass(std::uint32_t wanted) const {
    for (const AniClass& cls : classes) {
        if (cls.id == wanted) return &cls;
    }
    return nullptr;
}

Result<AniFile> parseAni(std::span<const std::uint8_t> data) {
    return detail::parseAniWithBudget(data, detail::kDecodeBudgetBytes);
}

Result<AniFile> detail::parseAniWithBudget(std::span<const std::uint8_t> data, std::uint64_t budget) {
    const std::uint8_t* bytes = data.data();
    // At least eight bytes are needed for the magic and the class count read next.
    if (data.size() <= 7 || bytes[0] != '3' || bytes[1] != '.' || bytes[2] != '0' || bytes[3] != 'V') {
        return Error{"ANI: missing \"3.0V\" magic"};
    }
    const std::uint32_t classCount = le::u32(bytes + 4);
    // Dividing avoids overflowing classCount * 24: a 56-byte file allows (56 - 8) / 24 = 2
    // classes.
    if ((data.size() - 8) / kClassBytes < classCount) return Error{"ANI: truncated class table"};

    // Classes may share animation records, each taking its own copy; the budget keeps a
    // small file from multiplying into an unbounded amount of memory that way.
    AniFile file;
    file.classes.reserve(classCount);
    for (std::uint32_t c = 0; c < classCount; ++c) {
        const std::uint8_t* record = bytes + 8 + kClassBytes * c;
        AniClass cls;
        cls.id = le::u32(record);
        std::uint32_t next = le::u32(record + 4);
        cls.value = le::u32(record + 8);
        cls.params = {le::u16(record + 12), le::u16(record + 14), le::u16(record + 16)};

        const std::string prefix = "ANI: class " + std::to_string(cls.id) + ": ";
        std::unordered_set<std::uint32_t> visited;
        while (next != 0) {
            if (!le::fits(data.size(), next, kAnimationBytes)) {
                return Error{prefix + "animation outside the file"};
            }
            // An offset already seen in this class's list means a cycle, such as a record whose
            // next offset points to itself.
            if (!visited.insert(next).second) return Error{prefix + "animation list loops"};
            if (sizeof(AniAnimation) > budget) return Error{prefix + "animations exceed the decoding limit"};
            budget -= sizeof(AniAnimation);

            const std::uint8_t* p = bytes + next;
            AniAnimation animation;
            animation.kind = le::u32(p);
            animation.id = le::u32(p + 4);
            const std::uint32_t bankOffset = le::u32(p + 8);
            animation.floatValues = {le::f32(p + 12), le::f32(p + 16)};
            animation.shortValues = {le::u16(p + 20), le::u16(p + 22)};
            next = le::u32(p + 24);
            animation.name = le::text(p + 28, 8);
            if (bankOffset != 0) {
                // The bank offset counts from the start of the whole data, and the same budget
                // keeps shrinking by the bank's decoded size.
                auto bank = detail::parseAnimBankWithBudget(data, bankOffset, {}, budget);
                if (!bank) {
                    return Error{prefix + "animation " + std::to_string(animation.id) + ": " +
                                 bank.error().message};
                }
                animation.bank = std::move(bank).value();
                animation.hasBank = true;
            }
            cls.animations.push_back(std::move(animation));
        }
        file.classes.push_back(std::move(cls));
    }
    return file;
}

}  // namespace velmora::formats
