/*
 * Parses an SCX scene file into an Scx: a 16-byte header carries the magic, version 5 and payload
 * size, and the payload after it is a run of tagged tables that run() walks until the end tag.
 * Many table entries own a block stored after the payload; these blocks are consumed in the order
 * their tables appear, through one cursor shared by all tables, and are listed as ScxBlock
 * records. Objects are checked for index ranges and looping command chains as they are read.
 * finish() then decodes camera blocks, hands their editing ids to objects and shares the path
 * sets.
 */
#include "formats/scx.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "formats/le_bytes.h"

namespace velmora::formats {

namespace {

// Magic is at offset 0, version at 4 and payload size at 12; bytes 8 to 11 are not read.
constexpr std::uint32_t kMagic = 0x00DEAD00;
constexpr std::uint32_t kVersion = 5;
// Payload offsets count from here, and the blocks owned by table entries begin right after the
// payload.
constexpr std::uint64_t kPayloadStart = 16;

// kTagEmpty and kTagCamera take up only their 4-byte tag in the payload; the other tags open a
// table that follows them.
constexpr std::uint32_t kTag3dp = 0xDEAD0000;
constexpr std::uint32_t kTag3da = 0xDEAD0001;
constexpr std::uint32_t kTagObjects = 0xDEAD0002;
constexpr std::uint32_t kTagWav = 0xDEAD0003;
constexpr std::uint32_t kTagSprites = 0xDEAD0004;
constexpr std::uint32_t kTagModels = 0xDEAD0005;
constexpr std::uint32_t kTagNodes = 0xDEAD0006;
constexpr std::uint32_t kTagMessages = 0xDEAD0007;
constexpr std::uint32_t kTagEmpty = 0xDEAD0008;
constexpr std::uint32_t kTagCamera = 0xDEAD000A;
constexpr std::uint32_t kTagEnd = 0xDEADFFFF;

// Sizes in bytes of object headers, command records, fixed-width names, path headers and path
// keys.
constexpr std::uint64_t kObjectHeaderBytes = 100;
constexpr std::uint64_t kCommandBytes = 24;
constexpr std::uint64_t kListNameBytes = 21;
constexpr std::uint64_t kPathHeaderBytes = 28;
constexpr std::uint64_t kPathKeyBytes = 32;

Error overrun(const char* place) { return Error{std::string("SCX: ") + place + " overruns the payload"}; }

class Parser {
public:
    // parseScx has already checked that 16 + payloadSize bytes exist, so payload_ and the start of
    // the trailing area lie inside data.
    Parser(std::span<const std::uint8_t> data, std::uint32_t payloadSize)
        : data_(data), payload_(data.data() + kPayloadStart), size_(payloadSize),
          trailing_(kPayloadStart + payloadSize) {
        scx_.payloadSize = payloadSize;
    }

    Result<Scx> run() {
        std::uint64_t p = 0;
        // Each handler moves p past its table; a tag with no handler is counted and stepped over
        // as a lone 4-byte word, and the next 4 bytes are taken as the next tag.
        while (p + 4 <= size_) {
            const std::uint32_t tag = le::u32(payload_ + p);
            Result<bool> handled = true;
            switch (tag) {
            case kTag3dp: handled = pathTable(p); break;
            case kTag3da: handled = animTable(p); break;
            case kTagObjects: handled = objectTable(p); break;
            case kTagWav: handled = wavTable(p); break;
            case kTagSprites: handled = spriteTable(p); break;
            case kTagModels: handled = modelTable(p); break;
            case kTagNodes: handled = nodeTable(p); break;
            case kTagMessages: handled = messageNames(p); break;
            case kTagEmpty: p += 4; break;
            case kTagCamera: handled = cameraBlock(p); break;
            case kTagEnd:
                // The end tag must be the payload's last 4 bytes; anything after it is refused.
                if (p + 4 != size_) return Error{"SCX: bytes after 0xDEADFFFF in the payload"};
                return finish();
            default:
                ++scx_.unknownTags;
                p += 4;
                break;
            }
            if (!handled) return handled.error();
        }
        // Reached when fewer than 4 bytes remain without an end tag, including a payload of 0 to 3
        // bytes.
        return Error{"SCX: payload ends before 0xDEADFFFF"};
    }

private:
    // inPayload takes offsets from the payload start against the payload size; inFile takes them
    // from the file start against the whole data, for trailing blocks.
    bool inPayload(std::uint64_t at, std::uint64_t size) const { return le::fits(size_, at, size); }
    bool inFile(std::uint64_t at, std::uint64_t size) const { return le::fits(data_.size(), at, size); }

