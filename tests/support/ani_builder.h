/*
 * Lays out an ANI catalogue in memory for tests and reports where each record landed. The layout
 * is an 8-byte header (the magic text and a class count), a 24-byte record per class, 36-byte
 * animation records grouped by class, and then the banks. build computes every offset before
 * writing. Image's offset lists let tests patch single fields later.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"

namespace velmora::testkit {

// Builds an ANI catalogue: the "3.0V" header, the class table, then each class's
// animation records in list order, then the banks the records point to.
class AniBuilder {
public:
    struct Animation {
        std::uint32_t kind = 0;
        std::uint32_t id = 0;
        std::vector<std::uint8_t> bank;  // a whole bank (AnimBankBuilder); empty: bank offset 0
        std::array<float, 2> floatValues{};
        std::array<std::uint16_t, 2> shortValues{};
        std::string name;
    };
    struct Class {
        std::uint32_t id = 0;
        std::uint32_t value = 0;
        std::array<std::uint16_t, 3> params{};
        std::vector<Animation> animations;
    };
    struct Image {
        std::vector<std::uint8_t> bytes;
        // File offset of every animation record, class by class.
        std::vector<std::vector<std::uint32_t>> records;
        // File offset of each class record.
        std::vector<std::uint32_t> classRecords;
    };

    // A class record holds id, first-record offset and value (4 bytes each), three u16 params (6)
    // and 6 zero bytes, which is 24. An animation record holds kind, id and bank (12), two floats
    // (8), two u16s (4), next (4) and an 8-byte name, which is 36.
    static constexpr std::size_t kClassBytes = 24;
    static constexpr std::size_t kAnimationBytes = 36;
    // The offsets of the next-record field and the bank field within an animation record.
    static constexpr std::size_t kNextField = 24;
    static constexpr std::size_t kBankField = 8;

    // Classes are written in the order they are added.
    AniBuilder& cls(Class c) {
        classes_.push_back(std::move(c));
        return *this;
    }

    Image build() const {
        Image image;
        ByteWriter w;
        w.text("3.0V").u32(static_cast<std::uint32_t>(classes_.size()));
        // Where the first animation record starts. For example, with classes of 1 and 2
        // animations, the records sit at 56, 92 and 128, and the banks start at 164.
        std::size_t at = 8 + kClassBytes * classes_.size();
        std::size_t recordCount = 0;
        for (const Class& c : classes_) recordCount += c.animations.size();
        std::size_t bankAt = at + kAnimationBytes * recordCount;
        for (const Class& c : classes_) {
            image.classRecords.push_back(static_cast<std::uint32_t>(w.size()));
            // A class with no animations gets first offset 0.
            const std::uint32_t first = c.animations.empty() ? 0 : static_cast<std::uint32_t>(at);
            w.u32(c.id).u32(first).u32(c.value).u16(c.params[0]).u16(c.params[1]).u16(c.params[2]).zeros(6);
            std::vector<std::uint32_t> records;
            for (std::size_t i = 0; i < c.animations.size(); ++i) records.push_back(static_cast<std::uint32_t>(at + kAnimationBytes * i));
            at += kAnimationBytes * c.animations.size();
            image.records.push_back(std::move(records));
        }
        for (std::size_t ci = 0; ci < classes_.size(); ++ci) {
            const Class& c = classes_[ci];
            for (std::size_t i = 0; i < c.animations.size(); ++i) {
                const Animation& a = c.animations[i];
                // An empty bank gets offset 0; bankAt then advances by 0.
                const std::uint32_t bank = a.bank.empty() ? 0 : static_cast<std::uint32_t>(bankAt);
                bankAt += a.bank.size();
                // Chains each record to the next one in its own class; the last record in the
                // class gets 0.
                const std::uint32_t next = i + 1 < c.animations.size() ? image.records[ci][i + 1] : 0;
                w.u32(a.kind).u32(a.id).u32(bank).f32(a.floatValues[0]).f32(a.floatValues[1]);
                w.u16(a.shortValues[0]).u16(a.shortValues[1]).u32(next).fixed(a.name, 8);
            }
        }
        // Banks are appended in the same order bankAt advanced, so each stored offset matches its
        // bank's position.
        for (const Class& c : classes_) {
            for (const Animation& a : c.animations) w.bytes(a.bank);
        }
        image.bytes = w.take();
        return image;
    }

private:
    std::vector<Class> classes_;
};

}  // namespace velmora::testkit
