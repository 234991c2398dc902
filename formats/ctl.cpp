/*
 * Parses a CE70 move-graph file into tables of moves, profiles and animation banks. After an
 * 88-byte header and 32-byte table records, a single Cursor walks the sections strictly in file
 * order: move records, names, children, parents, the optional per-move blocks, profile records,
 * items and actions, voices, then banks. Every per-move section visits moves table by table
 * through eachMove, so the order of these calls is the layout of the file. MoveSource keeps
 * pointers into the input for record bytes used later (the id counts, the link word and the name
 * field). The last step turns stored move ids into indices.
 */
#include "formats/ctl.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "formats/le_bytes.h"

namespace velmora::formats {

namespace {

// The header must hold at least this much, since the table count sits at byte 12 and the profile
// count at byte 76.
constexpr std::uint64_t kHeaderBytes = 88;
constexpr std::uint64_t kTableBytes = 32;
constexpr std::uint64_t kMoveBytes = 88;
constexpr std::uint64_t kNameBytes = 12;
// Each profile record has group fields at 12 + 12g and 16 + 12g.
constexpr std::uint64_t kProfileBytes = 156;
constexpr std::uint64_t kItemBytes = 16;
constexpr std::uint64_t kVoiceBytes = 32;

// The running cursor over the sections that follow the move records.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> data, std::uint64_t at) : data_(data), at_(at) {}

    // The next `size` bytes, or null when they pass the end of the file.
    const std::uint8_t* take(std::uint64_t size) {
        if (!le::fits(data_.size(), at_, size)) return nullptr;
        const std::uint8_t* p = data_.data() + at_;
        at_ += size;
        return p;
    }
    // Whether `count` records of `size` bytes remain.
    bool has(std::uint64_t count, std::uint64_t size) const {
        // Dividing instead of multiplying keeps a huge count from overflowing. This relies on the
        // position never passing the end, which take and the group table check ensure. The size
        // must not be zero.
        return (data_.size() - at_) / size >= count;
    }
    std::uint64_t position() const { return at_; }

private:
    std::span<const std::uint8_t> data_;
    std::uint64_t at_;
};

Error truncated(const char* section) { return Error{std::string("CTL: truncated section: ") + section}; }

// Only named moves carry an entry in the names section and own or share an animation bank.
bool isNamed(const CtlMove& move) { return (move.flags & kCtlMoveUnnamed) == 0; }

// Bank names match without regard to ASCII letter case, on the stored bytes.
std::string bankKey(const std::uint8_t* field) {
    std::string key;
    for (std::size_t i = 0; i < kNameBytes && field[i] != 0; ++i) {
        const char c = static_cast<char>(field[i]);
        key.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return key;
}

// The pointers are into the input data and are used only while parseCtl runs. nameField stays null
// for unnamed moves.
struct MoveSource {
    const std::uint8_t* record;
    const std::uint8_t* nameField = nullptr;
};

// Decodes the fixed fields of an 88-byte move record. The link word at byte 40 and the parent and
// child counts at bytes 86 and 87 are read later from the record itself.
CtlMove readMove(const std::uint8_t* p, std::uint32_t recordOffset) {
    CtlMove move;
    move.recordOffset = recordOffset;
    move.id = le::u32(p);
    move.inputKey = le::u32(p + 4);
    move.flags = le::u32(p + 8);
    move.param2 = le::u32(p + 12);
    move.windowStart = le::f32(p + 16);
    move.windowEnd = le::f32(p + 20);
    move.param3 = le::f32(p + 24);
    move.throwOffset = le::vec3(p + 28);
    move.duelWord = le::u32(p + 44);
    move.damage = le::i32(p + 48);
    move.attackFlags = le::u32(p + 52);
    move.reactionIds = {le::i32(p + 56), le::i32(p + 60)};
    move.hitWindowStart = le::f32(p + 64);
    move.hitWindowEnd = le::f32(p + 68);
    move.hitFlags = le::u16(p + 72);
    move.strikingParts = le::u16(p + 74);
    for (std::size_t i = 0; i < move.moveWords.size(); ++i) move.moveWords[i] = le::u16(p + 76 + 2 * i);
    return move;
}

}  // namespace

// Linear search; with duplicate ids the first table wins.
const CtlTable* CtlFile::findTable(std::uint32_t id) const {
    for (const CtlTable& table : tables) {
        if (table.id == id) return &table;
    }
    return nullptr;
}

int CtlFile::firstTable() const {
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // Bit 0 of a table's flags marks it; -1 means no table has it.
        if (tables[i].flags & 1u) return static_cast<int>(i);
    }
    return -1;
}

