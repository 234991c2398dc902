#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/session_recording.h"
#include "app/trace_inputs.h"

// Any file as a recording or an input trace loads or fails with a message; what loads keeps
// one digest slot per frame and answers every step.
namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::debug;
    // An input starting with 'H' and a length byte gets a real header holding that many bytes
    // of text, so the record stream is what varies; any other input is the file as it stands.
    std::string file;
    if (size >= 2 && data[0] == 'H') {
        file.assign(4096, '\0');
        std::memcpy(file.data(), "VELMTRC2", 8);
        const std::size_t text = std::min<std::size_t>(data[1], size - 2);
        std::memcpy(file.data() + 16, data + 2, text);
        file.append(reinterpret_cast<const char*>(data) + 2 + text, size - 2 - text);
    } else {
        file.assign(reinterpret_cast<const char*>(data), size);
    }
    {
        std::ofstream out(tracePath(folder()), std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    auto recording = SessionRecording::load(folder());
    if (recording.ok()) {
        const SessionRecording& r = recording.value();
        if (r.digests.size() != r.frames.size()) std::abort();
        for (std::uint32_t n : {0u, 1u, static_cast<std::uint32_t>(r.frames.size()), UINT32_MAX}) {
            (void)r.frame(n);
            (void)r.digest(n);
        }
    } else if (recording.error().message.rfind("Recording: ", 0) != 0) {
        std::abort();
    }
    TraceInputs trace;
    std::string error;
    if (trace.load(tracePath(folder()).string(), &error)) {
        std::vector<bool> used;
        for (const auto& [n, f] : trace.frames) {
            if (std::uint64_t{n} > std::uint64_t{trace.lastFrame} + 1) std::abort();
            (void)traceRandomValue(&f, used, 3);
        }
    } else if (error.rfind("Trace inputs: ", 0) != 0) {
        std::abort();
    }
    return 0;
}
