/*
 * Decodes IAM/OBJECT records: single 1304-byte records at fixed field offsets, and whole catalogs
 * of such records placed every 2048 bytes.
 */
#include "formats/object_record.h"

#include "formats/iam_container.h"
#include "formats/iam_read.h"

namespace velmora::formats {

Result<ObjectRecord> parseObjectRecord(std::span<const std::uint8_t> record) {
    if (record.size() < kObjectRecordSize) return makeError("IAM\\OBJECT: record too short");
    ObjectRecord object;
    // Seven 16-bit values fill bytes 0 to 13.
    for (std::size_t k = 0; k < 7; ++k) object.header[k] = iam::i16At(record, 2 * k);
    // Short name: 10 bytes at 14. Name: 32 bytes at 24. Text: 1024 bytes at 280.
    object.shortName = iam::textAt(record, 14, 10);
    object.name = iam::textAt(record, 24, 32);
    object.rawName = iam::rawField(record, 24, 32);
    object.text = iam::textAt(record, 280, 1024);
    object.rawText = iam::rawField(record, 280, 1024);
    return object;
}

Result<std::vector<ObjectRecord>> parseObjectCatalog(std::span<const std::uint8_t> file) {
    // Only whole pages hold records; a trailing partial page is not read.
    const auto count = static_cast<std::uint32_t>(file.size() / kObjectRecordStride);
    std::vector<ObjectRecord> records;
    records.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto bytes = fixedStrideRecord(file, kObjectRecordStride, i, kObjectRecordSize);
        // The first record that fails aborts the whole catalog.
        if (!bytes) return bytes.error();
        auto object = parseObjectRecord(bytes.value());
        if (!object) return object.error();
        records.push_back(std::move(object).value());
    }
    return records;
}

}  // namespace velmora::formats
