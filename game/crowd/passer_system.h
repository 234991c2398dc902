#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error_list.h"
#include "core/game_files.h"
#include "core/game_random.h"
#include "formats/ani.h"
#include "formats/anim_bank.h"
#include "formats/opt.h"
#include "formats/three_do.h"
#include "game/characters/camera_request.h"
#include "game/characters/collision_entries.h"
#include "game/crowd/traffic_camera_host.h"
#include "game/scene/asset_sources.h"
#include "game/scene/path_hooks.h"
#include "game/scene/scene_node_tree.h"

namespace velmora::game {

struct Perso;

// The crowd of a city area: up to 200 passers-by walking the area's paths, up to 40 flying
// traffic objects on the same network and the player's flying vehicle, which is one of the
// traffic objects. The scene loader fills it through PathHooks; the session runs update
// once per step and the renderer draws it from renderInstances, hostedInstances and
// renderShadows. It reaches the player, the camera and the scene areas only through its
// TrafficCameraHost and the rest of the game only through the hooks the session fills.
//
// Nothing throws: every failure is a message in `errors`, each text kept once with a count
// of its repeats, because some of them (a draw without a generator, a missing class) can
// come every step.
//
// Traffic object 0 is the player's vehicle when the area has vehicle skins: the camera
// object, which a call sends to a point, the player boards and sits in, and which a
// traffic release saves (cameraIndex 40) for the next area's traffic to restore.
class PasserSystem final : public PathHooks {
public:
    using Vec3 = std::array<float, 3>;
    using Mat3 = std::array<float, 9>;

    static constexpr int kPasserCount = 200;
    static constexpr int kSlotCount = 240;
    static constexpr int kTrafficCount = 40;
    static constexpr int kSavedVehicleSlot = 240;  // the saved vehicle's slot index in render lists
    static constexpr int kSavedCameraIndex = 40;   // cameraIndex of the saved vehicle
    static constexpr std::int32_t kBodyBase = 0x10000;
    static constexpr std::int32_t kSavedVehicleBody = 0x100F0;
    static constexpr std::uint32_t kFirstPickCounter = 0x31415927u;

    // Slot flags.
    static constexpr std::uint32_t kBlocked = 0x1;
    static constexpr std::uint32_t kInUse = 0x2;
    static constexpr std::uint32_t kActive = 0x4;
    static constexpr std::uint32_t kOnPath = 0x8;
    static constexpr std::uint32_t kOnLane = 0x10;
    static constexpr std::uint32_t kSidestep = 0x20;
    static constexpr std::uint32_t kAtEvent = 0x80;
    static constexpr std::uint32_t kStanding = 0x100;
    static constexpr std::uint32_t kCameraFollows = 0x200;
    static constexpr std::uint32_t kArrivalWaits = 0x400;

    // Animation kinds of the catalogue that the crowd plays.
    static constexpr std::uint32_t kWalkKind = 9;
    static constexpr std::uint32_t kStandKind = 11;
    static constexpr std::uint32_t kEventEntryKind = 14;
    static constexpr std::uint32_t kEventExitKind = 16;

    // Random call sites.
    static constexpr unsigned kAnimationSite = 0x43460F;
    static constexpr unsigned kSpeedFactorSite = 0x4537A6;
    static constexpr unsigned kBankSite = 0x453F40;
    static constexpr unsigned kTrafficSkinSite = 0x4546E9;

    // Camera requests name traffic object i as kObjectRefBase + i.
    static constexpr std::int32_t kObjectRefBase = 0x40000000;
    // The player sits this far above the vehicle body's y (y grows downward).
    static constexpr float kSeatHeight = 33.149605f;
    // A traffic body is drawn this far above its path.
    static constexpr float kTrafficHover = 30.75f;

    // One model that passers or traffic can wear.
    struct Skin {
        struct Lod {
            std::int32_t root = -1;
            float distance = 0.0f;  // the farthest distance it is drawn at
        };
        std::string name;
        std::shared_ptr<const formats::ThreeDoModel> model;
        std::int32_t quota = 1;
        std::array<float, 4> size{};
        std::int32_t levels = 0;
        std::shared_ptr<SceneNodeTree> tree;
        std::array<std::int32_t, 4> root{-1, -1, -1, -1};
        std::vector<Lod> lods;
        std::int32_t leftFoot = -1;
        std::int32_t rightFoot = -1;
    };

