#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game_files.h"
#include "core/result.h"
#include "formats/scx.h"
#include "formats/three_do.h"

namespace velmora::game {

using ScxResult = Result<std::shared_ptr<const formats::Scx>>;
using ModelResult = Result<std::shared_ptr<const formats::ThreeDoModel>>;

// Scene scripts of SCPTDATA by file name.
class ScxSource {
public:
    virtual ~ScxSource() = default;
    virtual ScxResult scx(std::string_view name) = 0;
};

// Decor models of MESHES/DECORS.
class DecorSource {
public:
    virtual ~DecorSource() = default;
    virtual ModelResult decor(std::string_view name) = 0;
};

// Models of MESHES/MISC (the sky, the crowd's extras).
class MiscMeshSource {
public:
    virtual ~MiscMeshSource() = default;
    virtual ModelResult miscMesh(std::string_view name) = 0;
};

// Scenario object models of MESHES/OBJETS.
class ObjectModelSource {
public:
    virtual ~ObjectModelSource() = default;
    virtual ModelResult object(std::string_view name) = 0;
};

// Character models of MESHES/PERSOS.
class PersoModelSource {
public:
    virtual ~PersoModelSource() = default;
    virtual ModelResult model(std::string_view name) = 0;
};

// Keeps every script it has read for the life of the session: scripts are small and asked
// for again at each visit of an area.
class GameScxSource final : public ScxSource {
public:
    explicit GameScxSource(const GameFiles& gameFiles) : files(gameFiles) {}

    ScxResult scx(std::string_view name) override;

    const GameFiles& files;
    // Keyed by the ASCII-lowered name, in insertion order.
    std::vector<std::pair<std::string, std::shared_ptr<const formats::Scx>>> cache;
};

// The common part of the four model sources. The cache holds models weakly: a model lives
// while someone uses it, and is read again after the last user has let it go.
class GameModelSource {
public:
    const GameFiles& files;
    // Keyed by the ASCII-lowered name, in insertion order.
    std::vector<std::pair<std::string, std::weak_ptr<const formats::ThreeDoModel>>> cache;

protected:
    explicit GameModelSource(const GameFiles& gameFiles) : files(gameFiles) {}
    ~GameModelSource() = default;

    // Reads "MESHES/" + folder + name; the model's mesh path becomes folder + name. A parse
    // failure reads name + separator + the reader's message.
    ModelResult load(std::string_view name, std::string_view folder, std::string_view separator);
};

class GameDecorSource final : public DecorSource, public GameModelSource {
public:
    explicit GameDecorSource(const GameFiles& gameFiles) : GameModelSource(gameFiles) {}
    ModelResult decor(std::string_view name) override { return load(name, "DECORS/", ": "); }
};

class GameMiscMeshSource final : public MiscMeshSource, public GameModelSource {
public:
    explicit GameMiscMeshSource(const GameFiles& gameFiles) : GameModelSource(gameFiles) {}
    ModelResult miscMesh(std::string_view name) override { return load(name, "MISC/", ": "); }
};

class GameObjectModelSource final : public ObjectModelSource, public GameModelSource {
public:
    explicit GameObjectModelSource(const GameFiles& gameFiles) : GameModelSource(gameFiles) {}
    // The game's own text for this folder has a space before the colon.
    ModelResult object(std::string_view name) override { return load(name, "OBJETS/", " : "); }
};

class GamePersoModelSource final : public PersoModelSource, public GameModelSource {
public:
    explicit GamePersoModelSource(const GameFiles& gameFiles) : GameModelSource(gameFiles) {}
    ModelResult model(std::string_view name) override { return load(name, "PERSOS/", ": "); }
};

}  // namespace velmora::game
