/*
 * Gives each TagVm test a fresh FakeTagHost and a TagVm bound to it, plus helpers that put
 * assembled code into pool contexts and turn results into strings that a single EXPECT_EQ can
 * compare.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/tag_assembler.h"
#include "tests/vm/fake_tag_host.h"
#include "vm/tag_vm.h"

namespace velmora::vm::testing {

using testkit::TagAssembler;

class TagVmTest : public ::testing::Test {
protected:
    FakeTagHost host;
    // Members are built in declaration order, so host must stay above vm, which takes it by
    // reference.
    TagVm vm{host};

    // A context over the assembled code, which the context itself keeps alive.
    TagContext& make(const TagAssembler& a, std::uint32_t entry1 = 0, std::uint32_t entry2 = 0,
                     std::uint32_t entry3 = 0, std::uint8_t sceneSlot = 0) {
        // The shared copy goes in as the last argument, so the context holds the very bytes that
        // *bytes refers to.
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(a.bytes());
        TagContext* context = vm.createContext(sceneSlot, *bytes, entry1, entry2, entry3, bytes);
        if (context == nullptr) throw std::logic_error("pool full");
        return *context;
    }

    // A context already running its code from offset 0, as the scene slots start one.
    TagContext& running(const TagAssembler& a) {
        TagContext& context = make(a);
        context.cursor = 0;
        context.waitState = TagWaitState::Running;
        return context;
    }

    static std::string failure(const Result<TagRun>& result) {
        // A success reads as "(ran N)", so comparing it with an expected error message fails
        // visibly instead of silently.
        return result ? "(ran " + std::to_string(result.value().executed) + ")" : result.error().message;
    }
    static std::string failure(const Result<bool>& result) {
        return result ? std::string(result.value() ? "(true)" : "(false)") : result.error().message;
    }

    static std::vector<std::int32_t> stackOf(const TagContext& context) {
        return std::vector<std::int32_t>(context.stack.begin(), context.stack.begin() + context.depth);
    }
};

}  // namespace velmora::vm::testing
