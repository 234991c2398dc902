#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "core/file_replace.h"
#include "formats/save_games.h"
#include "fuzz/fuzz_temp_dir.h"
#include "game/screens/engine_settings.h"

// The saved-games file as the session repairs it, on disk in a private folder: a damaged
// file (short, whole or longer, reached directly or through a relative link in another
// folder) is read, kept aside once whatever the tries, rebuilt or cut, and replaced, or a
// write that fails part way leaves it exactly as it was. The same bytes as engine.ini are
// read, and a settings save keeps what is no settings file aside before replacing it.
//
// Input: a flag byte (1 a link, 2 a write that fails, 4 the bytes padded to the whole
// layout plus the high nibble's count of bytes), two bytes of where the write fails (in
// 256-byte steps), then the file's bytes.

namespace {

using velmora::formats::kSaveFileSize;
using velmora::formats::kSaveHeaderSize;
using velmora::formats::kSaveSlotCount;
using velmora::formats::kSaveSlotRecordSize;
namespace fs = std::filesystem;

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void writeAll(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
}

std::size_t failAfter = 0;
ssize_t failingWrite(int fd, const void* data, std::size_t size) {
    if (failAfter == 0) {
        errno = ENOSPC;
        return -1;
    }
    const std::size_t n = std::min(size, failAfter);
    failAfter -= n;
    return ::write(fd, data, n);
}

bool noFolderSync(int) { return true; }

void saveFile(std::uint8_t flags, std::size_t faultAt, std::span<const std::uint8_t> contents) {
    const fs::path root = velmora::fuzzing::FuzzTempDir::path();
    fs::create_directories(root / "IAM");
    fs::create_directories(root / "cloud" / "saves");
    std::vector<std::uint8_t> file(contents.begin(), contents.end());
    if ((flags & 4) != 0) file.resize(kSaveFileSize + (flags >> 4), 0);
    const fs::path games = root / "IAM" / "GAMES";
    fs::path real = games;
    if ((flags & 1) != 0) {
        // IAM/GAMES -> ../cloud/GAMES -> saves/GAMES: the second link read from its own folder.
        real = root / "cloud" / "saves" / "GAMES";
        fs::create_symlink("../cloud/GAMES", games);
        fs::create_symlink("saves/GAMES", root / "cloud" / "GAMES");
    }
    writeAll(real, file);

    int failure = -1;
    auto bytes = velmora::formats::readSaveFileBytes(games, &failure);
    if (!bytes || failure != 0 || bytes.value() != file) std::abort();
    std::vector<std::uint8_t> rebuilt = file;
    if (file.size() != kSaveFileSize) {
        auto kept = velmora::formats::keepDamagedSaveFile(games, file);
        // Beside the file the links lead to (named through them).
        std::error_code ec;
        if (!kept || !fs::equivalent(kept.value(), real.string() + ".damaged", ec) || readAll(kept.value()) != file) {
            std::abort();
        }
        auto again = velmora::formats::keepDamagedSaveFile(games, file);
        if (!again || again.value() != kept.value()) std::abort();  // once per damaged contents
        if (file.size() < kSaveFileSize) {
            const std::vector<std::uint8_t> header(kSaveHeaderSize, 0x48);
            auto salvaged = velmora::formats::salvageSaveFile(file, header);
            if (!salvaged || salvaged.value().size() != kSaveFileSize) std::abort();
            rebuilt = std::move(salvaged.value());
            // Every slot whose record the file holds whole keeps it; the others are empty.
            for (std::size_t slot = 0; slot < kSaveSlotCount; ++slot) {
                const std::size_t at = velmora::formats::saveSlotOffset(slot);
                const bool whole = file.size() >= at + kSaveSlotRecordSize;
                if (whole && std::memcmp(rebuilt.data() + at, file.data() + at, kSaveSlotRecordSize) != 0) std::abort();
                if (!whole && rebuilt[at] != 0) std::abort();
            }
        } else {
            rebuilt.resize(kSaveFileSize);
        }
    }

    const auto savedWrite = velmora::detail::fileReplaceWrite;
    const auto savedSync = velmora::formats::detail::saveFolderSync;
    velmora::formats::detail::saveFolderSync = noFolderSync;
    const bool fails = (flags & 2) != 0;
    if (fails) {
        failAfter = faultAt;
        velmora::detail::fileReplaceWrite = failingWrite;
    }
    auto written = velmora::formats::writeSaveFile(games, rebuilt);
    velmora::detail::fileReplaceWrite = savedWrite;
    velmora::formats::detail::saveFolderSync = savedSync;
    const bool cut = fails && faultAt < kSaveFileSize;
    if (static_cast<bool>(written) == cut) std::abort();
    if (readAll(real) != (cut ? file : rebuilt)) std::abort();
    if ((flags & 1) != 0 && !fs::is_symlink(games)) std::abort();
    for (const auto& entry : fs::directory_iterator(real.parent_path())) {
        if (entry.path().filename().string().find(".tmp") != std::string::npos) std::abort();
    }
}

void saveEngineIni(std::span<const std::uint8_t> contents) {
    using velmora::game::EngineSettings;
    const fs::path ini = velmora::fuzzing::FuzzTempDir::path() / "prefs" / "engine.ini";
    fs::create_directories(ini.parent_path());
    const std::span<const std::uint8_t> text = contents.first(std::min<std::size_t>(contents.size(), 65536));
    writeAll(ini, text);
    std::string warning;
    auto loaded = velmora::game::loadEngineSettings(ini, &warning);
    if (!loaded) std::abort();
    const std::string_view asText(reinterpret_cast<const char*>(text.data()), text.size());
    const bool recognised = velmora::game::engineSettingsRecognised(asText);
    if (warning.empty() != recognised) std::abort();
    EngineSettings next = loaded.value();
    next.msaa = next.msaa == 8 ? 2 : 8;
    if (!velmora::game::saveEngineSettings(ini, next, nullptr, nullptr, &warning)) std::abort();
    if (warning.empty() != recognised) std::abort();
    const fs::path aside = ini.string() + ".damaged";
    if (fs::exists(aside) == recognised) std::abort();
    if (!recognised && readAll(aside) != std::vector<std::uint8_t>(text.begin(), text.end())) std::abort();
    auto back = velmora::game::loadEngineSettings(ini);
    if (!back || back.value().msaa != next.msaa) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint8_t flags = data[0];
    const std::size_t faultAt = (std::size_t{data[1]} | std::size_t{data[2]} << 8) * 256;
    const std::span<const std::uint8_t> contents(data + 3, size - 3);
    velmora::fuzzing::FuzzTempDir::empty();
    saveFile(flags, faultAt, contents);
    saveEngineIni(contents);
    velmora::fuzzing::FuzzTempDir::empty();
    return 0;
}
