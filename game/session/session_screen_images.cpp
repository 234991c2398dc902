// The session's picture store: pictures by id, read on first request and kept. One id space
// serves the screen bitmaps, the gauge strips, the weather sprites, the loading logo, the
// save thumbnails, the district maps, the object pictures and the still pictures.
#include <cctype>
#include <cstring>

#include "game/session/game_session.h"
#include "game/ui/ui_tables.h"

namespace velmora::game {

namespace {

struct FixedPicture {
    std::int32_t id;
    const char* file;
};

// The pictures with a fixed file, all keyed on black.
constexpr FixedPicture kFixedPictures[] = {
    {256, "Images/jauge1.bmp"}, {257, "Images/jauge2.bmp"}, {258, "Images/jaugeg.bmp"},
    {384, "Images/snow.bmp"},   {385, "Images/sand.bmp"},   {400, "IMAGES/turncd.bmp"},
};

constexpr std::int32_t kScreenBitmapFirst = 1;
constexpr std::int32_t kScreenBitmapLast = 255;
constexpr std::int32_t kThumbnailFirst = 512;
constexpr std::int32_t kThumbnailLast = 767;
constexpr std::int32_t kDistrictFirst = 768;
constexpr std::int32_t kObjectPictureFirst = 1024;
constexpr std::int32_t kObjectPictureLast = 32767;
constexpr std::int64_t kStillPictureBase = 0x8000;

}  // namespace

std::shared_ptr<const formats::Bitmap> GameSession::screenImage(std::int32_t id) {
    const auto found = screenImages.find(id);
    if (found != screenImages.end()) return found->second;

    // Which file an id names, and whether it is keyed on black. Ids come from scripts and
    // saved games too: one outside every range names nothing and is not remembered, so no
    // stream of odd ids can grow the store.
    std::string file;
    bool keyed = true;
    if (id >= kScreenBitmapFirst && id <= kScreenBitmapLast) {
        const ui::ScreenAsset* asset = ui::screenAsset(id - 1);
        if (asset != nullptr && asset->bitmap != nullptr) file = std::string("I2D/bitmaps/") + asset->bitmap;
    } else if (id >= kThumbnailFirst && id <= kThumbnailLast) {
        std::shared_ptr<const formats::Bitmap> thumbnail = loadSlotThumbnail(id - kThumbnailFirst);
        screenImages[id] = thumbnail;
        return thumbnail;
    } else if (id >= kDistrictFirst && id < kDistrictFirst + ui::kMapZoneCount) {
        const ui::MapZone& zone = ui::kMapZones[static_cast<std::size_t>(id - kDistrictFirst)];
        std::string name(zone.name, strnlen(zone.name, sizeof zone.name));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        file = "Images/" + name + ".bmp";
        keyed = false;
    } else if (id >= kObjectPictureFirst && id <= kObjectPictureLast) {
        const std::int32_t object = id - kObjectPictureFirst;
        if (objectHeader(object) != nullptr && static_cast<std::size_t>(object) < objectCatalogue.shortNames.size()) {
            file = "Images/" + objectCatalogue.shortNames[static_cast<std::size_t>(object)] + ".BMP";
        }
        keyed = false;
    } else if (id >= kStillPictureBase && pictureIndex >= 0 && std::int64_t{id} == kStillPictureBase + pictureIndex) {
        return cutscenePicture(id);
    } else {
        for (const FixedPicture& candidate : kFixedPictures) {
            if (candidate.id == id) file = candidate.file;
        }
        if (file.empty()) return nullptr;
    }

    std::shared_ptr<const formats::Bitmap> result;
    if (!file.empty()) {
        if (auto bytes = files.read(file)) {
            if (auto bitmap = formats::parseBmp(bytes.value())) {
                if (keyed) {
                    for (std::uint32_t& pixel : bitmap.value().pixels) pixel = formats::colorKeyed(pixel);
                }
                result = std::make_shared<const formats::Bitmap>(std::move(bitmap.value()));
            }
        }
    }
    screenImages[id] = result;
    return result;
}

// The still picture of a tag or a cutscene message, read once per picture shown.
std::shared_ptr<const formats::Bitmap> GameSession::cutscenePicture(std::int32_t id) {
    std::shared_ptr<const formats::Bitmap> result;
    if (auto bytes = files.read("IMAGES/" + pictureName + ".BMP")) {
        if (auto bitmap = formats::parseBmp(bytes.value())) {
            for (std::uint32_t& pixel : bitmap.value().pixels) pixel = formats::colorKeyed(pixel);
            result = std::make_shared<const formats::Bitmap>(std::move(bitmap.value()));
        }
    }
    if (result == nullptr) fail("UpdateCutsceneSequence: image IMAGES\\" + pictureName + ".BMP unreadable");
    screenImages[id] = result;
    return result;
}

}  // namespace velmora::game
