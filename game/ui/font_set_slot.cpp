/*
 * Caches one font set per installation root: a loaded set is only rescaled, a failed load is
 * refused unread while root and scale stay equal, and any other change reloads.
 */
#include "game/ui/font_set_slot.h"

namespace velmora::game {

FontSet* FontSetSlot::get(const GameFiles& files, double scale) {
    if (set_ && root_ == files.root) {
        set_->setScale(scale);
        return &*set_;
    }
    // The scale is compared exactly, so any different scale retries the load.
    if (failed_ && root_ == files.root && scale == failedScale_) {
        errors_.add(failure_);
        return nullptr;
    }
    set_.reset();
    failed_ = false;
    root_ = files.root;
    ++loadAttempts_;
    auto loaded = FontSet::load(files);
    if (!loaded) {
        failed_ = true;
        failedScale_ = scale;
        failure_ = loaded.error().message;
        errors_.add(failure_);
        return nullptr;
    }
    set_.emplace(std::move(loaded.value()));
    set_->setScale(scale);
    return &*set_;
}

}  // namespace velmora::game