    // A table of `count` entries of `entryBytes` after the tag and count; `read` gets each
    // entry in order. Leaves p past the table.
    template <typename Read>
    Result<bool> entries(std::uint64_t& p, const char* place, std::uint64_t entryBytes, Read&& read) {
        // The tag at p and the u32 count after it must both lie in the payload before the count is
        // read.
        if (!inPayload(p, 8)) return overrun(place);
        const std::uint32_t count = le::u32(payload_ + p + 4);
        // entryBytes is at most 36 and count at most 2^32 - 1, so their product cannot overflow 64
        // bits.
        if (!inPayload(p + 8, entryBytes * count)) return overrun(place);
        for (std::uint32_t i = 0; i < count; ++i) read(payload_ + p + 8 + entryBytes * i);
        p += 8 + entryBytes * count;
        return true;
    }

    void addBlock(std::uint8_t kind, std::uint64_t at, std::uint32_t size, std::uint32_t size2,
                  std::uint64_t dataOffset) {
        scx_.blocks.push_back({kind, static_cast<std::uint32_t>(at), size, size2, dataOffset});
    }

    Result<bool> pathTable(std::uint64_t& p) {
        std::uint32_t count = 0;
        // 3DP entries are 32 bytes: a 24-byte name and a u32 at 28. Each entry owns one trailing
        // block, read in entry order below.
        auto table = entries(p, "3DP table", 32, [&](const std::uint8_t* e) {
            scx_.pathTable.push_back({le::text(e, 24), le::u32(e + 28)});
            ++count;
        });
        if (!table) return table;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!inFile(trailing_, 8)) return Error{"SCX: truncated 3DP block"};
            // A trailing block starts with 8 bytes whose second word is the size of the data after
            // them; the first word is not read.
            const std::uint32_t size = le::u32(data_.data() + trailing_ + 4);
            if (!inFile(trailing_ + 8, size)) return Error{"SCX: truncated 3DP block"};
            if (size < 4) return Error{"SCX: empty 3DP block"};
            const std::uint8_t* block = data_.data() + trailing_ + 8;
            const std::uint32_t pathCount = le::u32(block);
            std::vector<ScxPath> set;
            // The reservation is capped by what the block could hold, so a huge path count does
            // not allocate before the per-path checks refuse it.
            set.reserve(std::min<std::uint64_t>(pathCount, size / kPathHeaderBytes));
            std::uint64_t at = 4;
            for (std::uint32_t k = 0; k < pathCount; ++k) {
                // A path is a 20-byte name, a u32 value and a u32 key count, then that many
                // 32-byte keys: a u32 time, three position floats and four rotation floats.
                if (!le::fits(size, at, kPathHeaderBytes)) return Error{"SCX: truncated 3DP path"};
                ScxPath path;
                path.name = le::text(block + at, 20);
                path.value = le::u32(block + at + 20);
                const std::uint32_t keyCount = le::u32(block + at + 24);
                at += kPathHeaderBytes;
                if (!le::fits(size, at, kPathKeyBytes * keyCount)) return Error{"SCX: truncated 3DP path keys"};
                path.keys.resize(keyCount);
                for (ScxPathKey& key : path.keys) {
                    const std::uint8_t* k0 = block + at;
                    key.time = le::u32(k0);
                    key.position = le::vec3(k0 + 4);
                    key.rotation = {le::f32(k0 + 16), le::f32(k0 + 20), le::f32(k0 + 24), le::f32(k0 + 28)};
                    at += kPathKeyBytes;
                }
                set.push_back(std::move(path));
            }
            // The paths must fill the block exactly: a 32-byte block holding one path with no keys
            // passes, and any leftover byte fails.
            if (at != size) return Error{"SCX: 3DP block size does not match its content"};
            pathSets_.push_back(std::move(set));
            addBlock(ScxBlock::k3dp, trailing_, size, 0, trailing_ + 8);
            // Moves the shared cursor past this block, so the next entry, or the next table with
            // trailing blocks, reads after it.
            trailing_ += 8 + std::uint64_t{size};
        }
        return true;
    }