// Returns the first move flagged as a start in the table, or a default CtlRef when the index is
// out of range or no move is flagged.
CtlRef CtlFile::startMove(int table) const {
    if (table < 0 || static_cast<std::size_t>(table) >= tables.size()) return {};
    const auto& moves = tables[static_cast<std::size_t>(table)].moves;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (moves[i].flags & kCtlMoveStart) return {table, static_cast<std::int32_t>(i)};
    }
    return {};
}

const CtlProfile* CtlFile::findProfile(std::uint32_t id) const {
    for (const CtlProfile& profile : profiles) {
        if (profile.id == id) return &profile;
    }
    return nullptr;
}

const CtlMove* CtlFile::move(CtlRef ref) const {
    // Negative or out-of-range indices give null instead of throwing.
    if (ref.table < 0 || ref.move < 0 || static_cast<std::size_t>(ref.table) >= tables.size()) return nullptr;
    const auto& moves = tables[static_cast<std::size_t>(ref.table)].moves;
    if (static_cast<std::size_t>(ref.move) >= moves.size()) return nullptr;
    return &moves[static_cast<std::size_t>(ref.move)];
}

std::size_t CtlFile::moveCount() const {
    std::size_t count = 0;
    for (const CtlTable& table : tables) count += table.moves.size();
    return count;
}

