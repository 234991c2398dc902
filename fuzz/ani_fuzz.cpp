#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/ani.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::formats;
    auto ani = parseAni({data, size});
    if (!ani) return 0;
    for (const AniClass& cls : ani.value().classes) {
        // Lists are walked once per class, so no class can hold more records than fit.
        if (cls.animations.size() > size / 36) std::abort();
        for (const AniAnimation& a : cls.animations) {
            if (!a.hasBank && !a.bank.tracks.empty()) std::abort();
            (void)cls.findById(a.id);
            (void)cls.findByKind(a.kind);
        }
        (void)ani.value().findClass(cls.id);
    }
    return 0;
}
