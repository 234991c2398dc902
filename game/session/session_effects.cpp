/*
 * Loads scene effects and script-scene sprites and sounds into the session's effect system and
 * audio, and reports each failure to effectErrors. loadEffects derives an area's effects file from
 * its scene name and matches the scene's first model nodes by a four-character key.
 * loadScptDataScene caches sprites per script name, so a script is read at most once, even when it
 * fails. loadGlobalEffects loads the shooting effects and stores their sprites in that same cache.
 */
#include <memory>
#include <string>
#include <utility>

#include "formats/effects.h"
#include "formats/scx.h"
#include "game/session/game_session.h"

namespace velmora::game {

namespace {

// The game audio bank that the script scene and the shooting effects load their sounds into.
constexpr std::uint32_t kScriptSceneBank = 0xFFFFFFFE;
constexpr const char* kShootScript = "shoot2.SCX";
// Bit 30 of a node's flags marks an emitter node, and it is passed with each key.
constexpr std::uint32_t kEmitterNodeFlag = 1u << 30;

}  // namespace

// Packs up to four leading characters, the first one lowest, and fills the rest with zeros. "ab"
// gives 0x6261. Names that share their first four characters give the same key.
std::int32_t GameSession::sceneObjectKey(const std::string& name) {
    std::uint32_t key = 0;
    for (std::size_t i = 0; i < 4 && i < name.size(); ++i) {
        key |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    }
    return static_cast<std::int32_t>(key);
}

// Swaps the second-to-last character of the name for 'f', so "town.SCX" looks for
// "SCPTDATA/town.SfX". Names shorter than two characters are ignored.
void GameSession::loadEffects(std::uint32_t area, const std::string& name, const formats::Scx& scx) {
    if (name.size() < 2) return;
    std::string effectsName = name;
    effectsName[effectsName.size() - 2] = 'f';
    auto bytes = files.read("SCPTDATA/" + effectsName);
    // A scene without an effects file simply has no scene effects.
    if (!bytes) return;
    auto parsed = formats::parseSceneEffects(bytes.value());
    if (!parsed) {
        effectErrors.add("SCPTDATA/" + effectsName + ": " + parsed.error().message);
        return;
    }
    auto sprites = loadScxSprites(files, name, scx);
    if (!sprites) {
        effectErrors.add(sprites.error().message);
        return;
    }
    std::vector<EffectSystem::SceneObjectKey> keys;
    // If the area has no entry, or its tree has no first model, the key list stays empty and
    // loading still goes ahead.
    const std::int32_t entry = graph.findEntry(area);
    if (entry >= 0 && static_cast<std::size_t>(entry) < graph.entries.size()) {
        const SceneNodeTree& tree = graph.entries[static_cast<std::size_t>(entry)].tree;
        if (!tree.models.empty() && tree.models.front()) {
            for (const formats::Node& node : tree.models.front()->nodes) {
                keys.push_back({sceneObjectKey(node.name), (node.flags & kEmitterNodeFlag) != 0});
            }
        }
    }
    std::vector<std::int16_t> animationIds;
    animationIds.reserve(scx.animTable.size());
    // Animation ids are narrowed to 16 bits.
    for (const formats::ScxAnim& anim : scx.animTable) animationIds.push_back(static_cast<std::int16_t>(anim.id));
    // Which settings byte switches the scenes' object emitters off is inferred, not
    // specified: the byte after the graphics device index, 0 unless a newer header sets it.
    effects.load(area, std::make_shared<const formats::SceneEffects>(std::move(parsed.value())),
                 std::move(sprites.value()), settings.graphicsDeviceNext, keys, animationIds);
}

// Voice sprites are set, and sounds loaded when scxSource yields a script, on every call, cached
// or not.
void GameSession::loadScptDataScene(const std::string& name) {
    auto cached = spriteCache.find(name);
    if (cached == spriteCache.end()) {
        std::vector<EffectSpriteModel> list;
        if (auto bytes = files.read("SCPTDATA/" + name); !bytes) {
            effectErrors.add(name + ": " + bytes.error().message);
        } else if (auto script = formats::parseScx(bytes.value()); !script) {
            effectErrors.add(name + ": " + script.error().message);
        } else if (auto sprites = loadScxSprites(files, name, script.value()); !sprites) {
            effectErrors.add(sprites.error().message);
        } else {
            list = std::move(sprites.value());
        }
        // Kept also when empty: a script scene that failed is neither read nor reported again.
        cached = spriteCache.emplace(name, std::move(list)).first;
    }
    effects.setVoiceSprites(cached->second);
    auto shared = scxSource.scx(name);
    if (shared && shared.value()) audio.loadSceneSounds(kScriptSceneBank, name, *shared.value());
}

// A parse failure of the effects bytes stops everything. A failure loading the shooting script
// only leaves its sprite list empty.
void GameSession::loadGlobalEffects(const std::vector<unsigned char>& bytes) {
    auto parsed = formats::parseSceneEffects(bytes);
    if (!parsed) {
        effectErrors.add(std::string("shoot2.sfx: ") + parsed.error().message);
        return;
    }
    std::vector<EffectSpriteModel> list;
    if (auto file = files.read(std::string("SCPTDATA/") + kShootScript); !file) {
        effectErrors.add(std::string(kShootScript) + ": " + file.error().message);
    } else if (auto script = formats::parseScx(file.value()); !script) {
        effectErrors.add(std::string(kShootScript) + ": " + script.error().message);
    } else if (auto sprites = loadScxSprites(files, kShootScript, script.value()); !sprites) {
        effectErrors.add(sprites.error().message);
    } else {
        list = std::move(sprites.value());
    }
    effects.setVoiceSprites(list);
    auto shared = scxSource.scx(kShootScript);
    if (shared && shared.value()) audio.loadSceneSounds(kScriptSceneBank, kShootScript, *shared.value());
    // The cache gets a copy before the list is moved into loadGlobal, and it replaces any entry a
    // failed earlier script load left under this name.
    spriteCache[kShootScript] = list;
    effects.loadGlobal(std::make_shared<const formats::SceneEffects>(std::move(parsed.value())), std::move(list));
}

// The pair matches in either order, and the first match in table order is returned. With no global
// data the result is null.
const formats::GlobalPair* GameSession::findScenarioObjectByPair(int first, int second) const {
    if (!global) return nullptr;
    for (const formats::GlobalPair& pair : global->pairs) {
        if ((pair.first == first && pair.second == second) || (pair.first == second && pair.second == first)) {
            return &pair;
        }
    }
    return nullptr;
}

}  // namespace velmora::game
