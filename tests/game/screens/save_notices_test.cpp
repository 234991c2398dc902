#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/screens/options_screen.h"
#include "game/screens/start_menu.h"
#include "game/ui/element_text.h"
#include "game/ui/font_set.h"
#include "game/ui/text_surface.h"
#include "game/ui/ui_draw.h"
#include "game/ui/ui_system.h"
#include "tests/support/kit_fonts.h"

namespace velmora::game {
namespace {

using P = SaveProblem;
const std::vector<P> kProblems = {P::None,     P::DiskFull,   P::ReadOnly, P::Unreadable,    P::Other,
                                  P::NotAFile, P::NoAccess,   P::BrokenLink, P::TooLarge,   P::FolderMissing,
                                  P::Busy,     P::SettingsUnreadable};

class SaveHost : public OptionsScreen::Host {
public:
    SaveProblem problem = SaveProblem::None;
    int saves = 0;
    void saveSettings() override { ++saves; }
    SaveProblem lastSettingsProblem() override { return problem; }
    bool slotPresent(int slot) override { return slot == 29; }
};

class OptionsSave : public ::testing::Test {
protected:
    ui::System system;
    SaveHost host;
    OptionsScreen screen{system, host};
    ui::Instance instance;

    void SetUp() override {
        instance.slotCode = 35;
        screen.initialize(instance);
    }
    // A change, then the way back to the main page, which asks whether to save it.
    void askToSave() {
        screen.changed = true;
        system.switchClass(instance, system.classAt(OptionsScreen::kSavePage));
        ASSERT_EQ(instance.currentClass, screen.saveClass);
    }
    void save() { system.call(0x492AB0, instance, 0); }
};

// A save that did not save everything keeps the save page, its question saying why, and the
// changes still count as unsaved: the player may try again or leave them.
TEST_F(OptionsSave, AFailedSaveStaysOnTheSavePageSayingWhy) {
    struct Case {
        P problem;
        const char* text;
    };
    for (const Case& c : {Case{P::DiskFull, "Not saved: the disk is full"},
                          Case{P::ReadOnly, "Not saved: the folder cannot be written"},
                          Case{P::SettingsUnreadable, "Not saved: engine.ini cannot be read"},
                          Case{P::NoAccess, "Not saved: the saves cannot be read"},
                          Case{P::TooLarge, "Not saved: the saves file is too large"},
                          Case{P::Other, "The settings were not saved"}}) {
        SCOPED_TRACE(c.text);
        askToSave();
        host.problem = c.problem;
        save();
        EXPECT_EQ(instance.currentClass, screen.saveClass);
        EXPECT_EQ(screen.message, c.text);
        EXPECT_TRUE(screen.changed);
        // The next save that works leaves for the main page; the question is its own again.
        host.problem = P::None;
        save();
        EXPECT_EQ(instance.currentClass, screen.mainClass);
        EXPECT_EQ(screen.message, "");
        EXPECT_FALSE(screen.changed);
    }
    EXPECT_EQ(host.saves, 12);
}

TEST_F(OptionsSave, LeavingTheChangesUnsavedForgetsWhyTheSaveFailed) {
    askToSave();
    host.problem = P::DiskFull;
    save();
    ASSERT_FALSE(screen.message.empty());
    system.switchClass(instance, screen.mainClass);
    EXPECT_EQ(screen.message, "");
    EXPECT_FALSE(screen.changed);
}

// Where a text stands that does not fit its element: it breaks into a second line (the
// line's box holds one), or runs past the element's box or the screen's last column.
std::string misfit(const ui::System& system, FontSet& fonts, std::uint32_t elementId, const std::string& text, int width,
                   int height) {
    TextSurface surface{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0u)};
    std::vector<TextCall> calls;
    ui::UiTextEnv env;
    env.fonts = &fonts;
    env.width = width;
    env.height = height;
    env.surface = &surface;
    env.calls = &calls;
    env.elementTexts[elementId] = text;
    const ui::UiElementView view = ui::elementView(system, system.elementAt(elementId));
    ui::drawUiElementText(view, {}, env, nullptr);
    const std::int64_t left = std::int64_t{view.x} * width / 640;
    const std::int64_t right = (std::int64_t{view.x} + view.width) * width / 640;
    std::set<std::int32_t> lines;
    std::string drawn;
    for (const TextCall& call : calls) {
        if (call.text.empty()) continue;
        lines.insert(call.y);
        drawn += call.text;
        const std::int64_t end = std::int64_t{call.x} + fonts.stringWidth(call.text, call.fontKey);
        if (call.x < left || end > right || end > width - 1) {
            return "\"" + call.text + "\" runs " + std::to_string(call.x) + " to " + std::to_string(end) + ", its box " +
                   std::to_string(left) + " to " + std::to_string(right);
        }
    }
    if (lines.size() != 1) return std::to_string(lines.size()) + " lines";
    if (drawn != text) return "drawn as \"" + drawn + "\"";
    return {};
}

constexpr std::pair<int, int> kOutputSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 960}, {1920, 1080}};

// Every notice the start menu's message line and the options screen's save question can
// show stands on one line inside its box, at every output size the game is played at.
TEST(SaveNotices, EveryNoticeFitsItsLine) {
    const ui::System system;
    std::vector<std::pair<std::uint32_t, std::string>> notices;
    for (const char* text : {StartMenu::kUnreadSaveText, StartMenu::kDamagedFileText, StartMenu::kSettingsUnreadText}) {
        notices.emplace_back(StartMenu::kMessageLine, text);
    }
    for (const char* failed : {StartMenu::kNotSavedText, StartMenu::kNotDeletedText, StartMenu::kNoFileMadeText,
                               StartMenu::kNoListText}) {
        for (const P problem : kProblems) notices.emplace_back(StartMenu::kMessageLine, StartMenu::failureText(failed, problem));
    }
    for (const P problem : kProblems) notices.emplace_back(OptionsScreen::kSaveQuestion, OptionsScreen::notSavedText(problem));
    std::string faults;
    for (const auto& [width, height] : kOutputSizes) {
        FontSet fonts = testkit::kitFonts();
        fonts.setScale(fontScaleForScreen(width, height));
        for (const auto& [element, text] : notices) {
            const std::string fault = misfit(system, fonts, element, text, width, height);
            if (!fault.empty()) {
                faults += std::to_string(width) + " x " + std::to_string(height) + ": \"" + text + "\": " + fault + "\n";
            }
        }
    }
    EXPECT_TRUE(faults.empty()) << faults;
}

}  // namespace
}  // namespace velmora::game
