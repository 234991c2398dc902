#pragma once

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace velmora::testkit {

// Replaces the default logger with one that keeps the messages (text only) for the test.
class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(512)) {
        sink_->set_pattern("%l|%v");
        previous_ = spdlog::default_logger();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("", sink_));
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }

    std::vector<std::string> lines() const { return sink_->last_formatted(); }
    // Lines of this level ("info", "warning", "error") and text, counted.
    int count(const std::string& level, const std::string& text) const {
        const auto all = lines();
        return int(std::count_if(all.begin(), all.end(), [&](const std::string& l) {
            std::string s = l;
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            return s == level + "|" + text;
        }));
    }
    bool contains(const std::string& fragment) const {
        for (const auto& l : lines())
            if (l.find(fragment) != std::string::npos) return true;
        return false;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace velmora::testkit
