// The object pages' hooks: the scenario text of an object, the object shown by its type,
// and the selection quad of the use-on page.
#include <algorithm>

#include "game/ui/element_text.h"
#include "game/ui/text_layout.h"
#include "game/ui/ui_predraw_routines.h"

namespace velmora::game::ui {

namespace {

// Type codes that state.elementType answers for an object. renderUiElementByType draws only for
// these three codes and draws nothing for any other.
constexpr int kTypeModel = 2;
constexpr int kTypeText = 4;
constexpr int kTypePicture = 5;

}  // namespace

void drawScenarTextElement(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state) {
    // An element value of -1 stands for no object, so nothing is drawn. The text is kept in a
    // local string because the render parameters are built from a pointer to it and must stay
    // valid through drawTextBox.
    if (view.elementValue == -1) return;
    const std::string text =
        view.sectionIndex != -1 ? parseTextSection(view.sectionIndex, state.scenarioText.c_str()) : state.scenarioText;
    const TextRenderParams params = buildUiElementRenderParams(view, &text, env.text);
    const hook::Box box = hook::scaledBox(view, position, env);
    drawTextBox(env, box.left, box.top, box.right, box.bottom, text, params);
}

void renderUiElementByType(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state) {
    // Without an elementType callable the object's type cannot be read, so the element draws
    // nothing.
    if (view.elementValue == -1 || !state.elementType) return;
    switch (state.elementType(view.elementValue)) {
    case kTypePicture:
        // The blit copies the whole picture, from (0, 0) to pictureWidth × pictureHeight, into the
        // element's scaled box, one layer below the element's own. Without a picture id or a
        // target the picture is skipped, but the text is still drawn.
        if (state.pictureId != 0 && env.target != nullptr) {
            const hook::Box box = hook::scaledBox(view, position, env);
            env.target->queueBlit(render::Ui2dBlit{{0, 0, state.pictureWidth, state.pictureHeight},
                                                   {box.left, box.top, box.right, box.bottom},
                                                   state.pictureId},
                                  static_cast<int>(view.layer) - 1);
        }
        drawScenarTextElement(view, position, env, state);
        return;
    case kTypeText: drawScenarTextElement(view, position, env, state); return;
    case kTypeModel:
        // The model preview is queued before the text, at the element's own layer through the
        // scene helper.
        drawObjectScenePreview(view, position, env, state);
        drawScenarTextElement(view, position, env, state);
        return;
    default: return;
    }
}

void drawSelectedListEntryQuad(const UiElementView& view, PagePosition position, UiDrawEnv& env,
                               const UiHookState& state) {
    // Only rows on the use-on page are marked. While combineSwitch is nonzero, a row counts as
    // selected if its object number is anywhere in combineObjects, so several rows can show the
    // quad. Otherwise only the row whose element id equals selectedObjectElement is selected.
    if (view.elementValue == -1 || state.pageClassId != kUseOnPageClass) return;
    const bool selected = state.combineSwitch != 0
                              ? std::find(state.combineObjects.begin(), state.combineObjects.end(), view.elementValue) !=
                                    state.combineObjects.end()
                              : view.elementId == state.selectedObjectElement;
    if (selected) drawColoredQuad(view, position, env);
}

}  // namespace velmora::game::ui