Result<CtlFile> parseCtl(std::span<const std::uint8_t> data) {
    const std::uint8_t* bytes = data.data();
    // The magic check needs the full header size too, so all later header reads stay inside the
    // data.
    if (data.size() < kHeaderBytes || bytes[0] != 'C' || bytes[1] != 'E' || bytes[2] != '7' || bytes[3] != '0') {
        return Error{"CTL: missing \"CE70\" magic"};
    }
    CtlFile file;
    file.headerWord = le::u32(bytes + 4);
    const std::uint32_t tableCount = le::u32(bytes + 12);
    const std::uint32_t profileCount = le::u32(bytes + 76);
    // 32 x a 32-bit count is computed in 64 bits and cannot overflow.
    if (!le::fits(data.size(), kHeaderBytes, kTableBytes * tableCount)) return Error{"CTL: truncated group table"};

    // Move records, table by table.
    std::vector<std::vector<MoveSource>> sources(tableCount);
    file.tables.resize(tableCount);
    // The move records of all tables follow the table records back to back, in table order.
    Cursor cursor(data, kHeaderBytes + kTableBytes * tableCount);
    for (std::uint32_t t = 0; t < tableCount; ++t) {
        const std::uint8_t* record = bytes + kHeaderBytes + kTableBytes * t;
        CtlTable& table = file.tables[t];
        table.id = le::u32(record);
        const std::uint32_t moveCount = le::u32(record + 4);
        table.flags = le::u32(record + 8);
        table.name = le::text(record + 20, 12);
        // The count is checked before reserving, so a huge count fails without a large allocation.
        // Inside the loop take then never returns null.
        if (!cursor.has(moveCount, kMoveBytes)) return Error{"CTL: truncated move array"};
        table.moves.reserve(moveCount);
        sources[t].reserve(moveCount);
        for (std::uint32_t m = 0; m < moveCount; ++m) {
            const auto offset = static_cast<std::uint32_t>(cursor.position());
            const std::uint8_t* p = cursor.take(kMoveBytes);
            table.moves.push_back(readMove(p, offset));
            sources[t].push_back({p});
        }
    }

    // Every per-move section walks the moves in the same order.
    auto eachMove = [&](auto&& visit) -> Result<bool> {
        for (std::size_t t = 0; t < file.tables.size(); ++t) {
            auto& moves = file.tables[t].moves;
            for (std::size_t m = 0; m < moves.size(); ++m) {
                if (auto r = visit(moves[m], sources[t][m]); !r) return r;
            }
        }
        return true;
    };
    // The count is a single byte, so a list holds at most 255 ids of 4 bytes each.
    auto readIds = [&](std::uint8_t count, std::vector<std::int32_t>& ids, const char* section) -> Result<bool> {
        const std::uint8_t* p = cursor.take(4u * count);
        if (!p) return truncated(section);
        ids.resize(count);
        for (std::uint8_t i = 0; i < count; ++i) ids[i] = le::i32(p + 4u * i);
        return true;
    };

    auto names = eachMove([&](CtlMove& move, MoveSource& source) -> Result<bool> {
        if (!isNamed(move)) return true;
        const std::uint8_t* p = cursor.take(kNameBytes);
        if (!p) return truncated("names");
        move.name = le::text(p, kNameBytes);
        // The stored field is what bankKey later reads. The decoded name is not used for that.
        source.nameField = p;
        return true;
    });
    if (!names) return names.error();

    // Child and parent lists hold move ids until they are resolved at the end.
    auto children = eachMove([&](CtlMove& move, MoveSource& source) {
        return readIds(source.record[87], move.children, "children");
    });
    if (!children) return children.error();
    auto parents = eachMove([&](CtlMove& move, MoveSource& source) {
        return readIds(source.record[86], move.parents, "parents");
    });
    if (!parents) return parents.error();

    auto rotations = eachMove([&](CtlMove& move, MoveSource&) -> Result<bool> {
        if (!(move.flags & kCtlMoveRotation)) return true;
        // A rotation block is 24 bytes, but only its first 20 are decoded; the last four are
        // skipped.
        const std::uint8_t* p = cursor.take(24);
        if (!p) return truncated("move blocks");
        move.hasRotation = 1;
        move.rotationStart = le::f32(p);
        move.rotationEnd = le::f32(p + 4);
        move.rotation = le::vec3(p + 8);
        return true;
    });
    if (!rotations) return rotations.error();
    auto translations = eachMove([&](CtlMove& move, MoveSource&) -> Result<bool> {
        if (!(move.flags & kCtlMoveTranslation)) return true;
        // A translation block is 20 bytes: start, end, then a three-float vector.
        const std::uint8_t* p = cursor.take(20);
        if (!p) return truncated("move blocks");
        move.hasTranslation = 1;
        move.translationStart = le::f32(p);
        move.translationEnd = le::f32(p + 4);
        move.translation = le::vec3(p + 8);
        return true;
    });
    if (!translations) return translations.error();
    auto scripts = eachMove([&](CtlMove& move, MoveSource&) -> Result<bool> {
        if (!(move.flags & kCtlMoveScript)) return true;
        const std::uint8_t* p = cursor.take(kNameBytes);
        if (!p) return truncated("move blocks");
        move.script = le::text(p, kNameBytes);
        return true;
    });
    if (!scripts) return scripts.error();
    auto extras = eachMove([&](CtlMove& move, MoveSource&) -> Result<bool> {
        if (!(move.flags & kCtlMoveExtra)) return true;
        const std::uint8_t* p = cursor.take(40);
        if (!p) return truncated("move blocks");
        move.hasExtra = 1;
        for (std::size_t i = 0; i < move.extra.size(); ++i) move.extra[i] = le::u32(p + 4 * i);
        return true;
    });
    if (!extras) return extras.error();

    // Profiles: the records, then every group's item entries, then every entry's actions.
    if (!cursor.has(profileCount, kProfileBytes)) return truncated("profiles");
    file.profiles.resize(profileCount);
    std::vector<std::vector<std::uint32_t>> itemCounts(profileCount);
    for (std::size_t i = 0; i < file.profiles.size(); ++i) {
        CtlProfile& profile = file.profiles[i];
        const std::uint8_t* p = cursor.take(kProfileBytes);
        profile.id = le::u32(p);
        profile.values = {le::u16(p + 4), le::u16(p + 6), le::u16(p + 8), le::u16(p + 10)};
        for (std::size_t g = 0; g < profile.groups.size(); ++g) {
            profile.groups[g].value = le::u32(p + 12 + 12 * g);
            // Item counts are kept aside because all items come after all profile records.
            itemCounts[i].push_back(le::u32(p + 16 + 12 * g));
        }
    }
    std::vector<std::uint32_t> actionCounts;
    for (std::size_t i = 0; i < file.profiles.size(); ++i) {
        // Twelve groups are walked per profile, using the counts gathered above.
        for (std::size_t g = 0; g < 12; ++g) {
            const std::uint32_t count = itemCounts[i][g];
            if (!cursor.has(count, kItemBytes)) return truncated("profile items");
            auto& items = file.profiles[i].groups[g].items;
            items.resize(count);
            for (CtlProfileItem& item : items) {
                const std::uint8_t* p = cursor.take(kItemBytes);
                item.code = le::u32(p);
                // Action counts are collected flat, in the same profile, group and item order that
                // the next loop walks with `entry`. Item bytes 8 to 11 are skipped.
                actionCounts.push_back(le::u32(p + 4));
                item.argument = le::u32(p + 12);
            }
        }
    }
    std::size_t entry = 0;
    for (CtlProfile& profile : file.profiles) {
        for (CtlProfileGroup& group : profile.groups) {
            for (CtlProfileItem& item : group.items) {
                const std::uint32_t count = actionCounts[entry++];
                if (!cursor.has(count, 4)) return truncated("profile actions");
                item.actions.resize(count);
                // has() has just guaranteed the bytes, so take cannot return null here.
                for (std::uint32_t& action : item.actions) action = le::u32(cursor.take(4));
            }
        }
    }

    auto voices = eachMove([&](CtlMove& move, MoveSource&) -> Result<bool> {
        // The voice flag is tested on flagsByte(), not on flags. Each voice block starts with an
        // 8-byte head whose first word is the count.
        if (!(move.flagsByte() & kCtlMoveVoices)) return true;
        const std::uint8_t* header = cursor.take(8);
        if (!header) return truncated("voices");
        const std::uint32_t count = le::u32(header);
        if (!cursor.has(count, kVoiceBytes)) return truncated("voices");
        move.voices.resize(count);
        for (CtlVoice& voice : move.voices) {
            const std::uint8_t* p = cursor.take(kVoiceBytes);
            voice.words = {le::u32(p), le::u32(p + 4), le::u32(p + 8), le::u32(p + 12)};
            voice.param = le::u32(p + 16);
            voice.spriteId = le::u16(p + 20);
            voice.arg = le::i16(p + 22);
            // Voice bytes 26 and 27 are not decoded.
            voice.nodeKind = p[24];
            voice.mode = p[25];
            voice.tail = le::u32(p + 28);
        }
        return true;
    });
    if (!voices) return voices.error();

    // Banks: one per distinct name, each over a private copy of its bytes so that reads
    // past a track's last key stay within the bank's own data.
    std::uint64_t budget = detail::kDecodeBudgetBytes;
    std::unordered_map<std::string, std::int32_t> bankByName;
    auto banks = eachMove([&](CtlMove& move, MoveSource& source) -> Result<bool> {
        if (!isNamed(move)) return true;
        std::string key = bankKey(source.nameField);
        // A later move whose name matches an earlier one, ignoring case, reuses that bank and
        // consumes nothing from the cursor. Banks are therefore stored in first-appearance order
        // and appear once in the file.
        if (auto found = bankByName.find(key); found != bankByName.end()) {
            move.bank = found->second;
            return true;
        }
        const std::uint8_t* sizeField = cursor.take(4);
        if (!sizeField) return truncated("animation banks");
        const std::uint32_t size = le::u32(sizeField);
        const std::uint8_t* p = cursor.take(size);
        if (!p) return truncated("animation banks");
        // The shared copy is what the bank's tracks keep, so their reads past the last key reach
        // only this bank's bytes.
        auto copy = std::make_shared<const std::vector<std::uint8_t>>(p, p + size);
        auto bank = detail::parseAnimBankWithBudget(*copy, 0, copy, budget);
        // Any bank failure, including an exhausted budget, is reported as a truncated section.
        if (!bank) return truncated("animation banks");
        move.bank = static_cast<std::int32_t>(file.banks.size());
        file.banks.push_back(std::move(bank).value());
        bankByName.emplace(std::move(key), move.bank);
        return true;
    });
    if (!banks) return banks.error();

    // References: parents and children within their own table, links across tables (the
    // first table holding the id, and the first such move in it).
    std::unordered_map<std::uint32_t, CtlRef> firstAnywhere;
    for (std::size_t t = 0; t < file.tables.size(); ++t) {
        const auto& moves = file.tables[t].moves;
        for (std::size_t m = 0; m < moves.size(); ++m) {
            // emplace keeps the first entry for an id, so duplicates resolve to the earliest table
            // and then the earliest move in it.
            firstAnywhere.emplace(moves[m].id, CtlRef{static_cast<std::int32_t>(t), static_cast<std::int32_t>(m)});
        }
    }
    for (std::size_t t = 0; t < file.tables.size(); ++t) {
        CtlTable& table = file.tables[t];
        std::unordered_map<std::uint32_t, std::int32_t> firstHere;
        for (std::size_t m = 0; m < table.moves.size(); ++m) {
            firstHere.emplace(table.moves[m].id, static_cast<std::int32_t>(m));
        }
        for (std::size_t m = 0; m < table.moves.size(); ++m) {
            CtlMove& move = table.moves[m];
            const std::uint8_t* record = sources[t][m].record;
            // Parent and child ids are replaced with move indices within the same table. A missing
            // id fails the whole file.
            for (std::int32_t& parent : move.parents) {
                auto found = firstHere.find(static_cast<std::uint32_t>(parent));
                if (found == firstHere.end()) return Error{"CTL: parent not found in table " + table.name};
                parent = found->second;
            }
            for (std::int32_t& child : move.children) {
                auto found = firstHere.find(static_cast<std::uint32_t>(child));
                if (found == firstHere.end()) return Error{"CTL: child not found in table " + table.name};
                child = found->second;
            }
            // The link is read from record byte 40; 0 means no link, which leaves move.link unset.
            const std::uint32_t link = le::u32(record + 40);
            if (link != 0) {
                auto found = firstAnywhere.find(link);
                if (found == firstAnywhere.end()) {
                    return Error{"CTL: link not found (move " + std::to_string(move.id) + ")"};
                }
                move.link = found->second;
            }
        }
    }

    // The position after the last section read; any trailing bytes are ignored.
    file.byteCount = static_cast<std::size_t>(cursor.position());
    return file;
}

}  // namespace velmora::formats