    Result<bool> animTable(std::uint64_t& p) {
        std::uint32_t count = 0;
        // 3DA entries are 36 bytes: a 24-byte name and a u32 at 32.
        auto table = entries(p, "3DA table", 36, [&](const std::uint8_t* e) {
            scx_.animTable.push_back({le::text(e, 24), le::u32(e + 32)});
            ++count;
        });
        if (!table) return table;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!inFile(trailing_, 8)) return Error{"SCX: truncated 3DA block"};
            const std::uint32_t size = le::u32(data_.data() + trailing_ + 4);
            if (size < 8 || !inFile(trailing_ + 8, size)) return Error{"SCX: truncated 3DA block"};
            const std::uint8_t* block = data_.data() + trailing_ + 8;
            // The block begins with two u32 words; the second is the track count checked below.
            const ScxAnimInfo info{le::u32(block), le::u32(block + 4)};
            scx_.animInfo.push_back(info);
            // Each track needs 40 bytes, plus 4: 3 tracks need a block of at least 124 bytes.
            if (40 * std::uint64_t{info.trackCount} + 4 > size) {
                return Error{"SCX: 3DA bank too small for its tracks"};
            }
            // The bank's key arrays are checked against the end of the file, not the block.
            auto bank = detail::parseAnimBankWithBudget(data_, static_cast<std::size_t>(trailing_ + 8), {}, budget_);
            if (!bank) return withPrefix("SCX: 3DA bank", bank.error());
            scx_.banks.push_back(std::make_shared<const AnimBank>(std::move(bank).value()));
            addBlock(ScxBlock::k3da, trailing_, size, 0, trailing_ + 8);
            trailing_ += 8 + std::uint64_t{size};
        }
        return true;
    }

    Result<bool> objectTable(std::uint64_t& p) {
        // Layout: tag, object count, the 100-byte headers, a u32 parameter count with its u32
        // parameters, then one variable-length body per object in header order.
        if (!inPayload(p, 8)) return overrun("object table");
        const std::uint32_t objectCount = le::u32(payload_ + p + 4);
        const std::uint64_t headersAt = p + 8;
        if (!inPayload(headersAt, kObjectHeaderBytes * objectCount)) return overrun("object headers");
        std::uint64_t c = headersAt + kObjectHeaderBytes * objectCount;
        if (!inPayload(c, 4)) return overrun("parameter pool");
        const std::uint32_t parameterCount = le::u32(payload_ + c);
        c += 4;
        if (!inPayload(c, 4 * std::uint64_t{parameterCount})) return overrun("parameter pool");
        // The pool is resized only after its bytes are known to be present, so its size is bounded
        // by the payload.
        scx_.parameters.resize(parameterCount);
        for (std::uint32_t i = 0; i < parameterCount; ++i) scx_.parameters[i] = le::u32(payload_ + c + 4u * i);
        c += 4 * std::uint64_t{parameterCount};

        // Allocated only after the headers were found to fit, so objectCount is at most the
        // payload size / 100.
        std::vector<ScxObject> objects(objectCount);
        std::vector<std::uint32_t> stepCounts(objectCount);
        std::vector<std::uint32_t> commandCounts(objectCount);
        for (std::uint32_t k = 0; k < objectCount; ++k) {
            const std::uint8_t* h = payload_ + headersAt + kObjectHeaderBytes * k;
            ScxObject& object = objects[k];
            object.name = le::text(h + 4, 20);
            object.id = le::i16(h + 26);
            // The low 4 bits of the state word are cleared.
            object.state = static_cast<std::uint16_t>(le::u16(h + 30) & 0xFFF0u);
            // Step and command counts are kept apart from the object, only to size the body read
            // next.
            stepCounts[k] = le::u32(h + 32);
            object.step = le::u32(h + 36);
            commandCounts[k] = le::u32(h + 44);
            object.repeatCount = le::i32(h + 52);
            object.repeatsDone = le::u32(h + 56);
            object.elapsed = le::f32(h + 88);
            object.flags = h[92];
            object.hasTurn = h[93];
        }

        for (std::uint32_t k = 0; k < objectCount; ++k) {
            // Bodies lie back to back, so c carries from one object to the next; the first failing
            // body fails the whole table.
            auto body = objectBody(c, objects[k], stepCounts[k], commandCounts[k], parameterCount);
            if (!body) return body;
        }
        // p moves only after every body parsed, so it lands after the last one.
        p = c;

        // Parents are resolved by name after the whole table is read, so a parent may come after
        // its child.
        resolveParents(objects);
        scx_.objects = std::move(objects);
        return true;
    }

    Result<bool> objectBody(std::uint64_t& c, ScxObject& object, std::uint32_t stepCount,
                            std::uint32_t commandCount, std::uint32_t parameterCount) {
        if (!inPayload(c, 1)) return overrun("object link");
        // A nonzero byte means a 21-byte parent name follows; zero means none.
        const std::uint8_t parentFlag = payload_[c];
        c += 1;
        if (parentFlag != 0) {
            if (!inPayload(c, kListNameBytes)) return overrun("parent object name");
            object.hasParent = true;
            object.parentName = le::text(payload_ + c, kListNameBytes);
            c += kListNameBytes;
        }

        const Error badIndex{"SCX: object \"" + object.name + "\": parameter or command index out of range"};
        auto records = [&](std::vector<ScxCommand>& out, std::uint32_t count) -> Result<bool> {
            // Reserves no more records than the remaining payload can hold; the inner min keeps
            // the subtraction from wrapping.
            out.reserve(std::min<std::uint64_t>(count, (size_ - std::min<std::uint64_t>(c, size_)) / kCommandBytes));
            for (std::uint32_t i = 0; i < count; ++i) {
                if (!inPayload(c, kCommandBytes)) return overrun("steps and commands");
                const std::uint8_t* r = payload_ + c;
                const ScxCommand command{le::u32(r), le::u32(r + 4), le::u32(r + 8),
                                         le::i32(r + 12), le::i32(r + 16), le::i32(r + 20)};
                // next must be -1, ending the chain, or index this object's commands; steps pass
                // the same check, so each step's next also points into the commands.
                const bool nextOk = command.next == -1 ||
                                    (command.next >= 0 && static_cast<std::uint32_t>(command.next) < commandCount);
                // parameterIndex must index the parameter pool read before the bodies.
                if (command.parameterIndex >= parameterCount || !nextOk) return badIndex;
                out.push_back(command);
                c += kCommandBytes;
            }
            return true;
        };
        if (auto r = records(object.steps, stepCount); !r) return r;
        if (auto r = records(object.commands, commandCount); !r) return r;
        // Runs only after every next was range-checked, which chainsEnd relies on to index its
        // marks.
        if (!chainsEnd(object)) return Error{"SCX: object \"" + object.name + "\": command chain loops"};

        auto names = [&](std::vector<std::string>& out) -> Result<bool> {
            if (!inPayload(c, 4)) return overrun("object name table");
            const std::uint32_t count = le::u32(payload_ + c);
            c += 4;
            // A name table is a u32 count, count 8-byte entries that are skipped, then count
            // 21-byte names.
            if (!inPayload(c, 8 * std::uint64_t{count})) return overrun("object name table");
            c += 8 * std::uint64_t{count};
            out.reserve(std::min<std::uint64_t>(count, (size_ - c) / kListNameBytes));
            for (std::uint32_t i = 0; i < count; ++i) {
                if (!inPayload(c, kListNameBytes)) return overrun("script object names");
                out.push_back(le::text(payload_ + c, kListNameBytes));
                c += kListNameBytes;
            }
            return true;
        };
        // Two such tables follow each other: the object names, then the script object names.
        if (auto r = names(object.objectNames); !r) return r;
        return names(object.scriptObjectNames);
    }

    // Playback follows each step's whole chain every time it runs the step, so a chain
    // that comes back on itself would never end. Each command is walked once.
    static bool chainsEnd(const ScxObject& object) {
        // kUnknown is not yet walked, kOnPath is on the chain being walked, and kEnds is known to
        // reach -1.
        enum : std::uint8_t { kUnknown, kOnPath, kEnds };
        std::vector<std::uint8_t> mark(object.commands.size(), kUnknown);
        std::vector<std::int32_t> path;
        for (const ScxCommand& step : object.steps) {
            path.clear();
            std::int32_t at = step.next;
            // A walk stops at -1 or at a command known to end; reaching a command on the current
            // path means a loop. With commands 0 → 1 → 0 and a step whose next is 0, commands 0
            // and 1 are marked, then 0 is met again and the check fails.
            while (at >= 0 && mark[static_cast<std::size_t>(at)] != kEnds) {
                if (mark[static_cast<std::size_t>(at)] == kOnPath) return false;
                mark[static_cast<std::size_t>(at)] = kOnPath;
                path.push_back(at);
                at = object.commands[static_cast<std::size_t>(at)].next;
            }
            // Every command on a finished walk ends, so later steps sharing those commands stop
            // there, and each command is walked at most once overall.
            for (std::int32_t i : path) mark[static_cast<std::size_t>(i)] = kEnds;
        }
        return true;
    }

    static void resolveParents(std::vector<ScxObject>& objects) {
        std::unordered_map<std::string, std::size_t> firstByName;
        // emplace keeps the first index for a repeated name, so a parent name resolves to the
        // earliest object holding it.
        for (std::size_t i = 0; i < objects.size(); ++i) firstByName.emplace(objects[i].name, i);
        for (std::size_t k = 0; k < objects.size(); ++k) {
            if (!objects[k].hasParent) continue;
            auto found = firstByName.find(objects[k].parentName);
            if (found == firstByName.end()) continue;
            const std::size_t h = found->second;
            ScxObject& child = objects[k];
            ScxObject& parent = objects[h];
            // Both links are reset first, so an object naming itself as parent ends with link -1
            // and nothing else changes.
            child.link = -1;
            parent.link = -1;
            if (h == k) continue;
            child.link = static_cast<std::int32_t>(h);
            // Each pair links both ways; an object in several pairs keeps the link from the last
            // pair handled.
            parent.link = static_cast<std::int32_t>(k);
            // The child takes the turn unless a side has flag bit 0 set, the child checked first;
            // that holder keeps bit 0 and the turn while its partner loses both.
            child.hasTurn = 1;
            parent.hasTurn = 0;
            ScxObject* holder = (child.flags & 1) ? &child : (parent.flags & 1) ? &parent : nullptr;
            if (!holder) continue;
            ScxObject* partner = holder == &child ? &parent : &child;
            holder->hasTurn = 1;
            holder->flags |= 1;
            partner->hasTurn = 0;
            partner->flags = static_cast<std::uint8_t>(partner->flags & ~1u);
        }
    }

    Result<bool> wavTable(std::uint64_t& p) {
        std::uint32_t count = 0;
        // WAV entries are 26 bytes: a 22-byte name and an i16 at 24; their trailing blocks are
        // recorded but not decoded.
        auto table = entries(p, "WAV table", 26, [&](const std::uint8_t* e) {
            scx_.wavTable.push_back({le::text(e, 22), le::i16(e + 24)});
            ++count;
        });
        if (!table) return table;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!inFile(trailing_, 8)) return Error{"SCX: truncated WAV block"};
            const std::uint32_t size = le::u32(data_.data() + trailing_ + 4);
            if (!inFile(trailing_ + 8, size)) return Error{"SCX: truncated WAV block"};
            addBlock(ScxBlock::kWav, trailing_, size, 0, trailing_ + 8);
            trailing_ += 8 + std::uint64_t{size};
        }
        return true;
    }

    Result<bool> spriteTable(std::uint64_t& p) {
        std::uint32_t count = 0;
        // Sprite entries are 36 bytes: a 23-byte name and an i16 at 32.
        auto table = entries(p, "sprite table", 36, [&](const std::uint8_t* e) {
            scx_.spriteTable.push_back({le::text(e, 23), le::i16(e + 32)});
            ++count;
        });
        if (!table) return table;
        for (std::uint32_t i = 0; i < count; ++i) {
            // A sprite block has a 12-byte header with two sizes, at 4 and 8; its data is their
            // sum, recorded as size and size2.
            if (!inFile(trailing_, 12)) return Error{"SCX: truncated sprite block"};
            const std::uint32_t model = le::u32(data_.data() + trailing_ + 4);
            const std::uint32_t rest = le::u32(data_.data() + trailing_ + 8);
            // The sum of the two u32 sizes is formed in 64 bits, so it cannot wrap.
            if (!inFile(trailing_ + 12, std::uint64_t{model} + rest)) return Error{"SCX: truncated sprite block"};
            addBlock(ScxBlock::kSprite, trailing_, model, rest, trailing_ + 12);
            trailing_ += 12 + std::uint64_t{model} + rest;
        }
        return true;
    }

    Result<bool> modelTable(std::uint64_t& p) {
        std::uint32_t count = 0;
        auto table = entries(p, "model table", 28, [&](const std::uint8_t* e) {
            scx_.modelNames.push_back(le::text(e, 24));
            ++count;
        });
        if (!table) return table;
        // Model names are read, but any nonzero count fails the whole parse.
        if (count != 0) return Error{"SCX: scene 3DO models not supported"};
        return true;
    }

    Result<bool> nodeTable(std::uint64_t& p) {
        if (!inPayload(p, 8)) return overrun("node table");
        const std::uint32_t count = le::u32(payload_ + p + 4);
        // Nodes are 792 bytes each and only their count is kept; the bounds check also keeps the
        // count within int32.
        if (!inPayload(p + 8, 792 * std::uint64_t{count})) return overrun("node table");
        scx_.nodeCount = static_cast<std::int32_t>(count);
        p += 8 + 792 * std::uint64_t{count};
        return true;
    }

    Result<bool> messageNames(std::uint64_t& p) {
        return entries(p, "message names", 32,
                       [&](const std::uint8_t* e) { scx_.messageNames.push_back(le::text(e, 32)); });
    }

    Result<bool> cameraBlock(std::uint64_t& p) {
        // A camera block has no table: its tag alone in the payload takes the next trailing block,
        // and then p moves past the tag.
        if (!inFile(trailing_, 8)) return Error{"SCX: truncated camera block"};
        const std::uint32_t size = le::u32(data_.data() + trailing_ + 4);
        if (!inFile(trailing_ + 8, size)) return Error{"SCX: truncated camera block"};
        scx_.hasCamera = true;
        addBlock(ScxBlock::kCamera, trailing_, size, 0, trailing_ + 8);
        trailing_ += 8 + std::uint64_t{size};
        p += 4;
        return true;
    }

    Result<Scx> finish() {
        // Bytes after the last trailing block are not checked.
        scx_.dataEnd = trailing_;
        std::unordered_map<std::uint16_t, std::size_t> objectById;
        for (std::size_t i = 0; i < scx_.objects.size(); ++i) {
            // Ids are keyed as 16-bit values, and the first object with an id wins.
            objectById.emplace(static_cast<std::uint16_t>(scx_.objects[i].id), i);
        }
        for (const ScxBlock& block : scx_.blocks) {
            // Every camera block is decoded, and scx_.camera ends holding the last one.
            if (block.kind != ScxBlock::kCamera) continue;
            auto camera = parseCameraFile(data_.subspan(static_cast<std::size_t>(block.dataOffset), block.size));
            if (!camera) return camera.error();
            auto shared = std::make_shared<const ScxCameraFile>(std::move(camera).value());
            for (const ScxCameraEditing& editing : shared->editingList) {
                // An editing id of 0 is skipped, since 0 marks a free slot.
                if (editing.id == 0) continue;
                auto found = objectById.find(editing.objectId);
                if (found == objectById.end()) continue;
                auto& slots = scx_.objects[found->second].editings;
                // An id already present is not added twice, and when no slot is free the id is
                // dropped.
                if (std::find(slots.begin(), slots.end(), editing.id) != slots.end()) continue;
                auto free = std::find(slots.begin(), slots.end(), std::uint8_t{0});
                if (free != slots.end()) *free = editing.id;
            }
            scx_.camera = std::move(shared);
        }
        // The path sets are shared only when a 3DP table supplied at least one block.
        if (!pathSets_.empty()) {
            scx_.paths = std::make_shared<const std::vector<std::vector<ScxPath>>>(std::move(pathSets_));
        }
        return std::move(scx_);
    }

    std::span<const std::uint8_t> data_;
    const std::uint8_t* payload_;
    std::uint64_t size_;
    std::uint64_t trailing_;
    Scx scx_;
    std::vector<std::vector<ScxPath>> pathSets_;
    std::uint64_t budget_ = detail::kDecodeBudgetBytes;
};

}  // namespace

