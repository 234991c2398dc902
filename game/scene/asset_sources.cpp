/*
 * Loads scene scripts and models from the game files and caches them by lowercased name, in
 * vectors searched front to back. Scripts are held by shared pointer for the life of the source.
 * Models are held by weak pointer, so a model is read again once every user has released it.
 */
#include "game/scene/asset_sources.h"

#include <algorithm>

#include "core/text_encoding.h"

namespace velmora::game {

ScxResult GameScxSource::scx(std::string_view name) {
    // The key is lowercased but the path keeps the caller's spelling, so names that differ only in
    // case share one entry.
    std::string key = asciiLower(name);
    for (const auto& [cachedKey, script] : cache) {
        if (cachedKey == key) return script;
    }

    std::string path = "SCPTDATA/";
    path.append(name);
    auto bytes = files.read(path);
    // Failures are not cached, so the next request reads and parses again.
    if (!bytes.ok()) return bytes.error();
    auto parsed = formats::parseScx(bytes.value());
    if (!parsed.ok()) return withPrefix(name, parsed.error());

    auto script = std::make_shared<const formats::Scx>(std::move(parsed).value());
    cache.emplace_back(std::move(key), script);
    return script;
}

ModelResult GameModelSource::load(std::string_view name, std::string_view folder, std::string_view separator) {
    std::string key = asciiLower(name);
    // Expired entries are removed first, so dead names do not pile up and the lookup below sees
    // live models only.
    std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
    for (const auto& [cachedKey, weak] : cache) {
        if (cachedKey != key) continue;
        // Not expired a moment ago, and nothing has run since that could release it.
        if (auto model = weak.lock()) return model;
    }

    std::string meshPath(folder);
    meshPath.append(name);
    auto bytes = files.read("MESHES/" + meshPath);
    if (!bytes.ok()) return bytes.error();
    auto parsed = formats::parseThreeDo(bytes.value());
    if (!parsed.ok()) {
        std::string text(name);
        text.append(separator);
        text.append(parsed.error().message);
        // For example, name rock with separator " : " gives "rock : " followed by the reader's
        // message.
        return Error{std::move(text)};
    }

    auto model = std::make_shared<formats::ThreeDoModel>(std::move(parsed).value());
    model->meshPath = std::move(meshPath);
    // The cache keeps only a weak pointer made from this copy; the returned pointer is what keeps
    // the model alive.
    std::shared_ptr<const formats::ThreeDoModel> shared = std::move(model);
    cache.emplace_back(std::move(key), shared);
    return shared;
}

}  // namespace velmora::game
