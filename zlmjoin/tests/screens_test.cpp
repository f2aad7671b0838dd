// The main screen, the menus, F1 and the quit box on the kit's headless
// screen, with the sample installation's message and help files.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "textwin/form.h"
#include "textwin/headless.h"
#include "textwin/window.h"
#include "textwin/keys.h"
#include "zlmjoin/choice.h"
#include "zlmjoin/paths.h"
#include "zlmjoin/screens.h"
#include "zlmjoin/textfile.h"

namespace fs = std::filesystem;

namespace {

struct screens : ::testing::Test {
    zj_state s;
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zlmjoin_screens_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        resolve_paths(s, SAMPLE_DIR);
        msgin(s.paths.zlmjoin_msg);
        kvlin(s.paths.parse_msg);
        s.opt.output = (dir / "OUT.ZLM").string();
        s.output_shown = "OUT.ZLM";
    }
    void TearDown() override {
        free_all(s);
        fs::remove_all(dir);
    }
    // Runs the menu bar over a key script until the keys run out.
    void run(tw::headless& h, zj_screen& z) {
        z.build();
        EXPECT_THROW(z.main_loop(), tw::keys_exhausted);
        (void)h;
    }
};

TEST_F(screens, MainScreen) {
    tw::headless h("");
    zj_screen z(s);
    s.m1.files_combined = 3;
    s.next_name = "INPUT_NAME_TOO_LONG.ZLM";
    z.build();
    EXPECT_NE(h.text(0).find("─ Merge Design Files ─"), std::string::npos);
    EXPECT_EQ(h.text(1).substr(h.text(1).find("<F1>")), "<F1> for Help     │");
    EXPECT_NE(h.text(11).find("Output File OUT.ZLM        Input File INPUT_NAME_T   Files Combined   3"),
              std::string::npos);
    EXPECT_NE(h.text(15).find("State    0          Pins               0       0"), std::string::npos);
    EXPECT_NE(h.text(20).find("Architecture    0"), std::string::npos);
    EXPECT_TRUE(s.flags.screen_built);
}

TEST_F(screens, MenuMovesWrapAround) {
    tw::headless h("Right Left Left Right");
    zj_screen z(s);
    run(h, z);
    EXPECT_NE(h.text_at(1, 3).find("Edit a file"), std::string::npos);  // Right: EDITOR
    EXPECT_NE(h.text_at(2, 3).find("Get next input file"), std::string::npos); // Left: FILES
    EXPECT_NE(h.text_at(3, 3).find("Options"), std::string::npos);      // Left from FILES: SETUP
    EXPECT_NE(h.text(3).find("Get next input file"), std::string::npos); // Right from SETUP: FILES
}

TEST_F(screens, LetterRunsSaveAndEscAsksToQuit) {
    tw::headless h("s Esc Enter");
    zj_screen z(s);
    s.flags.changed_since_save = true;
    run(h, z);
    EXPECT_TRUE(fs::exists(dir / "OUT.ZLM"));
    EXPECT_FALSE(s.flags.changed_since_save);
    EXPECT_NE(h.text_at(2, 10).find(" Abort! "), std::string::npos);
    EXPECT_NE(h.text_at(2, 11).find("Are You Sure? Y/N  N"), std::string::npos);
    // N: back on the bar, the box gone.
    EXPECT_EQ(h.text_at(3, 10).find(" Abort! "), std::string::npos);
}

