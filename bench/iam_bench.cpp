/*
 * Times the saved-games and container parsers on large generated inputs. fullSaveFile fills every
 * slot through writeSaveSlot, and the read benchmark then loads the file from disk and decodes
 * slot by slot. bigContainer appends one scene record many times behind a directory of offset and
 * size pairs. One benchmark parses that whole container and another parses each record as a scene.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/area_scene.h"
#include "formats/iam_container.h"
#include "formats/save_games.h"
#include "formats/scenario_state.h"
#include "tests/support/byte_writer.h"
#include "tests/support/iam_builder.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// A saved-games file with every one of its 256 slots in use.
std::vector<std::uint8_t> fullSaveFile() {
    // .value() takes success for granted. The all-1 header given here is passed again with every
    // slot write.
    auto file = formats::makeNewSaveFile(std::vector<std::uint8_t>(formats::kSaveHeaderSize, 1)).value();
    // All slots share this one scenario block and thumbnail; only their names differ.
    const auto state = testkit::scenarioBlock({500, 64, 400, 300, 200, 1000}, 3);
    const std::vector<std::uint8_t> thumbnail(formats::kSaveThumbnailSize, 0x42);
    for (int slot = 0; slot < 256; ++slot) {
        formats::SaveSlotImage image;
        const std::string name = "Save " + std::to_string(slot);
        // The longest name, "Save 255", is 8 characters.
        std::copy(name.begin(), name.end(), image.name.begin());
        image.state = state;
        image.thumbnail = thumbnail;
        formats::writeSaveSlot(file, slot, std::vector<std::uint8_t>(formats::kSaveHeaderSize, 1), image);
    }
    return file;
}

// Loading the start menu's list: the whole file from disk, then every slot and its state.
void BM_ReadFullSaveFile(benchmark::State& state) {
    testkit::TempDir dir;
    const auto path = dir.write("IAM/GAMES", fullSaveFile());
    for (auto _ : state) {
        auto file = formats::readSaveFile(path);
        // Each slot's record is cut out with saveSlotOffset and kSaveSlotRecordSize, then parsed,
        // and its state is turned into a ScenarioState. The timing therefore covers the disk read
        // plus the decoding of every slot.
        for (std::size_t slot = 0; slot < formats::kSaveSlotCount; ++slot) {
            auto parsed = formats::parseSaveSlot(
                std::span(file.value()).subspan(formats::saveSlotOffset(slot), formats::kSaveSlotRecordSize));
            benchmark::DoNotOptimize(formats::ScenarioState::fromBuffer(parsed.value().state));
        }
    }
    // Throughput counts the whole file, kSaveFileSize bytes, once per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * formats::kSaveFileSize);
}
BENCHMARK(BM_ReadFullSaveFile)->Unit(benchmark::kMillisecond);

// A container whose 64-page directory addresses 16384 scene records.
std::vector<std::uint8_t> bigContainer() {
    auto b = testkit::SceneRecordBuilder::scene();
    const std::uint32_t text = b.text("Bonjour");
    // Four rows go into table 0; row i carries -1, i and 256 * i.
    for (int i = 0; i < 4; ++i) b.row(0, testkit::ByteWriter().i16(-1).i16(static_cast<std::int16_t>(i)).i32(256 * i).take());
    b.row(2, {});
    b.row(4, testkit::persoRow(9, "Kael", "KAEL", text, 0));
    b.row(5, testkit::ByteWriter().i32(256).take());
    b.row(6, testkit::cameraRow({1, 2, 3, 4, 5, 6}, 1, 0, 0, 0));
    const auto record = b.build();

    // The directory has 16384 entries of 8 bytes, 131072 bytes in all, which exactly fills the 64
    // * 2048 zeroed bytes written next.
    constexpr std::size_t kRecords = 64 * 256;
    testkit::ByteWriter w;
    w.zeros(64 * 2048);
    for (std::size_t i = 0; i < kRecords; ++i) {
        // Entry i holds the record's offset, taken as the current size of the output, and the
        // record's length. The first record therefore starts at 131072 and record k at 131072 + k
        // * record.size().
        w.patchU32(8 * i, static_cast<std::uint32_t>(w.size())).patchU32(8 * i + 4, static_cast<std::uint32_t>(record.size()));
        w.bytes(record);
    }
    return w.take();
}

void BM_IamContainerParse(benchmark::State& state) {
    const auto file = bigContainer();
    for (auto _ : state) {
        auto copy = file;  // the container takes the bytes over
        benchmark::DoNotOptimize(formats::IamContainer::parse(std::move(copy)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_IamContainerParse)->Unit(benchmark::kMillisecond);

void BM_IamContainerReadEveryScene(benchmark::State& state) {
    const auto container = formats::IamContainer::parse(bigContainer()).value();
    for (auto _ : state) {
        for (std::size_t i = 0; i < container.entries.size(); ++i) {
            // .value() takes for granted that every record can be read. Each parse works on the
            // same record bytes.
            benchmark::DoNotOptimize(formats::parseScene(container.record(i).value()));
        }
    }
    // Items here are parsed scenes: 16384 per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * container.entries.size()));
}
BENCHMARK(BM_IamContainerReadEveryScene)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
