// The session's picture store: pictures by id, read on first request and kept.
#include "game/session/game_session.h"

namespace velmora::game {

namespace {

struct FixedPicture {
    std::int32_t id;
    const char* file;
};

// The pictures with a fixed file, all keyed on black. The ids of screen bitmaps, save
// thumbnails, district maps, object and cutscene pictures come with their owners.
constexpr FixedPicture kFixedPictures[] = {
    {256, "Images/jauge1.bmp"}, {257, "Images/jauge2.bmp"}, {258, "Images/jaugeg.bmp"},
    {384, "Images/snow.bmp"},   {385, "Images/sand.bmp"},   {400, "IMAGES/turncd.bmp"},
};

}  // namespace

std::shared_ptr<const formats::Bitmap> GameSession::screenImage(std::int32_t id) {
    const auto found = screenImages.find(id);
    if (found != screenImages.end()) return found->second;
    const FixedPicture* picture = nullptr;
    for (const FixedPicture& candidate : kFixedPictures) {
        if (candidate.id == id) picture = &candidate;
    }
    if (picture == nullptr) return id >= 0x8000 && id == pictureIndex + 0x8000 ? cutscenePicture(id) : nullptr;
    std::shared_ptr<const formats::Bitmap> result;
    if (auto bytes = files.read(picture->file)) {
        if (auto bitmap = formats::parseBmp(bytes.value())) {
            for (std::uint32_t& pixel : bitmap.value().pixels) pixel = formats::colorKeyed(pixel);
            result = std::make_shared<const formats::Bitmap>(std::move(bitmap.value()));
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
            result = std::make_shared<const formats::Bitmap>(std::move(bitmap.value()));
        }
    }
    if (result == nullptr) fail("UpdateCutsceneSequence: image IMAGES\\" + pictureName + ".BMP unreadable");
    screenImages[id] = result;
    return result;
}

}  // namespace velmora::game
