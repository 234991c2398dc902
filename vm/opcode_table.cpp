/*
 * Defines the bytecode opcode table and the world-opcode table, and derives from them a 256-entry
 * layout table that the lookup functions index by opcode byte. Each kOpcodes row gives a name, an
 * operand signature of letters and the operand byte total. Each kWorldOps row gives the flags set
 * before and after the host call, a wait state (-1 for none) and a pass mask, where 0 marks the
 * opcodes that block walks still call. buildLayouts runs at compile time, sorting each opcode into
 * Core, Inert, World or Unknown and linking world opcodes to their row. Compile-time checks reject
 * a mistyped row, an unsorted world table, or an opcode claimed by zero or two classes.
 */
#include "vm/opcode_table.h"

namespace velmora::vm {

// opcode, name, signature, operand bytes
constexpr std::array<TagOpcodeInfo, kOpcodeCount> kOpcodes = {{
    {0, "DebugDumpTagBytecode", "", 0},
    {1, "TraceTagBytecodeDump", "", 0},
    {2, "TagOpcodeNop", "", 0},
    {3, "EndTagScriptBlock", "", 0},
    {4, "JumpTagRelative", "j", 2},
    {5, "JumpTagIfTrue", "j", 2},
    {6, "JumpTagIfFalse", "j", 2},
    {7, "PushTagConstantByte", "b", 1},
    {8, "PushTagConstantShort", "v", 2},
    {9, "PushTagConstantInt", "d", 4},
    {10, "PushTagScenarioVariable", "v", 2},
    {11, "DropTagValue", "", 0},
    {12, "ClearTagVariable", "v", 2},
    {13, "SetTagVariableOne", "v", 2},
    {14, "SetTagVariableByte", "vb", 3},
    {15, "SetTagVariableShort", "vv", 4},
    {16, "SetTagVariableInt32", "vd", 6},
    {17, "AssignTagVariableFromVar", "vv", 4},
    {18, "StoreTagValueToVariable", "v", 2},
    {19, "AddTagVariable", "v", 2},
    {20, "SubTagVariable", "v", 2},
    {21, "MulTagVariable", "v", 2},
    {22, "DivTagVariable", "v", 2},
    {23, "AndTagVariable", "v", 2},
    {24, "OrTagVariable", "v", 2},
    {25, "CompareTagEqualValues", "", 0},
    {26, "CompareTagLessThan", "", 0},
    {27, "CompareTagGreaterThan", "", 0},
    {28, "CompareTagLessOrEqual", "", 0},
    {29, "CompareTagGreaterOrEqual", "", 0},
    {30, "CompareTagDifferentValues", "", 0},
    {31, "AddTagOperands", "", 0},
    {32, "SubTagOperands", "", 0},
    {33, "MulTagOperands", "", 0},
    {34, "DivTagOperands", "", 0},
    {35, "BitwiseAndTagOperands", "", 0},
    {36, "BitwiseOrTagOperands", "", 0},
    {37, "LogicalAndTagOperands", "", 0},
    {38, "LogicalOrTagOperands", "", 0},
    {39, "NegateTagOperand", "", 0},
    {40, "LogicalNotTagOperand", "", 0},
    {41, "ComplementTagOperand", "", 0},
    {42, "SwitchTagCaseByte", "jb", 3},
    {43, "SwitchTagCaseShort", "jv", 4},
    {44, "SwitchTagCaseInt", "jd", 6},
    {45, "SwitchTagArea", "v", 2},
    {46, "SwapTagCameraObject", "wv", 4},
    {47, "HandleAreasTag", "vvv", 6},
    {48, "StartTagAreaTransition", "v", 2},
    {49, "HandleObjectCheckTag", "vvv", 6},
    {50, "AddTaggedObject", "vv", 4},
    {51, "HandleObjectRemoveTag", "vv", 4},
    {52, "RemoveTaggedObjectsByFlag", "vv", 4},
    {53, "DebugPrintTagCameraName", "v", 2},
    {54, "InitTagCamera", "", 0},
    {55, "LoadTagAnimBank", "v", 2},
    {56, "SwapTagActiveCharacter", "v", 2},
    {57, "ActivateTagAreaScene", "wvv", 6},
    {58, "LoadTagAreaScene", "wvv", 6},
    {59, "BindSceneObjectToCharacter", "vwv", 6},
    {60, "HandleCharacterPlacementTag", "vwv", 6},
    {61, "LoadTagDialog", "v", 2},
    {62, "StartTagDuel", "vvv", 6},
    {63, "PlayTagPlayerTrack", "v", 2},
    {64, "EnableTagZone", "v", 2},
    {65, "DisableTagZone", "v", 2},
    {66, "HandleObjectSelectTag", "v", 2},
    {67, "HandleObjectActivateTag", "vv", 4},
    {68, "ClearTagActiveObject", "", 0},
    {69, "DetachTagCharacterItem", "v", 2},
    {70, "ShowTagI2DBitmap", "vvv", 6},
    {71, "LoadTagLinkedScene", "vv", 4},
    {72, "UnloadTagLinkedScene", "v", 2},
    {73, "GotoTagSceneAddress", "v", 2},
    {74, "ReservedTagOpcode74", "", 0},
    {75, "ReadTagSelectedObjectId", "v", 2},
    {76, "AttachTagSceneChild", "v", 2},
    {77, "UnlinkTagSceneObject", "v", 2},
    {78, "PlaceTagCharacterInScene", "vv", 4},
    {79, "RemoveTagCharacterFromScene", "v", 2},
    {80, "StartTagSpawnSearch", "v", 2},
    {81, "EndTagFight", "v", 2},
    {82, "TriggerTagCharacterAction", "v", 2},
    {83, "StopTagCharacterShoot", "v", 2},
    {84, "HandleCharactersCombatTag", "vvv", 6},
    {85, "SetTagShootTarget", "vv", 4},
    {86, "ReadTagCharacterStatIntoVar", "vvv", 6},
    {87, "EnableTagAddress", "v", 2},
    {88, "DisableTagAddress", "v", 2},
    {89, "AwaitTagPlayerTrack", "v", 2},
    {90, "ReplaceTagSceneObject", "wv", 4},
    {91, "GetTagActiveCharacterId", "v", 2},
    {92, "DisplayTagMessage", "v", 2},
    {93, "AssignTagCharacterStatFromVar", "vvv", 6},
    {94, "LoadTagBitmap", "v", 2},
    {95, "SetTagCameraEntity", "vvw", 6},
    {96, "WaitTagCameraEntity", "vvv", 6},
    {97, "PositionTagSceneObject", "v", 2},
    {98, "PositionTagObjectAtCharacter", "vv", 4},
    {99, "MoveTagCharacterToObject", "v", 2},
    {100, "SkipTagOperandDword", "d", 4},
    {101, "ReservedTagOpcode101", "", 0},
    {102, "ReservedTagOpcode102", "", 0},
    {103, "PlayTagMusic", "vvv", 6},
    {104, "ShowActivePerso", "", 0},
    {105, "HideActivePerso", "", 0},
    {106, "SetTagCombatFlag", "", 0},
    {107, "ClearTagCombatFlag", "", 0},
    {108, "ReservedTagOpcode108", "", 0},
    {109, "ReservedTagOpcode109", "", 0},
    {110, "ResetTagGameTimer", "", 0},
    {111, "SuspendTagGameTimer", "", 0},
    {112, "ReactivateTagGameTimer", "", 0},
    {113, "SetTagTimerLimitSeconds", "v", 2},
    {114, "SetTagGameTimerFlags", "v", 2},
    {115, "QueryTagGameTimerElapsed", "v", 2},
    {116, "ResetTagInventory", "", 0},
    {117, "ResetTagSpawn", "", 0},
    {118, "BeginTagScreenColorFade", "dvv", 8},
    {119, "BeginTagScreenFlash", "dvv", 8},
    {120, "SetTagVariableRandom", "vvv", 6},
    {121, "SkipTagOperandWord", "w", 2},
    {122, "EnableTagPath", "v", 2},
    {123, "DisableTagPath", "v", 2},
    {124, "ReservedTagOpcode124", "", 0},
    {125, "ReservedTagOpcode125", "", 0},
    {126, "SetTagCameraSceneWait", "vvv", 6},
    {127, "ResetTagPlayerMovement", "", 0},
    {128, "MoveTagObjectsBetweenLists", "vvvv", 8},
    {129, "DisableTagCharacterFallReaction", "", 0},
    {130, "EnableTagCharacterFallReaction", "", 0},
    {131, "StartTagMusicVolumeFade", "vv", 4},
    {132, "EnableTagScreenFade", "", 0},
    {133, "DisableTagScreenFade", "", 0},
    {134, "RestoreTagMirrorNode", "", 0},
    {135, "SuspendTagMirrorNode", "", 0},
    {136, "StartTagCameraShake", "vv", 4},
    {137, "StopTagCutscene", "", 0},
    {138, "EnableTagCharacterLookAt", "v", 2},
    {139, "DisableTagCharacterLookAt", "v", 2},
    {140, "ReservedTagOpcode140", "", 0},
    {141, "ReservedTagOpcode141", "", 0},
    {142, "InsertTagBestTimeAndShowScores", "vvv", 6},
    {143, "StoreTagUnreadObjectId", "v", 2},
    {144, "StartTagSpeechMorph", "vww", 6},
    {145, "StopTagSecondaryAudio", "", 0},
    {146, "EnableTagRadar", "", 0},
    {147, "DisableTagRadar", "", 0},
    {148, "SaveTagObjectSnapshot", "", 0},
    {149, "RestoreTagObjectSnapshot", "", 0},
    {150, "EnableTagRenderBackend1", "", 0},
    {151, "EnableTagRenderBackend0", "", 0},
    {152, "StartTagCinematicScene", "", 0},
}};

// opcode, flagsBefore, flagsAfter, waitState, passMask
constexpr std::array<TagWorldOp, kWorldOpCount> kWorldOps = {{
    {45, 0x01, 0x00, -1, 1},
    {46, 0x10, 0x00, 4, 1},
    {48, 0x00, 0x00, -1, 1},
    {49, 0x00, 0x00, -1, 1},
    {50, 0x00, 0x00, -1, 1},
    {51, 0x00, 0x00, -1, 1},
    {52, 0x00, 0x00, -1, 1},
    {53, 0x00, 0x00, -1, 1},
    {54, 0x00, 0x00, -1, 1},
    {55, 0x00, 0x00, -1, 1},
    {56, 0x00, 0x00, -1, 1},
    {57, 0x10, 0x00, -1, 1},
    {58, 0x10, 0x04, 4, 1},
    {59, 0x10, 0x00, -1, 1},
    {60, 0x00, 0x00, 4, 1},
    {61, 0x10, 0x00, -1, 1},
    {62, 0x10, 0x00, 3, 1},
    {63, 0x10, 0x00, -1, 1},
    {64, 0x00, 0x00, -1, 1},
    {65, 0x00, 0x00, -1, 1},
    {66, 0x00, 0x00, -1, 1},
    {67, 0x00, 0x00, -1, 1},
    {68, 0x00, 0x00, -1, 1},
    {69, 0x00, 0x00, -1, 1},
    {70, 0x10, 0x00, 6, 1},
    {71, 0x00, 0x00, -1, 1},
    {72, 0x00, 0x00, -1, 1},
    {73, 0x10, 0x00, -1, 1},
    {75, 0x00, 0x02, -1, 1},
    {76, 0x00, 0x00, -1, 1},
    {77, 0x00, 0x00, -1, 1},
    {78, 0x00, 0x00, -1, 1},
    {79, 0x00, 0x00, -1, 1},
    {80, 0x00, 0x00, -1, 1},
    {81, 0x00, 0x00, -1, 1},
    {82, 0x00, 0x00, -1, 1},
    {83, 0x00, 0x00, -1, 0},
    {84, 0x00, 0x00, -1, 1},
    {85, 0x00, 0x00, -1, 1},
    {86, 0x00, 0x00, -1, 1},
    {87, 0x00, 0x00, -1, 1},
    {88, 0x00, 0x00, -1, 1},
    {89, 0x10, 0x00, 4, 1},
    {90, 0x10, 0x00, -1, 1},
    {91, 0x00, 0x00, -1, 1},
    {92, 0x10, 0x00, -1, 1},
    {93, 0x00, 0x00, -1, 1},
    {94, 0x10, 0x00, -1, 1},
    {95, 0x10, 0x00, -1, 1},
    {96, 0x10, 0x00, -1, 1},
    {97, 0x00, 0x00, -1, 1},
    {98, 0x00, 0x00, -1, 1},
    {99, 0x00, 0x00, -1, 1},
    {103, 0x00, 0x00, -1, 1},
    {104, 0x00, 0x00, -1, 1},
    {105, 0x00, 0x00, -1, 1},
    {106, 0x00, 0x00, -1, 0},
    {107, 0x00, 0x00, -1, 0},
    {110, 0x00, 0x00, -1, 1},
    {111, 0x00, 0x00, -1, 1},
    {112, 0x00, 0x00, -1, 1},
    {113, 0x00, 0x00, -1, 1},
    {114, 0x00, 0x00, -1, 1},
    {115, 0x00, 0x00, -1, 1},
    {116, 0x00, 0x00, -1, 1},
    {117, 0x00, 0x00, -1, 1},
    {118, 0x10, 0x00, -1, 1},
    {119, 0x10, 0x00, -1, 1},
    {122, 0x10, 0x00, -1, 1},
    {123, 0x10, 0x00, -1, 1},
    {126, 0x10, 0x00, -1, 1},
    {127, 0x00, 0x00, -1, 1},
    {128, 0x00, 0x00, -1, 1},
    {129, 0x10, 0x00, -1, 1},
    {130, 0x10, 0x00, -1, 1},
    {131, 0x00, 0x00, -1, 1},
    {132, 0x00, 0x00, -1, 1},
    {133, 0x00, 0x00, -1, 1},
    {134, 0x00, 0x00, -1, 1},
    {135, 0x00, 0x00, -1, 1},
    {136, 0x00, 0x00, -1, 1},
    {137, 0x00, 0x00, -1, 1},
    {138, 0x10, 0x00, -1, 1},
    {139, 0x10, 0x00, -1, 1},
    {142, 0x00, 0x00, -1, 1},
    {143, 0x00, 0x00, -1, 1},
    {144, 0x00, 0x00, -1, 1},
    {145, 0x00, 0x00, -1, 1},
    {146, 0x00, 0x00, -1, 1},
    {147, 0x00, 0x00, -1, 1},
    {148, 0x00, 0x00, -1, 1},
    {149, 0x00, 0x00, -1, 1},
    {150, 0x00, 0x00, -1, 1},
    {151, 0x00, 0x00, -1, 1},
    {152, 0x00, 0x00, -1, 1},
}};

namespace {

// Opcodes that only consume their operands.
constexpr std::array<std::uint8_t, 14> kInertOpcodes = {0,   1,   2,   74,  100, 101, 102,
                                                        108, 109, 121, 124, 125, 140, 141};

// Core opcodes are 3 through 44 plus 47 and 120; for example, 45 is not core and must therefore
// appear in kWorldOps.
constexpr bool isCoreOpcode(unsigned opcode) {
    return (opcode >= 3 && opcode <= 44) || opcode == 47 || opcode == 120;
}

// Operand byte size of one signature letter; -1 for any other letter makes rowsMatchOpcodes fail
// the build.
constexpr int letterBytes(char letter) {
    switch (letter) {
        case 'b': return 1;
        case 'd': return 4;
        case 'w':
        case 'v':
        case 'j': return 2;
        default: return -1;
    }
}

// Maps a signature letter to its operand kind; 'j' falls to the default branch, and any other
// letter fails the build in rowsMatchOpcodes.
constexpr TagOperandKind letterKind(char letter) {
    switch (letter) {
        case 'b': return TagOperandKind::Byte;
        case 'w': return TagOperandKind::Word;
        case 'v': return TagOperandKind::Value;
        case 'd': return TagOperandKind::Dword;
        default: return TagOperandKind::Jump;
    }
}

constexpr std::array<detail::OpcodeLayout, 256> buildLayouts() {
    std::array<detail::OpcodeLayout, 256> layouts{};
    for (auto& layout : layouts) {
        // Every byte starts as Unknown, with no info row, no operands and worldRow -1, so bytes
        // past the last kOpcodes row decode as unknown.
        layout = detail::OpcodeLayout{nullptr, 0, 0, {}, TagOpcodeClass::Unknown, -1};
    }
    for (const auto& row : kOpcodes) {
        auto& layout = layouts[row.opcode];
        // info points into kOpcodes, which has static storage, so the pointer stays valid for the
        // program's life.
        layout.info = &row;
        layout.operandCount = static_cast<std::uint8_t>(row.signature.size());
        layout.operandBytes = row.operandBytes;
        // kinds holds four entries; the i < 4 bound matches the four-operand limit that
        // rowsMatchOpcodes enforces.
        for (std::size_t i = 0; i < row.signature.size() && i < 4; ++i) {
            layout.kinds[i] = letterKind(row.signature[i]);
        }
        // Order matters: Core or Unknown is set first, then the inert and world lists override it,
        // so a world opcode ends up World with its row index.
        layout.opClass = isCoreOpcode(row.opcode) ? TagOpcodeClass::Core : TagOpcodeClass::Unknown;
    }
    for (std::uint8_t opcode : kInertOpcodes) layouts[opcode].opClass = TagOpcodeClass::Inert;
    for (std::size_t i = 0; i < kWorldOps.size(); ++i) {
        auto& layout = layouts[kWorldOps[i].opcode];
        layout.opClass = TagOpcodeClass::World;
        // Index into kWorldOps that findWorldOp follows.
        layout.worldRow = static_cast<std::int16_t>(i);
    }
    return layouts;
}

// Transcription checks: each one fails the build when a row was typed wrong.
constexpr bool rowsMatchOpcodes() {
    for (std::size_t i = 0; i < kOpcodes.size(); ++i) {
        const auto& row = kOpcodes[i];
        // Row i must carry opcode i, so the table can be indexed directly; an empty name or more
        // than four operands also fails.
        if (row.opcode != i || row.name.empty() || row.signature.size() > 4) return false;
        int bytes = 0;
        for (char letter : row.signature) {
            if (letterBytes(letter) < 0) return false;
            bytes += letterBytes(letter);
        }
        // The letters must add up to the stated byte count, e.g. "dvv" is 4 + 2 + 2 = 8 and "wvv"
        // is 2 + 2 + 2 = 6.
        if (bytes != row.operandBytes) return false;
        // A jump operand is always the first one: its target is counted from the
        // instruction's start.
        for (std::size_t k = 1; k < row.signature.size(); ++k) {
            if (row.signature[k] == 'j') return false;
        }
    }
    return true;
}

constexpr bool worldRowsSorted() {
    for (std::size_t i = 1; i < kWorldOps.size(); ++i) {
        // Strictly ascending opcodes rule out a duplicated world row.
        if (kWorldOps[i - 1].opcode >= kWorldOps[i].opcode) return false;
    }
    // The largest world opcode must lie below kOpcodeCount, so every world row names a kOpcodes
    // row.
    return kWorldOps.back().opcode < kOpcodeCount;
}

// Every opcode is in exactly one of the three classes.
constexpr bool classesPartition() {
    for (unsigned opcode = 0; opcode < kOpcodeCount; ++opcode) {
        // Counts how many of the core range, the inert list and the world table claim this opcode;
        // e.g. 47 is core only and 70 is world only.
        int memberships = isCoreOpcode(opcode) ? 1 : 0;
        for (auto inert : kInertOpcodes) memberships += inert == opcode ? 1 : 0;
        for (const auto& row : kWorldOps) memberships += row.opcode == opcode ? 1 : 0;
        // An opcode that no list names fails the build just as one named twice does.
        if (memberships != 1) return false;
    }
    return true;
}

// Evaluated during compilation, so a mistyped row stops the build rather than showing up at run
// time.
static_assert(rowsMatchOpcodes());
static_assert(worldRowsSorted());
static_assert(classesPartition());

}  // namespace

namespace detail {
// Built once during compilation, so lookups read a constant table.
constexpr std::array<OpcodeLayout, 256> kOpcodeLayouts = buildLayouts();
}  // namespace detail

// Any uint8_t indexes the 256-entry table, so no range check is needed.
TagOpcodeClass opcodeClass(std::uint8_t opcode) { return detail::kOpcodeLayouts[opcode].opClass; }

const TagWorldOp* findWorldOp(unsigned opcode) {
    // The parameter is unsigned, so values above 255 are turned away before indexing.
    if (opcode > 255) return nullptr;
    const int row = detail::kOpcodeLayouts[opcode].worldRow;
    // worldRow -1 marks an opcode that is not a world opcode, which yields nullptr.
    return row < 0 ? nullptr : &kWorldOps[static_cast<std::size_t>(row)];
}

}  // namespace velmora::vm
