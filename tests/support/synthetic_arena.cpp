#include "tests/support/effect_file_builder.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_parts.h"

namespace velmora::testkit::synthetic_parts {

// The shooting effects: the weapon's projectile starts a flash, leaves a trail and ends in
// an impact; slot 93 is the hit on a character.
void addArenaFiles(Files& files) {
    EffectFileBuilder effects;
    effects.descriptor({synthetic::kShotEffect, 1, 2, 3, 2.0f, 0.0f, {0.1f, 0.1f, 0.1f}});
    effects.slot({1, "FLASH"}).slot({2, "TRAIL"}).slot({3, "IMPACT"}).slot({93, "HIT"});
    files["SCPTDATA/shoot2.sfx"] = effects.build();
}

}  // namespace velmora::testkit::synthetic_parts
