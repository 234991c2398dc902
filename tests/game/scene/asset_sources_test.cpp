/*
 * Checks the file-backed model and script sources over a temporary installation. Each source looks
 * a name up below its own folder through GameFiles, parses the bytes and caches the result under a
 * key with ASCII letters folded to lower case. Model sources share one parsed model while some
 * caller holds it, and read the file again once every holder lets go. The script source keeps each
 * parsed script for its own lifetime. Failures carry the name as given plus the file or parser
 * error, and names taken from game data cannot reach files outside the installation.
 */
#include "game/scene/asset_sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "formats/scx.h"
#include "formats/three_do.h"
#include "tests/support/scx_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/three_do_builder.h"

namespace velmora::game {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A one-node model whose node carries the given name, so tests can tell files apart.
Bytes modelFile(const std::string& nodeName) {
    testkit::ThreeDoSpec spec;
    testkit::ThreeDoSpec::Node node;
    node.id = 7;
    node.name = nodeName;
    spec.nodes.push_back(node);
    // topNodeId names the single node, id 7, as the model's top node.
    spec.topNodeId = 7;
    return testkit::buildThreeDo(spec);
}

Bytes scriptFile(const std::string& messageName) {
    return testkit::ScxBuilder().messageNames({messageName}).build();
}

// Neither parser accepts these bytes. The tests parse them first, so expected messages come from
// the parser itself.
const Bytes kGarbage = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'i', 'l', 'e'};

// The installation is a folder inside the temporary folder, so a file can sit right
// outside it.
class AssetSourcesTest : public ::testing::Test {
protected:
    // The installation root is dir/game (see files below), so anything written straight into dir
    // lies outside it.
    void install(const std::string& relative, const Bytes& bytes) { dir.write("game/" + relative, bytes); }
    void remove(const std::string& relative) { std::filesystem::remove(dir.path() / "game" / relative); }

    testkit::TempDir dir;
    GameFiles files{dir.path() / "game"};
};

struct ModelSourceCase {
    const char* folder;  // below MESHES
    const char* separator;
    // ask builds or reuses the source through the holder. The holder has the base type so the test
    // can inspect its cache.
    std::function<ModelResult(const GameFiles&, std::shared_ptr<GameModelSource>&, std::string_view)> ask;
};

// Builds the source on first use and keeps it in `holder`, so one case drives one source.
template <typename Source, ModelResult (Source::*Ask)(std::string_view)>
ModelResult askSource(const GameFiles& files, std::shared_ptr<GameModelSource>& holder, std::string_view name) {
    if (!holder) holder = std::make_shared<Source>(files);
    // The holder was created as this Source on the line above, and each case keeps its own holder,
    // so the downcast matches the object.
    return (static_cast<Source&>(*holder).*Ask)(name);
}

// The separator differs by folder: OBJETS errors use " : ", the other folders ": ".
const ModelSourceCase kModelSources[] = {
    {"DECORS/", ": ", askSource<GameDecorSource, &GameDecorSource::decor>},
    {"MISC/", ": ", askSource<GameMiscMeshSource, &GameMiscMeshSource::miscMesh>},
    {"OBJETS/", " : ", askSource<GameObjectModelSource, &GameObjectModelSource::object>},
    {"PERSOS/", ": ", askSource<GamePersoModelSource, &GamePersoModelSource::model>},
};

