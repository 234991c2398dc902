#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/ani.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::formats;
    auto ani = parseAni({data, size});
    if (!ani) return 0;
    for (const AniClass& cls : ani.value().classes) {
        // A list never visits one offset twice; records may overlap, so the bound is the
        // number of distinct offsets a record can start at.
        if (!cls.animations.empty() && (size < 36 || cls.animations.size() > size - 35)) std::abort();
        for (const AniAnimation& a : cls.animations) {
            if (!a.hasBank && !a.bank.tracks.empty()) std::abort();
            (void)cls.findById(a.id);
            (void)cls.findByKind(a.kind);
        }
        (void)ani.value().findClass(cls.id);
    }
    return 0;
}