    // One walking person.
    struct Passer {
        const char* name = nullptr;
        std::int32_t slot = -1;
        const formats::AniAnimation* animation = nullptr;
        float time = 0.0f;
        float length = 0.0f;
        std::int32_t bank = 0;
        float rootY = 0.0f;
        float size = 0.0f;
        std::array<float, 2> sidestep{};  // x, z
        float sidestepLeft = 0.0f;
        float speedFactor = 0.0f;
        Vec3 shadowPosition{};
        Mat3 shadowOrientation = kIdentity3;
        Vec3 groundNormal{0.0f, -1.0f, 0.0f};
        std::uint8_t shadowHidden = 0;
        std::uint8_t shadowReady = 0;
    };

    // A motion slot: a passer or a traffic object moves in one.
    struct Slot {
        Vec3 cursor{};
        Vec3 segmentStart{};
        Vec3 direction{};
        Vec3 body{};
        float remaining = 0.0f;  // 1/256 units
        float baseSpeed = 0.0f;
        float speed = 0.0f;
        float radius = 0.0f;
        std::int32_t listNode = -1;
        std::int32_t neighbour = -1;
        std::int32_t node = -1;
        std::int32_t lane = -1;
        Vec3 renderPosition{};
        const formats::AnimBank* track = nullptr;
        float frame = 0.0f;
        Mat3 orientation = kIdentity3;
        std::int32_t pending = -1;
        std::int32_t event = -1;
        std::uint32_t flags = 0;
        std::int32_t bodyId = -1;
        std::int32_t point = 0;
        const Skin* skin = nullptr;
        std::int32_t level = 0;
        std::int32_t ownerKind = 0;  // 1 passer, 2 traffic object
        std::int32_t owner = -1;
        std::int32_t order = 0;
        std::int32_t hostArea = -1;
        std::uint8_t visible = 0;  // written by the renderer
        std::uint8_t fullDetail = 0;
    };

    struct ListNode {
        std::int32_t slot = -1;
        std::int32_t next = -1;
    };

    struct TrafficObject {
        std::int32_t slot = -1;
        std::int32_t voice = -1;
        std::int32_t vehicle = 0;
        std::int32_t state = 0;
        float maxSpeed = 0.0f;
    };

    // A passer stopped at a path event.
    struct Pending {
        std::int32_t inUse = 0;
        Vec3 target{};
        const formats::AniAnimation* eventAnimation = nullptr;
        const formats::AniAnimation* entryAnimation = nullptr;
        const formats::AniAnimation* exitAnimation = nullptr;
        std::int32_t state = 0;
        std::int32_t event = -1;
        std::int32_t restoreValue = 0;
        float angle = 0.0f;
        std::int32_t loopsLeft = 0;
    };

    struct SavedCamera {
        // Declared here and defined with the class's code: an optional of a nested record
        // whose members have initialisers could not be built otherwise.
        SavedCamera();
        TrafficObject object;
        Slot slot;
        Skin skin;
    };

    struct Segment {
        Vec3 point{};
        Vec3 direction{};
        float length = 0.0f;  // x 256
    };

    // One drawn object.
    struct RenderInstance {
        const Skin* skin = nullptr;
        std::int32_t node = -1;
        bool useLods = true;
        Vec3 position{};
        const float* orientation = nullptr;
        const formats::AnimBank* track = nullptr;
        float frame = 0.0f;
        std::int32_t slot = -1;  // kSavedVehicleSlot for the saved vehicle
    };

    struct RenderShadow {
        Vec3 position{};
        Mat3 orientation = kIdentity3;
        std::int32_t passer = -1;
    };

    // Compiled-in tables.
    static const std::array<const char*, 12> kBank1SkinNames;
    static const std::array<const char*, 9> kBank2SkinNames;
    static const std::array<const char*, 1> kTrafficSkinNames;
    static const std::array<const char*, 2> kVehicleSkinNames;
    static constexpr float kPasserThresholds[2] = {19.5f, 58.5f};
    static constexpr float kTrafficThresholds[5] = {195.0f, 390.0f, 0.0f, -1.0f, 0.0f};
    static constexpr float kPasserLodDistances[4] = {393.7008f, 787.4016f, 1181.1024f, 1574.8031f};
    static constexpr float kTrafficLodDistances[4] = {787.4016f, 1181.1024f, 1574.8031f, 1968.5039f};
    static const std::array<const char*, 32> kPrimaryNames;
    static const std::array<const char*, 31> kAltNames;

    // The density level: 0 to 4. Values from outside are clamped by setPasserDensity.
    std::uint32_t passerDensity = 3;
    std::function<int(unsigned callSite)> randomOverride;
    GameRandom* random = nullptr;  // not owned
    std::uint32_t pickCounter = kFirstPickCounter;
    PersoModelSource* shadowModels = nullptr;  // not owned
    std::function<bool(float x, float y, float z, std::array<float, 3>& ground, float& value)> groundPick;
    bool shadowsOn = true;
    TrafficCameraHost* host = nullptr;           // not owned; null: the crowd's own default
    CameraModeRequest* cameraRequest = nullptr;  // not owned; null: the crowd's own record
    bool playerOnLane = false;
    std::int32_t arrivalArea = -1;
    Vec3 exitPoint{};
    // Where the vehicle stood when the drive last took it over. Inferred name, not
    // specified: the drive keeps this copy in the crowd beside its own position.
    Vec3 cameraObjectPosition{};

