#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velmora::game {

// Reproduces the time the game spent reading a large file in pieces: a queued file's
// callback runs only after as many engine steps as its size needs at a fixed number of
// bytes per step. Nothing is read here; the callback does the real work.
class AsyncFiles {
public:
    std::function<std::uint32_t(const std::string&)> sizeOf;
    std::uint32_t mode = 0;
    std::int32_t bytesPerStep = 0x20000;
    bool open = false;
    std::int32_t fileType = -1;
    std::int32_t queued = 0;
    std::int32_t started = 0;
    std::int32_t bytesLeft = 0;
    std::int32_t fileSize = 0;
    std::function<void()> onDone;
    std::function<void()> onCancel;

    void setChunkSize(std::uint32_t newMode);
    bool queueFile(const std::string& name, std::function<void()> done, std::function<void()> cancel);
    void loadDuringFrame();
    bool complete();
    void reset();
    void closeFile();

    // 1 for ".3DT", 2 for ".ADP", 0 otherwise (extension after the last path separator).
    static std::int32_t fileTypeOf(std::string_view name);
};

}  // namespace velmora::game
