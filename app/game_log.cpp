/*
 * Sets up the program's logging. preferencesDir asks SDL for the per-user folder, and initGameLog
 * installs an spdlog default logger with a console sink and, when that folder exists and the file
 * opens, a file sink inside it. A failure to open the file does not stop start-up; it is reported
 * through the new logger once it is installed.
 */
#include "app/game_log.h"

#include <SDL3/SDL.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/install_discovery.h"

namespace velmora::debug {

std::filesystem::path preferencesDir() {
    // SDL returns an allocated UTF-8 string that must be released with SDL_free, so it is
    // converted into a path before being freed.
    char* text = SDL_GetPrefPath("Velmora", "new-velmora");
    // A null result becomes an empty path, which tells initGameLog to skip the file sink.
    if (!text) return {};
    std::filesystem::path dir = pathFromUtf8(text);
    SDL_free(text);
    return dir;
}

void initGameLog(std::string_view fileName) {
    std::vector<spdlog::sink_ptr> sinks;
    sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>());

    std::optional<std::string> fileFailure;
    const std::filesystem::path dir = preferencesDir();
    if (!dir.empty()) {
        try {
            sinks.push_back(
                std::make_shared<spdlog::sinks::basic_file_sink_mt>(pathToUtf8(dir / std::string(fileName)), true));
        } catch (const std::exception& e) {
            // The reason is only stored here and is logged once the logger exists, so the warning
            // still reaches the console.
            fileFailure = e.what();
        }
    }

    auto logger = std::make_shared<spdlog::logger>("", sinks.begin(), sinks.end());
    spdlog::set_default_logger(logger);
    // Warnings and errors are flushed at once; everything else waits for the one-second periodic
    // flush.
    logger->flush_on(spdlog::level::warn);
    spdlog::flush_every(std::chrono::seconds(1));

    if (fileFailure) spdlog::warn("Log: could not open file ({})", *fileFailure);
}

}  // namespace velmora::debug