    std::function<void(int code)> playerZoneEvent;
    std::function<void(int code)> zoneEvent;
    std::function<void()> loadTrafficSound;
    std::function<void(TrafficObject& object, const Slot& slot, int index)> updateTrafficSound;
    std::function<void(int voice)> freeTrafficSound;
    std::function<void(const formats::AniAnimation* animation, float from, float to, const Vec3& position)> footsteps;
    std::function<int(int object)> objectPersoSlot;
    std::function<void(unsigned id)> trace;

    const GameFiles& files;
    PersoModelSource& models;
    CollisionEntries& bodies;

    std::optional<formats::AniFile> catalogue;
    std::optional<formats::OptFile> paths;
    std::vector<std::int32_t> nodeHeads;
    std::vector<std::int32_t> pointHeads;
    std::vector<std::int32_t> laneHeads;
    std::vector<std::int32_t> groupLocks;
    std::vector<std::int32_t> eventEnable;
    float stepTime = 0.0f;
    std::uint64_t listMisses = 0;
    std::int32_t pushedPasser = -1;
    float pushedPasserTimer = 0.0f;
    std::int32_t pushedTraffic = -1;
    float pushedTrafficTimer = 0.0f;
    std::vector<Slot> slots;
    std::vector<ListNode> listNodes;
    std::vector<Passer> passers;
    std::array<TrafficObject, kTrafficCount> traffic{};
    std::vector<Pending> pendings;
    std::int32_t cameraIndex = -1;
    std::optional<SavedCamera> saved;
    float callTimer = 0.0f;
    Vec3 callPoint{};
    Vec3 requestedPoint{};
    std::optional<formats::AnimBank> cameraBank;
    bool cameraBankTried = false;
    std::optional<formats::AnimBank> persoBank;
    bool persoBankTried = false;
    std::string lastError;
    bool trafficLoaded = false;
    std::vector<Skin> bank1Skins;
    std::vector<Skin> bank2Skins;
    std::vector<Skin> vehicleSkins;
    std::vector<Skin> trafficSkins;
    std::shared_ptr<SceneNodeTree> shadowTree;
    std::int32_t shadowNode = -1;
    std::int32_t sequence = 0;
    std::array<std::int32_t, 2> nameCursor{};
    std::int32_t resolvedSlot = -1;
    std::int32_t interactionPasser = -1;
    ErrorList errors;

    PasserSystem(const GameFiles& files, PersoModelSource& models, CollisionEntries& bodies);
    ~PasserSystem() override;
    PasserSystem(const PasserSystem&) = delete;
    PasserSystem& operator=(const PasserSystem&) = delete;

    // The density level from the settings header's byte: levels above 4 would space
    // passers zero or a negative number of spacings apart (every step of the path a new
    // passer, or a count that wraps), so they are clamped to 4, negative ones to 0.
    void setPasserDensity(std::int32_t level);

    // ---- Queries ----
    const formats::AniClass* bankClass(int bank);
    const formats::AniAnimation* randomEntry(const formats::AniClass* cls, unsigned kind);
    int rand(unsigned callSite);
    int allocateSlot();
    int passerCount() const;
    int trafficCount() const;
    bool body(int id, CollisionEntries::Body& body) const;
    // The rows of the basis looking along (a, b, c).
    static Mat3 lookAlongBasis(float a, float b, float c);
    TrafficCameraHost& activeHost() { return host != nullptr ? *host : defaultHost; }
    CameraModeRequest& activeRequest() { return cameraRequest != nullptr ? *cameraRequest : defaultRequest; }

    // ---- Loading and freeing ----
    bool loadAnimationBank(const std::string& name) override;
    bool loadScenePaths(const std::string& name, std::uint32_t unused, const formats::Area& area) override;
    void freePersoControl() override;
    bool loadPersoControlBanks(const std::string& path, std::uint32_t unused, const formats::Area& area);
    // The part of loadPersoControlBanks after the file was read and the old crowd released.
    bool loadPathBytes(const std::string& path, std::span<const std::uint8_t> bytes, const formats::Area& area);
    std::vector<Skin> loadSkins(const std::vector<std::string>& names, std::uint32_t mask, int firstLevel,
                                const float* distances, std::uint32_t nodeFlag);
    void buildPathObjects(int count, int first, float spacing, const std::function<int(int)>& spawn, int kind);
    int spawnPasser(int n);
    void releaseTraffic();
    void releasePassers();
    float boundingRadius(const Passer& passer) const;

