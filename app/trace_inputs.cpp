/*
 * Reads a reference run's input trace into one TraceInputFrame per step, keyed by frame number in
 * a map, so that replay can draw that run's random values back. load walks every record once
 * through readTraceRecords and keeps only the mask, escape, key, mouse and random kinds. It then
 * sorts each step's keys and mouse moves by their order word. traceRandomValue takes the frame
 * found by frame() and a used-flag vector the caller keeps for the step.
 */
#include "app/trace_inputs.h"

#include <algorithm>

#include "app/trace_records.h"
#include "core/install_discovery.h"
#include "core/trace_writer.h"

namespace velmora::debug {

bool TraceInputs::load(const std::string& path, std::string* error) {
    frames.clear();
    lastFrame = 0;
    seed.reset();
    recordsRead = 0;
    std::string headerText;
    const bool readable = readTraceRecords(pathFromUtf8(path), headerText, [&](const TraceRecord& r) {
        ++recordsRead;
        // lastFrame covers every record, kinds not kept included, so it can exceed the highest
        // step in frames.
        lastFrame = std::max(lastFrame, r.frame);
        const auto& v = r.values;
        switch (static_cast<TraceKind>(r.kind)) {
        case TraceKind::Srand:
            // Only the first seed is kept, and random values before it are ignored, so draws start
            // at the run's first seeding.
            if (!seed) seed = v[1];
            break;
        case TraceKind::Rand:
            if (seed) frames[r.frame].rands.emplace_back(v[1], v[0]);
            break;
        case TraceKind::InputMask: {
            TraceInputFrame& f = frames[r.frame];
            f.hasMask = true;
            f.mask = v[0];
            break;
        }
        case TraceKind::KeyEvent:
            // Escape pressed at the end of a step shows in the step after it; the last
            // frame number has no following step to carry it.
            if (v[0] == 27 && (v[1] & 0x8000u) != 0 && r.frame != UINT32_MAX) frames[r.frame + 1].escape = true;
            break;
        case TraceKind::Key:
            // Stored as (order, key) so the sort below orders by the order word, which is v[2]
            // here and v[3] for mouse moves.
            frames[r.frame].keys.emplace_back(v[2], v[0]);
            break;
        case TraceKind::Mouse:
            frames[r.frame].mouse.emplace_back(v[3], static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]));
            break;
        default:
            break;
        }
    });
    if (!readable) {
        if (error) *error = "Trace inputs: not a v2 oracle trace: " + path;
        frames.clear();
        return false;
    }
    for (auto& [n, f] : frames) {
        std::sort(f.keys.begin(), f.keys.end());
        std::sort(f.mouse.begin(), f.mouse.end());
    }
    // A readable trace that yields no step, such as one holding only seed records, still fails.
    if (frames.empty()) {
        if (error) *error = "Trace inputs: no inputs in trace: " + path;
        return false;
    }
    return true;
}

const TraceInputFrame* TraceInputs::frame(std::uint32_t n) const {
    const auto it = frames.find(n);
    return it == frames.end() ? nullptr : &it->second;
}

// Example: rands (5, 10), (7, 20), (5, 30); two draws for caller 5 give 10 then 30, and a third
// gives nothing. used is only grown here, never cleared, so one vector must serve all draws of a
// step. Values above INT32_MAX come back negative, e.g. 4294967295 as -1.
std::optional<int> traceRandomValue(const TraceInputFrame* frame, std::vector<bool>& used, std::uint32_t callerId) {
    if (!frame) return std::nullopt;
    if (used.size() < frame->rands.size()) used.resize(frame->rands.size(), false);
    for (std::size_t i = 0; i < frame->rands.size(); ++i) {
        if (used[i] || frame->rands[i].first != callerId) continue;
        used[i] = true;
        return static_cast<int>(frame->rands[i].second);
    }
    return std::nullopt;
}

}  // namespace velmora::debug
