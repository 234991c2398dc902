/*
 * Checks every generated shader table entry, with its name, SPIR-V bytes and Metal source text,
 * against the expectations in test::shaderExpectations. The SPIR-V form is parsed with
 * test::readSpirv into a SpirvModule and compared on header, entry point, capabilities, execution
 * modes, resource set and binding, interface locations with flat, centroid and sample-mask
 * decorations, and agreement between paired vertex and fragment stages. The Metal form is checked
 * by plain string scanning that relies on its exact layout: a "main0(" entry point, parameters
 * separated by ", ", a closing ")\n" and "[[kind(slot)]]" attributes.
 */
#include "render/shaders/shader_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "shader_expectations.h"
#include "spirv_module.h"

namespace velmora::render {
namespace {

using test::ResourceSlot;
using test::ShaderExpectation;
using test::SpirvModule;
using test::Stage;
namespace spv = test::spv;

// Linear strcmp search over the expectations. Returns nullptr when no entry has that name.
const ShaderExpectation* expectationFor(const char* name) {
    for (const auto& e : test::shaderExpectations()) {
        if (std::strcmp(e.name, name) == 0) return &e;
    }
    return nullptr;
}

// A parse failure is recorded and an empty module returned, so the test goes on to fail its later
// checks instead of throwing from value().
SpirvModule moduleOf(const GeneratedShader& shader) {
    auto m = test::readSpirv(shader.spirv, static_cast<std::size_t>(shader.spirvSize));
    EXPECT_TRUE(m.has_value()) << shader.name;
    return m.value_or(SpirvModule{});
}

// The table must follow the expectation order exactly. Lookup must return the table's own entry
// and reject case changes, prefixes, trailing spaces and the empty string.
TEST(ShaderTableTest, HoldsTheSeventeenShadersInTableOrderAndFindsThemByExactName) {
    const auto& expected = test::shaderExpectations();
    ASSERT_EQ(expected.size(), kGeneratedShaderCount);
    for (std::size_t i = 0; i < kGeneratedShaderCount; ++i) {
        EXPECT_STREQ(kGeneratedShaders[i].name, expected[i].name) << i;
        EXPECT_EQ(findGeneratedShader(expected[i].name), &kGeneratedShaders[i]);
    }
    for (const char* unknown : {"", "ui", "UI_VS", "ui_vs ", "v3de_main_ms2", "ssao"}) {
        EXPECT_EQ(findGeneratedShader(unknown), nullptr) << unknown;
    }
}

TEST(ShaderTableTest, EverySpirvFormIsALittleEndianSpirv10ModuleWithEntryPointMain) {
    for (const GeneratedShader& shader : kGeneratedShaders) {
        SCOPED_TRACE(shader.name);
        // At least the five header words, and a whole number of 32-bit words.
        ASSERT_GE(shader.spirvSize, 20u);
        ASSERT_EQ(shader.spirvSize % 4, 0u);
        const std::uint8_t header[8] = {0x03, 0x02, 0x23, 0x07, 0x00, 0x00, 0x01, 0x00};
        // Compared byte by byte, so the check depends on the order in which the header words are
        // stored.
        EXPECT_EQ(std::memcmp(shader.spirv, header, sizeof header), 0);
        // 4-byte alignment lets the bytes be read directly as 32-bit words.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(shader.spirv) % 4, 0u);
        const SpirvModule m = moduleOf(shader);
        EXPECT_EQ(m.version, 0x00010000u);
        ASSERT_EQ(m.entryNames.size(), 1u);
        EXPECT_EQ(m.entryNames[0], "main");
        const ShaderExpectation* e = expectationFor(shader.name);
        ASSERT_NE(e, nullptr);
        // Execution model 0 is Vertex and 4 is Fragment in SPIR-V.
        EXPECT_EQ(m.executionModels[0], e->stage == Stage::Vertex ? 0u : 4u);
    }
}

TEST(ShaderTableTest, CapabilitiesAndExecutionModesAreOnlyThoseTheShadersNeed) {
    for (const GeneratedShader& shader : kGeneratedShaders) {
        SCOPED_TRACE(shader.name);
        const ShaderExpectation& e = *expectationFor(shader.name);
        const SpirvModule m = moduleOf(shader);
        // Shader is always required. The other two capabilities are allowed only when expected,
        // and set equality makes any extra capability fail.
        std::set<std::uint32_t> caps = {spv::Shader};
        if (e.imageQuery) caps.insert(spv::ImageQuery);
        if (e.interpolationFunction) caps.insert(spv::InterpolationFunction);
        EXPECT_EQ(m.capabilities, caps);

        std::set<std::uint32_t> modes;
        // Every fragment shader declares OriginUpperLeft. DepthReplacing is added only for shaders
        // that write depth.
        if (e.stage == Stage::Fragment) modes.insert(spv::OriginUpperLeft);
        if (e.writesDepth) modes.insert(spv::DepthReplacing);
        EXPECT_EQ(m.executionModes, modes);
        // The per-sample colour key interpolates the texture coordinate at each sample.
        EXPECT_EQ(m.glslInstructions.count(spv::kGlslInterpolateAtSample) != 0, e.interpolationFunction);
    }
}

// Lists the module's resources as kind, set and binding, sorted so the comparison ignores
// declaration order. Storage-class StorageBuffer variables, and Uniform ones whose pointee type is
// decorated BufferBlock, count as storage buffers. Other Uniform variables are uniform buffers,
// and UniformConstant variables count as samplers.
std::vector<ResourceSlot> reflectedSlots(const SpirvModule& m) {
    std::vector<ResourceSlot> slots;
    for (const auto& [id, variable] : m.variables) {
        const auto set = m.decoration(id, spv::DescriptorSet);
        const auto binding = m.decoration(id, spv::Binding);
        const std::uint32_t storage = variable.first;
        if (storage != spv::UniformConstant && storage != spv::Uniform && storage != spv::StorageBuffer) continue;
        EXPECT_TRUE(set && binding) << "resource without set or binding: " << m.names.count(id);
        ResourceSlot::Kind kind = ResourceSlot::Sampler;
        if (storage == spv::StorageBuffer || m.decorated(m.pointee(id), spv::BufferBlock)) {
            kind = ResourceSlot::StorageBuffer;
        } else if (storage == spv::Uniform) {
            kind = ResourceSlot::UniformBuffer;
        }
        slots.push_back({kind, set.value_or(99), binding.value_or(99)});
    }
    std::sort(slots.begin(), slots.end());
    return slots;
}

struct InterfaceVariable {
    std::uint32_t location;
    bool flat, centroid;
};

// Location-decorated inputs or outputs of one storage class, excluding built-ins, sorted by
// location.
std::vector<InterfaceVariable> interfaceOf(const SpirvModule& m, std::uint32_t storage) {
    std::vector<InterfaceVariable> out;
    for (const auto& [id, variable] : m.variables) {
        if (variable.first != storage || m.decorated(id, spv::BuiltIn)) continue;
        const auto location = m.decoration(id, spv::Location);
        // Built-ins declared as blocks (gl_PerVertex) carry the decoration on their members.
        if (!location) continue;
        out.push_back({*location, m.decorated(id, spv::Flat), m.decorated(id, spv::Centroid)});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
    return out;
}

// Locations only, optionally restricted to flat or centroid variables. Both filters set means both
// must hold.
std::vector<int> locations(const std::vector<InterfaceVariable>& vars, bool onlyFlat = false,
                           bool onlyCentroid = false) {
    std::vector<int> out;
    for (const auto& v : vars) {
        if (onlyFlat && !v.flat) continue;
        if (onlyCentroid && !v.centroid) continue;
        out.push_back(static_cast<int>(v.location));
    }
    return out;
}

TEST(ShaderTableTest, ResourcesSitWhereSdlLooksForThemAndMatchTheCountsRenderersPass) {
    for (const GeneratedShader& shader : kGeneratedShaders) {
        SCOPED_TRACE(shader.name);
        const ShaderExpectation& e = *expectationFor(shader.name);
        const SpirvModule m = moduleOf(shader);
        // Sorted the same way as reflectedSlots, so the two lists line up element by element.
        auto expected = test::expectedSlots(e);
        std::sort(expected.begin(), expected.end());
        const auto actual = reflectedSlots(m);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].kind, expected[i].kind) << i;
            EXPECT_EQ(actual[i].set, expected[i].set) << i;
            EXPECT_EQ(actual[i].binding, expected[i].binding) << i;
        }
    }
}