    // ---- Motion ----
    void update(float stepTime);
    void followPathStep(Slot& slot);
    int advanceMoveSegment(Slot& slot, int node, std::uint32_t newFlags, int point);
    int updateBankRefCounts(int lane, int from, int to);
    int computeTurnRate(Slot& slot, const Vec3& toCursor, const float (&thresholds)[2], float distance);
    bool checkPathNodeCollisionProximity(Slot& slot, const Vec3& position, int node, int point);
    void updateCharacterMove(Passer& passer);
    void updateJumpPhysics(Passer& passer);
    bool advanceAnimationFrame(Passer& passer, Slot& slot, Vec3& delta);
    void changeAnimation(Passer& passer, Pending& pending);
    Vec3 animationMotion(const Slot& slot, float from, float to) const;
    bool findNearbyPersoForInteraction(const Perso& perso);
    void updateTargetAnimation();
    void pushFront(std::int32_t& head, int node);
    void removeFromList(std::int32_t& head, int node);
    void setEntryPosition(const Slot& slot);

    // ---- Rendering output ----
    std::vector<RenderInstance> renderInstances() const;
    std::vector<RenderInstance> hostedInstances(unsigned area, bool includeOthers,
                                                const std::function<bool(unsigned)>& skipArea) const;
    Slot* attachCameraInstance(unsigned area);
    std::vector<RenderShadow> renderShadows() const;
    void loadShadowMesh();
    void updateShadow(Passer& passer, Slot& slot);
    void alignShadow(Passer& passer, const Skin& skin, int node);
    // The renderer's answer for an instance it submitted: whether it was drawn.
    void setVisible(int slot, bool drawn);

    // ---- Traffic ----
    void initializeTrafficScene();
    int createTrafficObject(int n);
    void updateTraffic();
    void updateTrafficObject(int i);
    void updateTrafficMovement(int i);

    // ---- The camera object ----
    const TrafficObject* cameraObject() const;
    TrafficObject* cameraTraffic();
    const Slot* cameraSlot() const;
    Slot* cameraSlotMutable();
    int cameraState() const;
    void setCameraState(int state);
    void markCameraFollow(bool follow);
    void setInstanceActive(bool active);
    void toggleCameraTarget();
    void saveCameraObject();
    int restoreCameraObject(int object, int slot);
    // No camera object any more: the saved vehicle and its body go (a game that ended
    // leaves no vehicle to the next one).
    void forgetCameraObject();
    bool performSceneAreaTransition(const Vec3& point);
    bool startSceneAreaTransition(int area);
    void placeCameraObject(int object, int node, int point);
    bool boardSlider(Perso& player);
    bool enterSlider();
    void attachCameraToObject(Perso& player);
    Vec3 animateCameraObject(bool useCameraBank, float frame);
    bool exitSliderCamera(Perso& player);
    const Slot* slotOfObjectRef(int ref) const;
    bool objectPosition(int ref, Vec3& out) const;
    bool objectDirection(int ref, Vec3& out) const;
    const formats::AnimBank* cameraAnimationBank();
    const formats::AnimBank* persoAnimationBank();
    // Fills the crowd's camera request (wait ids -1) and hands it to the host.
    void sendCameraRequest(int mode, int target, int eye, float value, int argument);

private:
    TrafficCameraHost defaultHost;
    CameraModeRequest defaultRequest;

    void traceCall(unsigned id) const {
        if (trace) trace(id);
    }
    void startAnimation(Passer& passer, Slot& slot, const formats::AniAnimation* animation);
    void resetRecords();
    void removePasserBodies();
    void calibratePasser(Passer& passer);
    float naturalSpeed(const Passer& passer, const Slot& slot) const;
    // The list head of the element a slot is on: its node, point or lane list.
    std::int32_t* elementHead(int node, std::uint32_t flags, int point, int lane);
    int lockGroupOf(int lane, int index) const;
    void changeGroup(int group, int delta);
    void testNeighbour(Slot& slot, const Vec3& position, int other);
    void wrapAnimation(Passer& passer, Slot& slot, float& t, float& from);
    void releaseSlot(int s);
    void seatPlayer(Perso& player, const Vec3& offset);
    Vec3 seatOffset(const Perso& player, std::uint32_t table, const formats::AnimBank* reference);
};

// The rows turning toward (x, y, z) of the given length: the turn that a crowd slot takes
// toward its cursor.
PasserSystem::Mat3 buildOrientationMatrix(float x, float y, float z, float length);

}  // namespace velmora::game
