#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

struct IamEntry {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// An IAM container file (IAM/AREA, IAM/SCENE, IAM/DIALOG): a page directory of (offset,
// size) entries followed by the records. The container owns the file's bytes and hands out
// records as views into them.
struct IamContainer {
    std::vector<std::uint8_t> bytes;
    std::vector<IamEntry> entries;  // the directory without its trailing empty entries

    static Result<IamContainer> parse(std::vector<std::uint8_t> file);

    // A view of record i, valid while `bytes` lives.
    Result<std::span<const std::uint8_t>> record(std::size_t index) const;
};

// The size bytes at stride x index, for files of fixed-size records (IAM/OBJECT).
Result<std::span<const std::uint8_t>> fixedStrideRecord(std::span<const std::uint8_t> data, std::uint32_t stride,
                                                         std::uint32_t index, std::uint32_t size);

}  // namespace velmora::formats
