#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/session/session_digest.h"

// A played run's per-step digests across builds: the sanitizer build writes them to
// VELMORA_DIGEST_OUT + `suffix`, the optimised build reads them back from
// VELMORA_DIGEST_REFERENCE + `suffix` and names the first step and field that differ.
namespace velmora::integration {

inline void checkAgainstOtherBuilds(const std::vector<game::SessionDigest>& digests, const std::string& suffix) {
    if (const char* out = std::getenv("VELMORA_DIGEST_OUT"); out != nullptr && *out != '\0') {
        std::ofstream file(std::string(out) + suffix, std::ios::trunc);
        for (const game::SessionDigest& d : digests) file << d.text() << '\n';
        file.close();
        ASSERT_TRUE(file) << "cannot write " << out << suffix;
    }
    if (const char* ref = std::getenv("VELMORA_DIGEST_REFERENCE"); ref != nullptr && *ref != '\0') {
        std::ifstream file(std::string(ref) + suffix);
        ASSERT_TRUE(file) << "cannot read " << ref << suffix;
        std::vector<game::SessionDigest> reference;
        std::string line;
        while (std::getline(file, line)) {
            const auto parsed = game::SessionDigest::parse(line);
            ASSERT_TRUE(parsed) << "line " << reference.size() + 1 << " is not a digest";
            reference.push_back(*parsed);
        }
        const auto across = game::firstDifference(reference, digests);
        EXPECT_FALSE(across) << "against the reference: step " << across->step << " " << across->field;
    }
}

}  // namespace velmora::integration