TEST_F(screens, F1OpensTheHelpOfTheItem) {
    tw::headless h("Down F1 Down Enter Esc Esc Right");
    zj_screen z(s);
    run(h, z);
    // F1 on "Merge files": topic 620, its link lines and the help status.
    EXPECT_NE(h.text_at(2, 0).find("Help"), std::string::npos);
    EXPECT_NE(h.text_at(2, 1).find("Merge files"), std::string::npos);
    EXPECT_NE(h.text_at(2, 24).find("Help: arrows move"), std::string::npos);
    // Down and Enter follow the second link, to the contents.
    EXPECT_NE(h.text_at(4, 1).find("zlmjoin help: contents"), std::string::npos);
    // Esc goes back to 620, Esc again ends the viewer; the menu goes on.
    EXPECT_NE(h.text_at(5, 1).find("Merge files"), std::string::npos);
    EXPECT_NE(h.text_at(6, 3).find("Get next input file"), std::string::npos);
    EXPECT_NE(h.text(3).find("Edit a file"), std::string::npos);
}

TEST_F(screens, HelpKeyZeroAndNoHelpFile) {
    tw::headless h("F1 Enter");
    zj_screen z(s);
    z.build();
    // F1 in a field whose help key reads 0.
    tw::window w(5, 5, 3, 20, tw::border::single);
    w.show();
    tw::form form(&w);
    tw::field fl;
    fl.picture = "XXX";
    fl.help = "0";
    form.fields.push_back(fl);
    form.exit_past_last = true;
    form.read();
    EXPECT_NE(h.text_at(1, 24).find("No help for this item"), std::string::npos);
    w.hide();
    // Without the help index F1 does nothing and row 0 stays empty.
    s.paths.lookup_hlp = "/nonexistent/LOOKUP.HLP";
    zj_screen z2(s);
    z2.build();
    EXPECT_EQ(h.text(1).find("<F1>"), std::string::npos);
}

// Messages and prompts share the bottom line: once a waited message has
// its key, the next item's prompt is what the line shows.
TEST_F(screens, PromptReplacesAWaitedMessage) {
    s.flags.input_loaded = true;
    // "Get next input file" with an input loaded: message 48, ended by
    // Down, which the bar then takes (to EDITOR, "Edit a file"); the
    // screen is looked at when the key after it is read.
    tw::headless h("g Down Down");
    zj_screen z(s);
    run(h, z);
    ASSERT_GE(h.reads(), 3);
    EXPECT_NE(h.text_at(1, 24).find(msg_text(48)), std::string::npos) << h.text_at(1, 24);
    EXPECT_NE(h.text_at(2, 24).find(msg_text(1)), std::string::npos) << h.text_at(2, 24);
}

TEST_F(screens, CombinedFilesList) {
    tw::headless h("l Esc Enter l Esc");
    zj_screen z(s);
    z.build();
    // None yet: message 33.
    EXPECT_THROW(z.main_loop(), tw::keys_exhausted);
    EXPECT_NE(h.text_at(1, 24).find("No files have been combined yet"), std::string::npos);
    add_combined(s, "FIRST.ZLM");
    add_combined(s, "SECOND.ZLM");
    tw::headless h2("l Esc");
    zj_screen z2(s);
    z2.build();
    EXPECT_THROW(z2.main_loop(), tw::keys_exhausted);
    EXPECT_NE(h2.text_at(1, 7).find("FIRST.ZLM"), std::string::npos);
    EXPECT_NE(h2.text_at(1, 8).find("SECOND.ZLM"), std::string::npos);
    EXPECT_NE(h2.text_at(1, 24).find("Files combined into the output design"), std::string::npos);
}

TEST_F(screens, OptionsFormAndTemplateBox) {
    // SETUP is the fourth title: Left from FILES. Options: F2 on the sort
    // order and the fourth text; Y for float pins; accept. Then the
    // template box: a new template.
    tw::headless h("Left Enter F2 End Enter Enter \"y\" Enter Enter Enter Down Enter \"#$$         \" Enter");
    zj_screen z(s);
    z.build();
    EXPECT_THROW(z.main_loop(), tw::keys_exhausted);
    EXPECT_EQ(s.sort_order, 4);
    EXPECT_EQ(s.float_pins, 2);
    EXPECT_EQ(s.reuse_inputs, 1);
    EXPECT_EQ(s.name_template, "#$$");
}

} // namespace