// One shared empty set, made on first use, that a moved-from Scx's paths points at instead of
// null.
const std::shared_ptr<const std::vector<std::vector<ScxPath>>>& emptyPathSets() {
    static const std::shared_ptr<const std::vector<std::vector<ScxPath>>> empty =
        std::make_shared<const std::vector<std::vector<ScxPath>>>();
    return empty;
}

// Members first take their default values, then the assignment below takes over other's.
Scx::Scx(Scx&& other) noexcept { *this = std::move(other); }

Scx& Scx::operator=(Scx&& other) noexcept {
    // A self-move leaves the object as it is; otherwise each member is taken and the source reset
    // to an empty or zero value, with paths set to the shared empty set.
    if (this == &other) return *this;
    objects = std::exchange(other.objects, {});
    parameters = std::exchange(other.parameters, {});
    pathTable = std::exchange(other.pathTable, {});
    animTable = std::exchange(other.animTable, {});
    wavTable = std::exchange(other.wavTable, {});
    spriteTable = std::exchange(other.spriteTable, {});
    modelNames = std::exchange(other.modelNames, {});
    nodeCount = std::exchange(other.nodeCount, 0);
    messageNames = std::exchange(other.messageNames, {});
    hasCamera = std::exchange(other.hasCamera, false);
    camera = std::exchange(other.camera, nullptr);
    payloadSize = std::exchange(other.payloadSize, 0);
    blocks = std::exchange(other.blocks, {});
    dataEnd = std::exchange(other.dataEnd, 0);
    paths = std::exchange(other.paths, emptyPathSets());
    animInfo = std::exchange(other.animInfo, {});
    banks = std::exchange(other.banks, {});
    unknownTags = std::exchange(other.unknownTags, 0);
    return *this;
}

// Linear scan returning the first object with the name, or null when none has it.
const ScxObject* Scx::findByName(const std::string& name) const {
    for (const ScxObject& object : objects) {
        if (object.name == name) return &object;
    }
    return nullptr;
}

// Compares the signed 16-bit id; the first match wins, and null comes back when none matches.
const ScxObject* Scx::findById(std::int16_t id) const {
    for (const ScxObject& object : objects) {
        if (object.id == id) return &object;
    }
    return nullptr;
}

Result<Scx> parseScx(std::span<const std::uint8_t> data) {
    if (data.size() < kPayloadStart) return Error{"SCX: file too short"};
    if (le::u32(data.data()) != kMagic) return Error{"SCX: missing 0x00DEAD00 magic (Bad Format)"};
    const std::uint32_t version = le::u32(data.data() + 4);
    if (version != kVersion) return Error{"SCX: version " + std::to_string(version) + " (expected 5)"};
    const std::uint32_t payloadSize = le::u32(data.data() + 12);
    // kPayloadStart is 64-bit, so the sum cannot wrap even for a payload size near 2^32.
    if (kPayloadStart + payloadSize > data.size()) return Error{"SCX: truncated payload"};
    return Parser(data, payloadSize).run();
}

}  // namespace velmora::formats
