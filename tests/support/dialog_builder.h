/*
 * Assembles a dialog record as bytes for tests. Callers queue DialogEntrySpec values with entry()
 * and camera rows with camera(). build() then lays out an 8-byte header, one zeroed 64-byte slot
 * per entry, the camera rows, and each entry's texts and scripts. The slots are filled last by
 * patching in offsets: build() records w.size() just before writing each piece of data, and
 * offsets count from the record's first byte.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"

// Builder of synthetic IAM/DIALOG records: entries with their texts (as raw Windows-1252
// bytes), condition and action scripts, next entries, voices and cameras.
namespace velmora::testkit {

struct DialogEntrySpec {
    std::int16_t id = 0;
    std::string line;
    std::array<std::string, 4> answers;  // empty: no answer
    std::string prompt;
    std::array<std::vector<std::uint8_t>, 4> conditions;  // tag bytecode; empty: none
    std::array<std::vector<std::uint8_t>, 4> actions;     // tag bytecode; empty: none
    std::array<std::int16_t, 4> next{-1, -1, -1, -1};
    std::string voice;  // at most 10 bytes
    std::int16_t choiceCamera = -1;
    std::int16_t choiceCameraArg = -1;
    std::int16_t lineCamera = -1;
    std::int16_t lineCameraArg = -1;
};

class DialogRecordBuilder {
public:
    explicit DialogRecordBuilder(std::int16_t persoId = 0) : persoId_(persoId) {}

    DialogRecordBuilder& entry(DialogEntrySpec spec) {
        entries_.push_back(std::move(spec));
        return *this;
    }
    // A 44-byte camera row (see cameraRow in iam_builder.h).
    DialogRecordBuilder& camera(std::vector<std::uint8_t> row) {
        // Shorter rows are padded with zeros and longer ones are cut, so every row is exactly 44
        // bytes.
        row.resize(44, 0);
        cameras_.push_back(std::move(row));
        return *this;
    }

    // Header, entries, cameras, then each entry's six texts and its scripts.
    std::vector<std::uint8_t> build() const {
        constexpr std::size_t kEntry = 64;
        ByteWriter w;
        w.i16(persoId_).i16(static_cast<std::int16_t>(entries_.size()));
        w.i16(static_cast<std::int16_t>(cameras_.size())).i16(static_cast<std::int16_t>(cameras_.size()));
        const std::size_t entriesAt = w.size();
        // Example: two entries and one camera put the slots at 8 and 72, the camera at 136, and
        // the first entry's texts at 180.
        w.zeros(kEntry * entries_.size());
        for (const auto& row : cameras_) w.bytes(row);

        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const DialogEntrySpec& e = entries_[i];
            const std::size_t at = entriesAt + kEntry * i;
            // Offset 32 of a slot holds where its six NUL-terminated texts begin: the line, four
            // answers, then the prompt. An empty text is just its NUL.
            w.patchU32(at + 32, static_cast<std::uint32_t>(w.size()));
            for (const std::string* text : {&e.line, &e.answers[0], &e.answers[1], &e.answers[2], &e.answers[3],
                                            &e.prompt}) {
                w.text(*text).u8(0);
            }
            for (std::size_t k = 0; k < 4; ++k) {
                if (!e.conditions[k].empty()) {
                    // Condition offsets sit at slot bytes 0 to 15 and action offsets at 16 to 31.
                    // An empty script leaves its offset at the zero the slot was filled with.
                    w.patchU32(at + 4 * k, static_cast<std::uint32_t>(w.size()));
                    w.bytes(e.conditions[k]);
                }
                if (!e.actions[k].empty()) {
                    w.patchU32(at + 16 + 4 * k, static_cast<std::uint32_t>(w.size()));
                    w.bytes(e.actions[k]);
                }
                // A next value of -1 is stored as 0xFFFF.
                w.patchU16(at + 36 + 2 * k, static_cast<std::uint16_t>(e.next[k]));
            }
            w.patchU16(at + 44, static_cast<std::uint16_t>(e.id));
            w.patchFixed(at + 46, e.voice, 10);
            w.patchU16(at + 56, static_cast<std::uint16_t>(e.choiceCamera));
            w.patchU16(at + 58, static_cast<std::uint16_t>(e.choiceCameraArg));
            w.patchU16(at + 60, static_cast<std::uint16_t>(e.lineCamera));
            w.patchU16(at + 62, static_cast<std::uint16_t>(e.lineCameraArg));
        }
        return w.take();
    }

private:
    std::int16_t persoId_;
    std::vector<DialogEntrySpec> entries_;
    std::vector<std::vector<std::uint8_t>> cameras_;
};

}  // namespace velmora::testkit