TEST(ShaderTableTest, InterpolatedValuesUseTheAgreedLocationsAndInterpolation) {
    for (const GeneratedShader& shader : kGeneratedShaders) {
        SCOPED_TRACE(shader.name);
        const ShaderExpectation& e = *expectationFor(shader.name);
        const SpirvModule m = moduleOf(shader);
        const auto inputs = interfaceOf(m, spv::Input);
        const auto outputs = interfaceOf(m, spv::Output);
        EXPECT_EQ(locations(inputs), e.inputs);
        EXPECT_EQ(locations(outputs), e.outputs);
        EXPECT_EQ(locations(inputs, true), e.flatInputs);
        EXPECT_EQ(locations(outputs, true), e.flatOutputs);
        // Centroid is checked on inputs only.
        EXPECT_EQ(locations(inputs, false, true), e.centroidInputs);
        // Multisampled shading reads the coverage and writes its own sample mask.
        bool maskIn = false, maskOut = false;
        // A SampleMask built-in counts as read when its storage class is Input, and as written
        // otherwise. Both must appear exactly for the multisampled shaders.
        for (const auto& [id, variable] : m.variables) {
            if (m.decoration(id, spv::BuiltIn) != std::optional<std::uint32_t>(spv::SampleMask)) continue;
            (variable.first == spv::Input ? maskIn : maskOut) = true;
        }
        EXPECT_EQ(maskIn, e.interpolationFunction);
        EXPECT_EQ(maskOut, e.interpolationFunction);
    }
}

