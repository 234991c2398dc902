// Checks of the committed shader table with the shader tools themselves: the table must be
// exactly what the generator makes from the sources, every module must validate, and the
// tools' reflection must agree with the binding model. Skipped where the tools are missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "mini_json.h"
#include "process_runner.h"
#include "render/shaders/shader_table.h"
#include "shader_expectations.h"

#ifndef VELMORA_SOURCE_DIR
#error "VELMORA_SOURCE_DIR must name the source tree"
#endif

namespace velmora::render {
namespace {

using test::Json;
using test::ProcessResult;
using test::ShaderExpectation;
using test::Stage;
using test::TempFolder;

const std::filesystem::path kSourceDir = VELMORA_SOURCE_DIR;

class ShaderToolsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp_.ok()) << "cannot make a temporary folder"; }

    ProcessResult run(const std::vector<std::string>& argv) {
        return test::runProcess(argv, temp_.path() / ("output-" + std::to_string(++runs_) + ".txt"));
    }

    // Skips the test (returns false) when the tool cannot be run at all.
    bool haveTool(const std::string& tool, const std::string& versionArgument) {
        const ProcessResult r = run({tool, versionArgument});
        if (!r.started) {
            skipReason_ = tool + " is not installed (package glslang-tools, spirv-tools or spirv-cross); "
                                 "scripts/setup.sh installs the shader tools";
            return false;
        }
        return true;
    }

    std::filesystem::path writeModule(const GeneratedShader& shader) {
        const auto path = temp_.path() / (std::string(shader.name) + ".spv");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(shader.spirv), static_cast<std::streamsize>(shader.spirvSize));
        return path;
    }

    TempFolder temp_;
    int runs_ = 0;
    std::string skipReason_;
};

TEST_F(ShaderToolsTest, CommittedTableIsExactlyWhatTheGeneratorMakesFromTheSources) {
    const auto script = kSourceDir / "scripts" / "gen_shaders.py";
    const auto committed = kSourceDir / "render" / "shaders" / "shader_table_data.cpp";
    const auto outDir = temp_.path() / "generated";
    const ProcessResult r = run({"python3", script.string(), "--source-dir", (kSourceDir / "render" / "shaders").string(),
                                 "--output-dir", outDir.string()});
    if (!r.started) GTEST_SKIP() << "python3 is not installed: cannot regenerate the shader table";
    if (r.exitCode == 3) GTEST_SKIP() << "cannot regenerate the shader table: " << r.output;
    ASSERT_EQ(r.exitCode, 0) << r.output;

    const std::string fresh = test::readFile(outDir / "shader_table_data.cpp");
    const std::string stored = test::readFile(committed);
    ASSERT_FALSE(fresh.empty());
    if (fresh == stored) return;
    // Name the first line that differs, so that the failure says which shader moved.
    std::size_t line = 1, at = 0;
    while (at < fresh.size() && at < stored.size() && fresh[at] == stored[at]) {
        if (fresh[at] == '\n') ++line;
        ++at;
    }
    const auto lineOf = [at](const std::string& s) {
        const auto start = s.rfind('\n', at == 0 ? 0 : at - 1);
        const auto begin = start == std::string::npos ? 0 : start + 1;
        return s.substr(begin, std::min<std::size_t>(s.find('\n', begin) - begin, 160));
    };
    FAIL() << "render/shaders/shader_table_data.cpp is out of date; run scripts/gen_shaders.py.\n"
           << "first difference at line " << line << ":\n  committed: " << lineOf(stored)
           << "\n  generated: " << lineOf(fresh);
}

TEST_F(ShaderToolsTest, EveryModulePassesTheSpirvValidatorForVulkan10) {
    if (!haveTool("spirv-val", "--version")) GTEST_SKIP() << skipReason_;
    for (const GeneratedShader& shader : kGeneratedShaders) {
        const ProcessResult r = run({"spirv-val", "--target-env", "vulkan1.0", writeModule(shader).string()});
        EXPECT_EQ(r.exitCode, 0) << shader.name << ": " << r.output;
    }
}