TEST_F(AssetSourcesTest, ModelsAreSharedWhileHeldWhateverTheLetterCase) {
    for (const auto& c : kModelSources) {
        SCOPED_TRACE(c.folder);
        std::shared_ptr<GameModelSource> source;
        const std::string folder = std::string("MESHES/") + c.folder;
        install(folder + "Tower.3DO", modelFile("first"));

        auto first = c.ask(files, source, "Tower.3DO");
        ASSERT_TRUE(first.ok()) << first.error().message;
        // meshPath is the folder below MESHES plus the name exactly as passed.
        EXPECT_EQ(first.value()->meshPath, std::string(c.folder) + "Tower.3DO");
        EXPECT_EQ(first.value()->textureData, nullptr);
        ASSERT_EQ(first.value()->nodes.size(), 1u);

        // Not read again: the file is gone, the model is still held.
        remove(folder + "Tower.3DO");
        // "TOWER.3do" and "Tower.3DO" share the key "tower.3do", so the held model comes back
        // without touching the removed file.
        auto again = c.ask(files, source, "TOWER.3do");
        ASSERT_TRUE(again.ok()) << again.error().message;
        EXPECT_EQ(again.value(), first.value());
        EXPECT_EQ(source->cache.size(), 1u);
        EXPECT_EQ(source->cache[0].first, "tower.3do");

        // Once every holder has let go, the file is read and parsed anew.
        const std::uint64_t oldSerial = first.value()->serial;
        // Assigning Error{} drops each result's reference to the model. With both released, the
        // cached entry no longer keeps the model.
        first = Error{};
        again = Error{};
        install(folder + "Tower.3DO", modelFile("second"));
        auto fresh = c.ask(files, source, "tower.3DO");
        ASSERT_TRUE(fresh.ok()) << fresh.error().message;
        EXPECT_NE(fresh.value()->serial, oldSerial);
        EXPECT_EQ(fresh.value()->nodes[0].name, "second");
        EXPECT_EQ(fresh.value()->meshPath, std::string(c.folder) + "tower.3DO");  // the name as given
        EXPECT_EQ(source->cache.size(), 1u);  // the dead entry was purged
    }
}

TEST_F(AssetSourcesTest, ModelFailuresNameTheFile) {
    for (const auto& c : kModelSources) {
        SCOPED_TRACE(c.folder);
        std::shared_ptr<GameModelSource> source;
        const std::string folder = std::string("MESHES/") + c.folder;
        install(folder + "Broken.3DO", kGarbage);

        auto parsed = formats::parseThreeDo(kGarbage);
        ASSERT_FALSE(parsed.ok());
        auto broken = c.ask(files, source, "Broken.3DO");
        ASSERT_FALSE(broken.ok());
        // The message is the name as given, the folder's separator, then the parser's own message.
        EXPECT_EQ(broken.error().message, "Broken.3DO" + std::string(c.separator) + parsed.error().message);

        auto missing = c.ask(files, source, "Missing.3DO");
        ASSERT_FALSE(missing.ok());
        EXPECT_EQ(missing.error().message, "Game files: not found: " + folder + "Missing.3DO");
        // Neither a parse failure nor a missing file leaves a cache entry.
        EXPECT_TRUE(source->cache.empty());
    }
}

TEST_F(AssetSourcesTest, KeysFoldAsciiLettersOnly) {
    GameDecorSource source(files);
    // \xC9 and \xE9 are bytes above 127 and are not folded. Only T becomes t, giving two keys and
    // two models. The lower name is asked for with an upper-case T, yet still finds the file
    // written with t.
    install("MESHES/DECORS/\xC9T\xC9.3DO", modelFile("upper"));
    install("MESHES/DECORS/\xE9t\xE9.3DO", modelFile("lower"));
    auto upper = source.decor("\xC9T\xC9.3DO");
    auto lower = source.decor("\xE9T\xE9.3DO");
    ASSERT_TRUE(upper.ok()) << upper.error().message;
    ASSERT_TRUE(lower.ok()) << lower.error().message;
    EXPECT_NE(upper.value(), lower.value());
    EXPECT_EQ(lower.value()->nodes[0].name, "lower");
    ASSERT_EQ(source.cache.size(), 2u);
    EXPECT_EQ(source.cache[0].first, "\xC9t\xC9.3do");
}

TEST_F(AssetSourcesTest, ScriptsAreKeptForTheLifeOfTheSource) {
    GameScxSource source(files);
    install("SCPTDATA/Scene.scx", scriptFile("alpha"));

    auto first = source.scx("Scene.scx");
    ASSERT_TRUE(first.ok()) << first.error().message;
    ASSERT_EQ(first.value()->messageNames.size(), 1u);
    EXPECT_EQ(first.value()->messageNames[0], "alpha");
    // A raw pointer keeps the identity for comparison after the result itself is released.
    const formats::Scx* held = first.value().get();
    first = Error{};

    remove("SCPTDATA/Scene.scx");
    auto again = source.scx("SCENE.SCX");
    ASSERT_TRUE(again.ok()) << again.error().message;
    // Unlike models, the script is still returned after every caller released it and its file was
    // removed.
    EXPECT_EQ(again.value().get(), held);
    EXPECT_EQ(source.cache.size(), 1u);
}