TEST(ShaderTableTest, VertexAndFragmentStagesAgreeOnWhatPassesBetweenThem) {
    const struct {
        const char* vs;
        std::vector<const char*> fs;
    } pairs[] = {
        {"ui_vs", {"ui_color", "ui_texture", "ui_noise", "ui_shift"}},
        {"v3de_vs", {"v3de_main", "v3de_depth", "v3de_main_ms", "v3de_depth_ms"}},
        {"screen_vs", {"ssao_occlusion", "ssao_composite", "film_grain"}},
        {"model_vs", {"model_fs"}},
        {"ui_shift_vs", {"ui_shift"}},
    };
    for (const auto& pair : pairs) {
        // All outputs of the vertex stage, and then only its flat ones.
        const auto produced = locations(interfaceOf(moduleOf(*findGeneratedShader(pair.vs)), spv::Output));
        const auto flatProduced =
            locations(interfaceOf(moduleOf(*findGeneratedShader(pair.vs)), spv::Output), true);
        for (const char* fs : pair.fs) {
            SCOPED_TRACE(fs);
            const auto consumed = interfaceOf(moduleOf(*findGeneratedShader(fs)), spv::Input);
            for (const auto& v : consumed) {
                // Every location a fragment stage reads must be written by the vertex stage.
                EXPECT_NE(std::find(produced.begin(), produced.end(), static_cast<int>(v.location)), produced.end())
                    << v.location;
                // A flat output may be read flat only: the light range must never be blended.
                const bool vsFlat = std::find(flatProduced.begin(), flatProduced.end(),
                                              static_cast<int>(v.location)) != flatProduced.end();
                // Only one direction is checked: a smooth output may still be read flat.
                if (vsFlat) {
                    EXPECT_TRUE(v.flat) << v.location;
                }
            }
        }
    }
}

// The parameter list of the Metal entry point.
std::string metalEntryParameters(const std::string& text, Stage stage) {
    // Text between "vertex main0_out main0(" (or "fragment …") and the next ")\n". Empty when the
    // header is missing, and the rest of the text when no ")\n" follows.
    const std::string head = std::string(stage == Stage::Vertex ? "vertex" : "fragment") + " main0_out main0(";
    const auto at = text.find(head);
    if (at == std::string::npos) return {};
    const auto end = text.find(")\n", at);
    return text.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
}

// One parameter of the entry point: its declaration text, name and [[kind(slot)]] attribute.
struct MetalParameter {
    std::string declaration, name, kind;
    int slot = -1;
};

// Splits on ", " and parses each parameter's name and attribute. Example: "texture2d<float> tex
// [[texture(0)]]" → name "tex", kind "texture", slot 0. A parameter without "[[" keeps an empty
// kind and slot −1.
std::vector<MetalParameter> splitParameters(const std::string& params) {
    std::vector<MetalParameter> out;
    std::size_t at = 0;
    while (at < params.size()) {
        std::size_t end = params.find(", ", at);
        if (end == std::string::npos) end = params.size();
        MetalParameter p;
        p.declaration = params.substr(at, end - at);
        const auto open = p.declaration.find(" [[");
        if (open != std::string::npos) {
            const auto nameStart = p.declaration.rfind(' ', open - 1);
            p.name = p.declaration.substr(nameStart + 1, open - nameStart - 1);
            const std::string attribute = p.declaration.substr(open + 3);
            const auto paren = attribute.find('(');
            // The kind ends at '(' or at ']', so "[[stage_in]]" yields "stage_in".
            p.kind = attribute.substr(0, std::min(paren, attribute.find(']')));
            if (paren != std::string::npos) p.slot = std::atoi(attribute.c_str() + paren + 1);
        }
        out.push_back(p);
        // Skips the separator. After the last parameter, end equals size, so at passes size and
        // the loop ends.
        at = end + 2;
    }
    return out;
}

// Slots of every "[[attribute(n)]]" in the text, in text order.
std::vector<int> attributeSlots(const std::string& text, const std::string& attribute) {
    std::vector<int> out;
    const std::string marker = "[[" + attribute + "(";
    // Every occurrence of "[[name(", with the slot read by atoi right after the parenthesis.
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        out.push_back(std::atoi(text.c_str() + at + marker.size()));
    }
    return out;
}