TEST_F(ShaderToolsTest, ToolReflectionAgreesWithTheBindingModelAndBlockLayouts) {
    if (!haveTool("spirv-cross", "--revision")) GTEST_SKIP() << skipReason_;
    const auto& expectations = test::shaderExpectations();
    for (std::size_t i = 0; i < kGeneratedShaderCount; ++i) {
        const GeneratedShader& shader = kGeneratedShaders[i];
        const ShaderExpectation& e = expectations[i];
        SCOPED_TRACE(shader.name);
        const ProcessResult r = run({"spirv-cross", writeModule(shader).string(), "--reflect"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto parsed = test::JsonParser(r.output).parse();
        ASSERT_TRUE(parsed.has_value()) << r.output;
        const Json& j = *parsed;

        const auto& entries = j.arrayAt("entryPoints");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].textAt("name"), "main");
        EXPECT_EQ(entries[0].textAt("mode"), e.stage == Stage::Vertex ? "vert" : "frag");

        // Samplers at set 2 (0 in a vertex shader), bindings 0.., storage after them,
        // uniforms at set 1 or 3.
        std::vector<std::pair<int, int>> textures, storage, uniforms;
        for (const Json& t : j.arrayAt("textures")) textures.push_back({t.intAt("set"), t.intAt("binding")});
        for (const Json& s : j.arrayAt("ssbos")) storage.push_back({s.intAt("set"), s.intAt("binding")});
        for (const Json& u : j.arrayAt("ubos")) {
            uniforms.push_back({u.intAt("set"), u.intAt("binding")});
            EXPECT_EQ(u.intAt("block_size"), static_cast<int>(e.uniformBlockBytes)) << u.textAt("name");
        }
        std::sort(textures.begin(), textures.end());
        std::vector<std::pair<int, int>> wantTextures, wantStorage, wantUniforms;
        const int texSet = e.stage == Stage::Vertex ? 0 : 2;
        for (std::uint32_t k = 0; k < e.samplers; ++k) wantTextures.push_back({texSet, static_cast<int>(k)});
        for (std::uint32_t k = 0; k < e.storageBuffers; ++k) {
            wantStorage.push_back({texSet, static_cast<int>(e.samplers + k)});
        }
        if (e.uniformBuffers > 0) wantUniforms.push_back({e.stage == Stage::Vertex ? 1 : 3, 0});
        EXPECT_EQ(textures, wantTextures);
        EXPECT_EQ(storage, wantStorage);
        EXPECT_EQ(uniforms, wantUniforms);
        EXPECT_TRUE(j.arrayAt("images").empty());  // no storage textures

        // The fade shift's code rows: an array of four-word vectors, 16 bytes each. The
        // lights: an array of 64-byte records of four four-float vectors.
        for (const Json& s : j.arrayAt("ssbos")) {
            const Json* types = j.get("types");
            ASSERT_NE(types, nullptr);
            const Json* block = types->get(s.textAt("type"));
            ASSERT_NE(block, nullptr);
            const auto& members = block->arrayAt("members");
            ASSERT_EQ(members.size(), 1u);
            if (std::string_view(shader.name) == "ui_shift_vs") {
                EXPECT_EQ(members[0].textAt("type"), "uvec4");
                EXPECT_EQ(members[0].intAt("array_stride"), 16);
                continue;
            }
            EXPECT_EQ(members[0].intAt("array_stride"), 64);
            const Json* light = types->get(members[0].textAt("type"));
            ASSERT_NE(light, nullptr);
            const auto& fields = light->arrayAt("members");
            ASSERT_EQ(fields.size(), 4u);
            for (std::size_t f = 0; f < fields.size(); ++f) {
                EXPECT_EQ(fields[f].textAt("type"), "vec4");
                EXPECT_EQ(fields[f].intAt("offset"), static_cast<int>(16 * f));
            }
        }

        std::vector<int> inputs, outputs;
        for (const Json& v : j.arrayAt("inputs")) inputs.push_back(v.intAt("location"));
        for (const Json& v : j.arrayAt("outputs")) outputs.push_back(v.intAt("location"));
        std::sort(inputs.begin(), inputs.end());
        std::sort(outputs.begin(), outputs.end());
        EXPECT_EQ(inputs, e.inputs);
        EXPECT_EQ(outputs, e.outputs);
    }
}

TEST_F(ShaderToolsTest, FilmGrainUniformsAreTwoFloatsThenTwoUnsignedWords) {
    if (!haveTool("spirv-cross", "--revision")) GTEST_SKIP() << skipReason_;
    const ProcessResult r = run({"spirv-cross", writeModule(*findGeneratedShader("film_grain")).string(), "--reflect"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto j = test::JsonParser(r.output).parse();
    ASSERT_TRUE(j.has_value());
    const auto& ubos = j->arrayAt("ubos");
    ASSERT_EQ(ubos.size(), 1u);
    const Json* block = j->get("types")->get(ubos[0].textAt("type"));
    ASSERT_NE(block, nullptr);
    const auto& members = block->arrayAt("members");
    ASSERT_EQ(members.size(), 4u);
    const char* types[] = {"float", "float", "uint", "uint"};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(members[k].textAt("type"), types[k]);
        EXPECT_EQ(members[k].intAt("offset"), static_cast<int>(4 * k));
    }
}

}  // namespace
}  // namespace velmora::render