TEST_F(AssetSourcesTest, ScriptFailuresNameTheFile) {
    GameScxSource source(files);
    install("SCPTDATA/Broken.scx", kGarbage);
    auto parsed = formats::parseScx(kGarbage);
    ASSERT_FALSE(parsed.ok());

    auto broken = source.scx("Broken.scx");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().message, "Broken.scx: " + parsed.error().message);
    auto missing = source.scx("Missing.scx");
    ASSERT_FALSE(missing.ok());
    // The path in the message includes the SCPTDATA/ folder, while the parse error above shows
    // only the name.
    EXPECT_EQ(missing.error().message, "Game files: not found: SCPTDATA/Missing.scx");
    EXPECT_TRUE(source.cache.empty());
}

// Names come from game data: none may reach a file outside the installation.
TEST_F(AssetSourcesTest, NamesCannotLeaveTheInstallation) {
    dir.write("secret.3DO", modelFile("secret"));
    dir.write("secret.scx", scriptFile("secret"));
    const std::string outside3do = (dir.path() / "secret.3DO").string();
    const std::string outsideScx = (dir.path() / "secret.scx").string();

    struct Kind {
        const char* prefix;
        // okOf reduces each source's result to Result<bool>, so all five sources run through one
        // loop.
        std::function<Result<bool>(std::string_view)> ask;
        std::string absolute;
        const char* extension;
    };
    GameScxSource scripts(files);
    GameDecorSource decors(files);
    GameMiscMeshSource misc(files);
    GameObjectModelSource objects(files);
    GamePersoModelSource persos(files);
    const auto okOf = [](auto result) -> Result<bool> {
        if (!result.ok()) return result.error();
        return true;
    };
    const Kind kinds[] = {
        {"SCPTDATA/", [&](std::string_view n) { return okOf(scripts.scx(n)); }, outsideScx, "scx"},
        {"MESHES/DECORS/", [&](std::string_view n) { return okOf(decors.decor(n)); }, outside3do, "3DO"},
        {"MESHES/MISC/", [&](std::string_view n) { return okOf(misc.miscMesh(n)); }, outside3do, "3DO"},
        {"MESHES/OBJETS/", [&](std::string_view n) { return okOf(objects.object(n)); }, outside3do, "3DO"},
        {"MESHES/PERSOS/", [&](std::string_view n) { return okOf(persos.model(n)); }, outside3do, "3DO"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.prefix);
        // The folder exists, so each name is looked up inside it.
        install(std::string(kind.prefix) + "present." + kind.extension, kGarbage);
        // Three parent steps climb out of every one of these folders. The name is refused before
        // any lookup, and the message shows it with the folder prefix.
        const std::string up = "../../../secret." + std::string(kind.extension);
        auto parent = kind.ask(up);
        ASSERT_FALSE(parent.ok());
        EXPECT_EQ(parent.error().message, "Game files: path not allowed: " + std::string(kind.prefix) + up);

        // Backslash separators are refused in the same way as forward slashes.
        const std::string backslashes = "..\\..\\..\\secret." + std::string(kind.extension);
        auto windowsParent = kind.ask(backslashes);
        ASSERT_FALSE(windowsParent.ok());
        EXPECT_EQ(windowsParent.error().message,
                  "Game files: path not allowed: " + std::string(kind.prefix) + backslashes);

        // An absolute name stays below the folder, where nothing has that name.
        auto absolute = kind.ask(kind.absolute);
        ASSERT_FALSE(absolute.ok());
        EXPECT_EQ(absolute.error().message, "Game files: not found: " + std::string(kind.prefix) + kind.absolute);

        // A drive-letter name is also appended below the folder, so it ends as not found instead
        // of reaching the drive.
        const std::string drive = "C:\\secret." + std::string(kind.extension);
        auto driveLetter = kind.ask(drive);
        ASSERT_FALSE(driveLetter.ok());
        EXPECT_EQ(driveLetter.error().message, "Game files: not found: " + std::string(kind.prefix) + drive);
    }
}

}  // namespace
}  // namespace velmora::game