TEST(ShaderTableTest, MetalFormsUseEntryPointMain0AndSdlsBufferTextureAndSamplerSlots) {
    for (const GeneratedShader& shader : kGeneratedShaders) {
        SCOPED_TRACE(shader.name);
        const ShaderExpectation& e = *expectationFor(shader.name);
        const std::string text = shader.metal;
        EXPECT_EQ(text.size(), std::strlen(shader.metal));
        EXPECT_NE(text.find("#include <metal_stdlib>"), std::string::npos);
        const std::string params = metalEntryParameters(text, e.stage);
        ASSERT_FALSE(params.empty()) << "no " << (e.stage == Stage::Vertex ? "vertex" : "fragment") << " main0";
        // No entry point may still be named main, since it is emitted as main0.
        EXPECT_EQ(text.find(" main("), std::string::npos);

        // Buffers: the uniform block in slot 0, the storage buffer in slot 1. Textures and
        // samplers: 0, 1, ... in the SPIR-V binding order.
        std::vector<int> uniforms, storage;
        std::vector<std::string> textures, samplers;
        for (const MetalParameter& p : splitParameters(params)) {
            if (p.kind == "buffer") {
                // A "constant " parameter is a uniform buffer and one containing "device " a
                // storage buffer. Any other buffer parameter fails the test.
                if (p.declaration.rfind("constant ", 0) == 0) uniforms.push_back(p.slot);
                else if (p.declaration.find("device ") != std::string::npos) storage.push_back(p.slot);
                else ADD_FAILURE() << p.declaration;
            } else if (p.kind == "texture") {
                // Textures and samplers must be numbered 0, 1, … in parameter order.
                EXPECT_EQ(p.slot, static_cast<int>(textures.size())) << p.declaration;
                textures.push_back(p.name);
            } else if (p.kind == "sampler") {
                EXPECT_EQ(p.slot, static_cast<int>(samplers.size())) << p.declaration;
                samplers.push_back(p.name);
            }
        }
        // Every uniform buffer uses slot 0, and storage buffers follow from slot 1.
        EXPECT_EQ(uniforms, std::vector<int>(e.uniformBuffers, 0));
        std::vector<int> storageSlots;
        for (std::uint32_t i = 0; i < e.storageBuffers; ++i) storageSlots.push_back(static_cast<int>(1 + i));
        EXPECT_EQ(storage, storageSlots);
        ASSERT_EQ(textures.size(), e.samplers);
        ASSERT_EQ(samplers.size(), e.samplers);
        const SpirvModule m = moduleOf(shader);
        for (std::uint32_t i = 0; i < e.samplers; ++i) {
            // Each sampler is named after its texture plus "Smplr", and the SPIR-V variable with
            // the texture's name must sit at binding i.
            EXPECT_EQ(samplers[i], textures[i] + "Smplr");
            // The SPIR-V variable of that name sits at binding i.
            bool found = false;
            for (const auto& [id, name] : m.names) {
                if (name != textures[i] || !m.variables.count(id)) continue;
                found = true;
                EXPECT_EQ(m.decoration(id, spv::Binding), std::optional<std::uint32_t>(i)) << name;
            }
            EXPECT_TRUE(found) << textures[i];
        }

        // The depth attribute appears exactly for depth-writing shaders, and the sample mask
        // exactly for the per-sample shaders, which must also interpolate at sample and at
        // centroid.
        EXPECT_EQ(text.find("[[depth(any)]]") != std::string::npos, e.writesDepth);
        EXPECT_EQ(text.find("[[sample_mask]]") != std::string::npos, e.interpolationFunction);
        if (e.interpolationFunction) {
            EXPECT_NE(text.find("interpolate_at_sample("), std::string::npos);
            EXPECT_NE(text.find("interpolate_at_centroid()"), std::string::npos);
        }
        for (int loc : e.flatInputs) {
            // Every flat input must appear as "[[user(locnN), flat]]".
            EXPECT_NE(text.find("[[user(locn" + std::to_string(loc) + "), flat]]"), std::string::npos) << loc;
        }
    }
}

TEST(ShaderTableTest, VertexInputsOfTheMetalFormsUseTheSpirvLocationsAsAttributes) {
    for (const GeneratedShader& shader : kGeneratedShaders) {
        const ShaderExpectation& e = *expectationFor(shader.name);
        if (e.stage != Stage::Vertex) continue;
        SCOPED_TRACE(shader.name);
        // Sorted before comparing, since attributes appear in text order.
        std::vector<int> found = attributeSlots(shader.metal, "attribute");
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, e.inputs);
    }
}

}  // namespace
}  // namespace velmora::render
