// The full-screen display: the main screen with its counters, the menu
// bar and pull-downs, the bottom line, question and quit boxes, the file
// box, list windows, the options form, the renaming template box and the
// help viewer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zlmjoin/chain.h"
#include "zlmjoin/state.h"

struct zj_screen_parts;

class zj_screen : public zj_ui {
public:
    explicit zj_screen(zj_state& s);
    ~zj_screen() override;

    // Display set-up: the kit (on the terminal unless a headless session
    // runs), the bottom line, the main screen, the menus and key tables;
    // sets the screen-built flag and draws the status.
    void build();
    // Runs the menu bar until the quit box is answered Y.
    void main_loop();

    // zj_ui
    void message(int wait, int number, const std::vector<msg_value>& values = {}) override;
    void status_message(int number) override;
    bool ask_yes_no(const std::string& question) override;
    void show_log(const std::string& path) override;
    void show_status() override;
    void exec_guard(const std::function<void()>& replace) override;
    int child_guard(const std::function<int()>& run) override;
    void close_help() override;

    // -1 for Y or y, else 0.
    int confirm_quit();
    // 1 an existing file was chosen, 2 a new valid name typed, 4 Esc.
    int file_dialog(int row, int col, std::string& name, std::string& pattern, int reuse, bool must_exist,
                    const std::string& help);
    // Views a text file read only; 1 when it cannot be loaded.
    int pick_list(const std::string& file, int row, int col, int width, int first, const std::string& title = {});
    // The text is replaced unless the box is left with Esc.
    void entry_box(int row, int col, std::string& text, int width, int prompt, const std::string& help);
    void help_key();

    // Menu actions.
    int act_get_next();
    int act_merge();
    int act_list_combined();
    int act_save();
    int act_abandon();
    int act_quit();
    int act_edit();
    int act_view();
    int act_resolve();
    int act_bind();
    int act_pin_list();
    int act_options();
    int act_template();

private:
    void draw_main();
    zj_state& s_;
    std::unique_ptr<zj_screen_parts> p_;
};

// The values the main screen shows, recomputed (the pin counters).
void count_pins(zj_state& s);
