#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// One object of IAM/OBJECT.
struct ObjectRecord {
    std::array<std::int16_t, 7> header{};
    std::string shortName;  // UTF-8; also the stem of the object's voice file
    std::string name;       // UTF-8
    std::string rawName;    // as stored, before the first NUL
    std::string text;       // UTF-8
    std::string rawText;    // as stored, before the first NUL

    // Roles of the header values, by index.
    static constexpr std::size_t kId = 0;
    static constexpr std::size_t kType = 1;
    static constexpr std::size_t kFlags = 2;
    static constexpr std::size_t kKind = 3;  // 16 marks a cutscene message
    static constexpr std::size_t kFirstValue = 4;
    static constexpr std::size_t kPrice = 5;
    static constexpr std::size_t kSecondValue = 6;
};

inline constexpr std::uint32_t kObjectRecordSize = 1304;
inline constexpr std::uint32_t kObjectRecordStride = 2048;

Result<ObjectRecord> parseObjectRecord(std::span<const std::uint8_t> record);
Result<std::vector<ObjectRecord>> parseObjectCatalog(std::span<const std::uint8_t> file);

}  // namespace velmora::formats
