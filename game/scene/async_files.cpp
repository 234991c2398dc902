/*
 * Paces the loading of one queued file over several frames. `queueFile` records the size and the
 * done and cancel callbacks. `loadDuringFrame` takes `bytesPerStep` off the remaining bytes each
 * frame and calls the done callback when they run out. `complete` reports whether that has
 * happened and closes the file, and `closeFile` calls the cancel callback of a file that is still
 * open. In mode 0 the done callback runs inside `queueFile`.
 */
#include "game/scene/async_files.h"

#include <limits>
#include <utility>

#include "core/text_encoding.h"

namespace velmora::game {

// Mode 1 moves 0x20000 bytes per step and mode 2 moves 0x10000; any other mode keeps the current
// step size.
void AsyncFiles::setChunkSize(std::uint32_t newMode) {
    mode = newMode;
    if (newMode == 1) bytesPerStep = 0x20000;
    if (newMode == 2) bytesPerStep = 0x10000;
}

// Only the extension after the last slash or backslash counts, compared in lowercase: 3dt gives 1,
// adp gives 2, and anything else, or no dot, gives 0.
std::int32_t AsyncFiles::fileTypeOf(std::string_view name) {
    const std::size_t sep = name.find_last_of("/\\");
    const std::string_view base = sep == std::string_view::npos ? name : name.substr(sep + 1);
    const std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos) return 0;
    std::string ext = asciiLower(base.substr(dot + 1));
    if (ext == "3dt") return 1;
    if (ext == "adp") return 2;
    return 0;
}

bool AsyncFiles::queueFile(const std::string& name, std::function<void()> done, std::function<void()> cancel) {
    // A file that is still open is cancelled first, and its cancel callback runs before the new
    // file is sized.
    if (open) {
        closeFile();
        bytesLeft = 0;
        fileType = -1;
    }
    queued = 0;
    const std::uint32_t size = sizeOf ? sizeOf(name) : 0;
    // A size of 0, or no sizeOf, queues nothing: the callbacks are dropped and false is returned.
    if (size == 0) {
        bytesLeft = 0;
        fileType = -1;
        return false;
    }
    open = true;
    fileType = fileTypeOf(name);
    // The pacing counts in signed 32 bits; a size beyond that only means "many steps".
    constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    fileSize = static_cast<std::int32_t>(size > kMax ? kMax : size);
    queued = 1;
    onDone = std::move(done);
    onCancel = std::move(cancel);
    started = 0;
    bytesLeft = 0;
    if (mode == 0) {
        started = 1;
        // The callbacks are moved out and cleared before the call, so a callback that queues
        // another file keeps that file's new callbacks.
        auto callback = std::move(onDone);
        onDone = nullptr;
        onCancel = nullptr;
        if (callback) callback();
    }
    return true;
}

void AsyncFiles::loadDuringFrame() {
    // The first frame after queueing loads fileSize and subtracts a step at once, so 300000 bytes
    // at 0x20000 take three frames: 168928 remain, then 37856, then loading finishes.
    if (bytesLeft == 0) {
        if (started >= queued) return;
        ++started;
        bytesLeft = fileSize;
    }
    if (!open) return;
    // Both operands are non-negative, so the difference cannot overflow.
    const std::int32_t remaining = bytesLeft - bytesPerStep;
    if (remaining > 0) {
        bytesLeft = remaining;
        return;
    }
    bytesLeft = 0;
    auto callback = std::move(onDone);
    onDone = nullptr;
    onCancel = nullptr;
    if (callback) callback();
}

bool AsyncFiles::complete() {
    if (!open) return true;
    // A file counts as finished only when no bytes remain and every queued start has happened;
    // closing it then runs no cancel.
    if (bytesLeft != 0 || started != queued) return false;
    open = false;
    onDone = nullptr;
    onCancel = nullptr;
    return true;
}

void AsyncFiles::closeFile() {
    if (open && onCancel) {
        auto callback = std::move(onCancel);
        onDone = nullptr;
        onCancel = nullptr;
        open = false;
        callback();
    }
    onDone = nullptr;
    onCancel = nullptr;
    open = false;
}

void AsyncFiles::reset() {
    closeFile();
    bytesLeft = 0;
    fileType = -1;
    queued = 0;
}

}  // namespace velmora::game
