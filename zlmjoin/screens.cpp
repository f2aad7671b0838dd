/*
 * Draws the program's screen and runs its menus: a status page, a bar with four pulldowns and the
 * dialogs behind their entries. build makes the windows and ties each entry to an act_ method;
 * main_loop then runs the bar until cleanup_exit ends the program or the process is replaced. The
 * methods share the state in s_, and show_status recounts the pins and repaints the figures from
 * s_.m1. The class is also the zj_ui through which the merging code shows messages and asks
 * questions.
 */
#include "zlmjoin/screens.h"

#include <cstdio>
#include <cstdlib>

#include "common/text.h"
#include "platform/files.h"
#include "textwin/form.h"
#include "textwin/headless.h"
#include "textwin/keys.h"
#include "textwin/memfile.h"
#include "textwin/menu.h"
#include "textwin/screen.h"
#include "textwin/window.h"
#include "zlmjoin/conflicts.h"
#include "zlmjoin/dialogs.h"
#include "zlmjoin/pinlist.h"
#include "zlmjoin/help.h"
#include "zlmjoin/merge.h"

// The menus hold plain pointers to the windows kept here, so a window must not be replaced without
// setting its menu's win again.
struct zj_screen_parts {
    std::unique_ptr<tw::window> main, bar_win, files_win, editor_win, resol_win, setup_win;
    tw::menu bar, files, editor, resol, setup;
    std::unique_ptr<help_viewer> help;
    // Set from index_open in build; it decides whether the F1 hint is drawn and what F1 is bound
    // to.
    bool help_ok = false;
};

namespace {

// Cuts or fills to exactly n characters, so a short value fully covers a longer one written
// earlier: "AB" with n = 4 gives "AB" and two blanks.
std::string padded(const std::string& s, std::size_t n) {
    std::string r = s.substr(0, std::min(s.size(), n));
    r.append(n - r.size(), ' ');
    return r;
}

// Right-aligns in three columns, 7 becoming two blanks and the digit; a value above 999 takes more
// columns.
std::string num3(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%3d", v);
    return b;
}

// -1 means that the current place has no help. A key that doesn't start with a number gives 0,
// which help_key answers with message 74.
int help_number(const std::string& key) {
    const std::string t = trim_blanks(key);
    if (t.empty()) return -1;
    return std::atoi(t.c_str());
}

} // namespace

// Recomputes the pin figures and the architecture count from the lists each time; the other
// counters in m1 are left as they are.
void count_pins(zj_state& s) {
    zj_counters& m = s.m1;
    int arch = 0;
    for (const item* b = s.binds.first; b; b = b->next)
        if (b->a && b->b && conflict_kind(b->b, b->a) == 6) ++arch;
    m.architecture = static_cast<std::int16_t>(arch);
    auto count = [](const item_list& l, std::int16_t& pins, std::int16_t& nodes, std::int16_t& floating,
                    std::int16_t& unref) {
        // The figures overlap: a node with number 0 and no references counts as node, as floating
        // and as unreferenced.
        pins = nodes = floating = unref = 0;
        for (const item* p = l.first; p; p = p->next) {
            if (p->kind != item_pin) continue;
            if (pin_isnode(p, view_effective))
                ++nodes;
            else
                ++pins;
            if (pin_number(p, view_effective) == 0) ++floating;
            if (p->pin->refs == 0) ++unref;
        }
    };
    count(s.out_pins, m.output_pins, m.output_nodes, m.output_floating, m.output_unref);
    count(s.in_pins, m.input_pins, m.input_nodes, m.input_floating, m.input_unref);
}

zj_screen::zj_screen(zj_state& s) : s_(s), p_(std::make_unique<zj_screen_parts>()) {}

zj_screen::~zj_screen() = default;

// With wait 0 the text stays and the call returns at once. With 1 or 2 it waits for a key and then
// clears the line; 2 first drops keys typed ahead, so that an earlier keystroke can't dismiss the
// message unseen.
void zj_screen::message(int wait, int number, const std::vector<msg_value>& values) {
    std::string text = msg_format(msg_text(number), values);
    // For message 81 the path is put behind the text after a blank, the same form that run prints
    // before there is a screen.
    if (number == 81 && !values.empty() && std::holds_alternative<std::string>(values[0]))
        text = msg_format(msg_text(number) + " " + std::get<std::string>(values[0]), {});
    tw::message(text, 1);
    if (wait == 2) tw::flush_keys();
    if (wait >= 1) {
        if (s_.opt.bell == 1) tw::bell();
        tw::peek_key(); // the key stays for the next reader
        // The bottom line is one line for messages and prompts: the next
        // prompt written there replaces the message.
        tw::message_clear();
    }
}

void zj_screen::status_message(int number) {
    tw::status(msg_format(msg_text(number), {}), 1);
    tw::refresh();
}

bool zj_screen::ask_yes_no(const std::string& question) {
    if (s_.opt.bell == 1) tw::bell();
    // 72 characters of question and the 7 of "? [Y/N]" make 79, which fits on an 80-column line.
    const std::string q = question.substr(0, std::min<std::size_t>(question.size(), 72)) + "? [Y/N]";
    // N is preset, and any answer other than Y or y counts as no.
    const char c = tw::answer_line(q, 'N');
    return c == 'Y' || c == 'y';
}

void zj_screen::show_log(const std::string& path) { pick_list(path, 2, 0, 80, 1, msg_text(57)); }

void zj_screen::exec_guard(const std::function<void()>& replace) { tw::exec_guard(replace); }

int zj_screen::child_guard(const std::function<int()>& run) { return tw::child_guard(run); }

// help_key needs the viewer dropped here, so build has to make a new one before help can be used
// again.
void zj_screen::close_help() {
    p_->help.reset();
    s_.flags.screen_built = false;
}

// Writes only the fixed labels. show_status puts the values beside them by its own coordinates, so
// a label can't be moved without its value: "Output File" fills columns 3 to 13 and its value
// starts at 15.
void zj_screen::draw_main() {
    tw::window& w = *p_->main;
    w.clear();
    if (p_->help_ok) {
        const std::string h = "<F1> for Help     ";
        // The border leaves 78 of the 80 columns; the hint has 18 characters and so starts at
        // column 60.
        w.put(0, 78 - static_cast<int>(h.size()), h);
    }
    w.put(10, 3, "Output File");
    w.put(10, 30, "Input File");
    w.put(10, 56, "Files Combined");
    w.put(12, 10, "Detectable Conflicts");
    w.put(12, 38, "Pin Summary   OUTPUT   INPUT");
    w.put(13, 10, "====================");
    w.put(13, 38, "============================");
    w.put(14, 18, "State");
    w.put(14, 38, "Pins");
    w.put(15, 13, "Pins/Nodes");
    w.put(15, 38, "Nodes");
    w.put(16, 16, "Strings");
    w.put(16, 38, "Floating");
    w.put(17, 16, "Vectors");
    w.put(17, 38, "Unreferenced");
    w.put(18, 13, "Conditions");
    w.put(19, 11, "Architecture");
}

void zj_screen::show_status() {
    count_pins(s_);
    // Without a main window only the counters are brought up to date, so the call is possible
    // before build.
    if (!p_->main) return;
    tw::window& w = *p_->main;
    const zj_counters& m = s_.m1;
    const int v = tw::attr_reverse;
    w.put(10, 15, padded(s_.output_shown, 12), v);
    w.put(10, 41, padded(s_.next_name, 12), v);
    w.put(10, 71, num3(m.files_combined), v);
    w.put(14, 25, num3(m.state), v);
    w.put(15, 25, num3(m.pins_nodes), v);
    w.put(16, 25, num3(m.strings), v);
    w.put(17, 25, num3(m.vectors), v);
    w.put(18, 25, num3(m.conditions), v);
    w.put(19, 25, num3(m.architecture), v);
    w.put(14, 55, num3(m.output_pins), v);
    w.put(14, 63, num3(m.input_pins), v);
    w.put(15, 55, num3(m.output_nodes), v);
    w.put(15, 63, num3(m.input_nodes), v);
    w.put(16, 55, num3(m.output_floating), v);
    w.put(16, 63, num3(m.input_floating), v);
    w.put(17, 55, num3(m.output_unref), v);
    w.put(17, 63, num3(m.input_unref), v);
    tw::refresh();
}

void zj_screen::build() {
    if (!tw::started()) tw::start();
    tw::settings().bell = s_.opt.bell == 1;
    tw::set_message_line(24);
    tw::set_status_line(24);
    zj_screen_parts& p = *p_;
    // The callbacks keep this pointer, so the screen object must stay at its address while the
    // viewer lives. The viewer passes the number first, message takes the wait mode first.
    p.help = std::make_unique<help_viewer>(
        s_.paths.lookup_hlp, s_.paths.doc, [this](int n, int wait) { message(wait, n); },
        [this] {
            if (s_.opt.bell == 1) tw::bell();
        });
    p.help_ok = p.help->index_open();

    p.main = std::make_unique<tw::window>(0, 0, 24, 80, tw::border::single, tw::attr_normal, " Merge Design Files ");

    // rows includes the two border lines, so it must be the number of entries plus 2: six entries
    // under FILES need 8. pad brings the texts of a menu to one width.
    auto pulldown = [this](std::unique_ptr<tw::window>& win, tw::menu& m, int col, int rows, int width,
                           std::vector<std::tuple<const char*, int, const char*, std::function<int()>>> items,
                           std::size_t pad) {
        win = std::make_unique<tw::window>(2, col, rows, width, tw::border::single, tw::attr_normal);
        m.win = win.get();
        m.hotkeys = true;
        int r = 0;
        for (auto& [text, prompt, help, action] : items) {
            tw::menu_item it;
            it.row = r++;
            it.col = 0;
            it.text = padded(text, pad);
            it.prompt = msg_text(prompt);
            it.help = help;
            it.action = action;
            m.items.push_back(std::move(it));
        }
    };
    pulldown(p.setup_win, p.setup, 41, 4, 31,
             {{"Options", 25, "910", [this] { return act_options(); }},
              {"Set renaming strategy", 26, "920", [this] { return act_template(); }}},
             21);
    pulldown(p.resol_win, p.resol, 25, 5, 30,
             {{"Resolve detectable conflicts", 9, "810", [this] { return act_resolve(); }},
              {"Bind pins/nodes", 10, "820", [this] { return act_bind(); }},
              {"Edit pin/node list", 11, "830", [this] { return act_pin_list(); }}},
             28);
    pulldown(p.editor_win, p.editor, 13, 4, 24,
             {{"Edit a file", 1, "710", [this] { return act_edit(); }},
              {"View the output buffer", 2, "720", [this] { return act_view(); }}},
             22);
    pulldown(p.files_win, p.files, 2, 8, 21,
             {{"Get next input file", 3, "610", [this] { return act_get_next(); }},
              {"Merge files", 4, "620", [this] { return act_merge(); }},
              {"List combined files", 5, "630", [this] { return act_list_combined(); }},
              {"Save", 6, "640", [this] { return act_save(); }},
              {"Abandon input", 7, "611", [this] { return act_abandon(); }},
              {"Quit", 8, "612", [this] { return act_quit(); }}},
             19);
    p.files.opens_itself = true;
    p.bar_win = std::make_unique<tw::window>(1, 1, 1, 48, tw::border::none, tw::attr_normal);
    p.bar.win = p.bar_win.get();
    p.bar.bar = true;
    p.bar.leave_on_esc = false;
    const std::pair<const char*, tw::menu*> titles[] = {
        {"FILES", &p.files}, {"EDITOR", &p.editor}, {"RESOLUTION", &p.resol}, {"SETUP", &p.setup}};
    // These columns count from the bar window, which starts at screen column 1. Each pulldown
    // opens one column right of its title's start within the bar, 2, 13, 25 and 41, so both sets
    // must be changed together.
    const int cols[] = {1, 12, 24, 40};
    for (int i = 0; i < 4; ++i) {
        tw::menu_item it;
        it.row = 0;
        it.col = cols[i];
        it.text = titles[i].first;
        it.pulldown = titles[i].second;
        p.bar.items.push_back(std::move(it));
    }

    // F1 is the help key where help is available; Esc asks to quit.
    if (p.help_ok) {
        tw::menu_keys().bind(tw::key::f1, [this](tw::menu_run&, int) {
            help_key();
            return tw::mexit_stay;
        });
        tw::form_keys().bind(tw::key::f1, [this](tw::form&, int) {
            help_key();
            return tw::move::none;
        });
    } else {
        tw::menu_keys().bind(tw::key::f1, tw::kmnone);
        tw::form_keys().bind(tw::key::f1, tw::fk_none);
    }
    // Reached with -1 only after a yes; any other answer leaves the user in the menu.
    tw::menu_keys().bind(tw::key::esc, [this](tw::menu_run&, int) {
        if (confirm_quit() == -1) cleanup_exit(s_, *this);
        return tw::mexit_stay;
    });

    draw_main();
    p.main->show();
    s_.flags.screen_built = true;
    show_status();
}

// Never returns by itself: when mn_proc comes back, the bar is simply started again.
void zj_screen::main_loop() {
    for (;;) tw::mn_proc(0, p_->bar);
}

// Returns -1 to quit and 0 to stay. The box grows with its warnings: with none it is 5 high and
// the prompt is on row 0; with both it is 10 high, the warnings start on rows 0 and 2, and the
// prompt is on row 5.
int zj_screen::confirm_quit() {
    tw::answer_box_layout b;
    b.row = 10;
    b.col = 20;
    b.width = 37;
    b.title = " Abort! ";
    b.height = 5 + (s_.flags.input_loaded ? 2 : 0) + (s_.flags.changed_since_save ? 3 : 0);
    int r = 0;
    if (s_.flags.input_loaded) {
        b.lines.push_back({r, 0, "WARNING: Input has not been merged."});
        r += 2;
    }
    if (s_.flags.changed_since_save) {
        b.lines.push_back({r, 0, "WARNING: Design has changed since  "});
        b.lines.push_back({r + 1, 0, "         the last save.            "});
    }
    b.prompt_row = b.height - 5;
    b.prompt_col = 2;
    b.prompt = "Are You Sure? Y/N";
    b.answer_col = 20;
    b.picture = " A ";
    b.preset = 'N';
    const char c = tw::answer_box(b);
    return c == 'Y' || c == 'y' ? -1 : 0;
}

// Returns 1 for exactly one existing file, 2 for a new plain name, 0 when the form ended with
// nothing accepted and 4 when it was aborted. name is set only for 1 and 2. pattern is changed
// when an entry matches several files, so the caller's template remembers it.
int zj_screen::file_dialog(int row, int col, std::string& name, std::string& pattern, int reuse, bool must_exist,
                           const std::string& help) {
    tw::window w(row, col, 3, 16, tw::border::single, tw::attr_normal);
    w.show();
    tw::form f(&w);
    tw::field fl;
    fl.row = 0;
    fl.col = 1;
    fl.value_col = 1;
    fl.picture = std::string(12, 'X');
    fl.status = msg_text(47);
    fl.help = help;
    auto matches = [this, reuse](const std::string& pat) {
        std::vector<std::string> v;
        // Unless reuse is 2, files already combined are left out of the pick list. A name typed in
        // is compared with all files.
        for (const std::string& n : os_find_files(pat))
            if (reuse == 2 || !in_combined(s_, n)) v.push_back(n);
        return v;
    };
    fl.list.items = matches(pattern);
    // Until the check accepts something this stays 4, which the end of the method turns into 0 if
    // the form wasn't aborted.
    int result = 4;
    fl.check = [&](tw::field_event& ev) {
        const std::string text = trim_blanks(ev.value(0));
        std::vector<std::string> all = os_find_files(text);
        if (all.empty()) {
            // With no match, a dialog for existing files refuses the entry; otherwise a plain name
            // is accepted as a new file.
            if (must_exist) {
                message(0, 69);
                return tw::check_result::refuse;
            }
            if (plain_file_name(text)) {
                result = 2;
                return tw::check_result::accept;
            }
            message(0, 70);
            return tw::check_result::refuse;
        }
        if (all.size() == 1) {
            // The single match replaces the entry, so a pattern that fits one file ends up as that
            // file's name.
            ev.set_value(0, all[0]);
            result = 1;
            return tw::check_result::accept;
        }
        // Several matches make the entry the new pattern and open the list. The choice must match
        // exactly one file; without one the field is refused and the user stays in it.
        pattern = text;
        ev.f.fields[0].list.items = matches(pattern);
        if (tw::choose(ev.f)) {
            const std::string picked = trim_blanks(ev.f.get(0));
            if (os_find_files(picked).size() == 1) {
                result = 1;
                return tw::check_result::accept;
            }
        }
        return tw::check_result::refuse;
    };
    f.fields.push_back(std::move(fl));
    f.set(0, pattern);
    f.exit_past_last = true;
    f.exit_test = tw::_feval;
    const tw::form_end how = f.read();
    w.hide();
    if (how == tw::form_end::aborted) return 4;
    if (result == 4) return 0;
    name = trim_blanks(f.get(0));
    return result;
}

int zj_screen::pick_list(const std::string& file, int row, int col, int width, int first, const std::string& title) {
    auto m = tw::memfile::load(file, 1200, static_cast<std::size_t>(width), tw::memfile::overflow::cut);
    if (!m) return 1;
    tw::window w(row, col, 22 - row + 1, 79 - col + 1, tw::border::single, tw::attr_normal, title);
    w.show();
    tw::menu2(*m, width, w, first);
    w.hide();
    return 0;
}

void zj_screen::entry_box(int row, int col, std::string& text, int width, int prompt, const std::string& help) {
    tw::window w(row, col, 3, width + 4, tw::border::single, tw::attr_normal);
    w.show();
    tw::form f(&w);
    tw::field fl;
    fl.row = 0;
    fl.col = 1;
    fl.value_col = 1;
    fl.picture = std::string(static_cast<std::size_t>(width), 'X');
    fl.status = msg_text(prompt);
    fl.help = help;
    f.fields.push_back(std::move(fl));
    f.set(0, text);
    f.exit_past_last = true;
    // An aborted entry leaves the caller's text unchanged. The text is taken raw, so the caller
    // does any trimming.
    if (f.read() != tw::form_end::aborted) text = f.raw(0, 0);
    w.hide();
}

void zj_screen::help_key() {
    const int topic = help_number(tw::current_help());
    if (topic < 0) return;
    if (topic == 0) {
        message(0, 74);
        return;
    }
    // While help is open, F1 must not open it again and Esc must not ask to quit. The old handlers
    // are put back at the end, so there must be no return between here and there.
    auto old_mf1 = tw::menu_keys().bind(tw::key::f1, tw::kmnone);
    auto old_ff1 = tw::form_keys().bind(tw::key::f1, tw::fk_none);
    auto old_esc = tw::menu_keys().bind(tw::key::esc, tw::kmesc);
    status_message(73);
    help_viewer& v = *p_->help;
    // When the topic can't be started no window opens, but the handlers and the status line are
    // still restored.
    if (v.start(topic)) {
        tw::window w(0, 0, 23, 80, tw::border::single, tw::attr_normal, "Help");
        w.show();
        const bool cursor = tw::cursor_visible();
        tw::cursor_show(false);
        for (;;) {
            w.clear();
            for (const help_cell_run& r : v.draw()) w.put(r.row, r.col, r.text, r.attr);
            tw::refresh();
            // The viewer handles each key itself and ends the loop by returning false; otherwise
            // the page is drawn afresh.
            if (!v.key(tw::get_key())) break;
        }
        tw::cursor_show(cursor);
        w.hide();
    }
    tw::status_clear();
    tw::menu_keys().bind(tw::key::f1, old_mf1);
    tw::form_keys().bind(tw::key::f1, old_ff1);
    tw::menu_keys().bind(tw::key::esc, old_esc);
}

int zj_screen::act_get_next() {
    // Only one input is held at a time; while one is loaded, no other file is asked for.
    if (s_.flags.input_loaded) {
        message(2, 48);
        return 1;
    }
    std::string name;
    const int r = file_dialog(4, 4, name, s_.file_template, s_.reuse_inputs, true, "610");
    if (r == 1)
        process_input(s_, *this, name);
    else if (r != 4)
        message(2, 49);
    show_status();
    return 1;
}

int zj_screen::act_merge() { return merge_input(s_, *this); }

int zj_screen::act_list_combined() {
    if (!s_.combined.first) {
        message(2, 33);
        return 1;
    }
    std::vector<std::string> names;
    for (const item* it = s_.combined.first; it; it = it->next) names.push_back(it->text2);
    // At most 10 rows are visible, while the form holds one row for each name. Three files give a
    // window 5 high, with its border.
    const int shown = static_cast<int>(std::min<std::size_t>(names.size(), 10));
    tw::window w(6, 4, shown + 2, 16, tw::border::single, tw::attr_normal);
    w.show();
    tw::form f(&w, static_cast<int>(names.size()), shown);
    tw::field fl;
    fl.row = 0;
    fl.col = 0;
    fl.value_col = 0;
    fl.picture = std::string(14, 'X');
    fl.status = msg_text(51);
    fl.options = tw::fopt::protect;
    f.fields.push_back(std::move(fl));
    for (std::size_t i = 0; i < names.size(); ++i) f.set(static_cast<int>(i), 0, names[i]);
    f.read();
    w.hide();
    return 1;
}

int zj_screen::act_save() {
    // The mark is cleared only after a successful write, so a failed save still brings up the
    // warning in confirm_quit.
    if (write_merged(s_, s_.opt.output) == 0)
        s_.flags.changed_since_save = false;
    else
        message(2, 60, {s_.opt.output});
    return 1;
}

// The input is dropped at once, without a question.
int zj_screen::act_abandon() {
    empty_input(s_);
    show_status();
    return 1;
}

int zj_screen::act_quit() {
    if (confirm_quit() == -1) cleanup_exit(s_, *this);
    return 1;
}

int zj_screen::act_edit() {
    std::string name;
    // Passing 2 lists combined files too, and a file that doesn't exist yet may be named, so both
    // results 1 and 2 start the editor.
    const int r = file_dialog(4, 15, name, s_.edit_template, 2, false, "710");
    if (r == 1 || r == 2) {
        run_editor(s_, *this, name);
        tw::redraw();
    } else if (r != 4) {
        message(2, 72);
    }
    return 1;
}

// Writes the merged design to a work file, shows it and removes it again. This is no save, so
// changed_since_save isn't touched.
int zj_screen::act_view() {
    const std::string& file = s_.paths.view;
    if (write_merged(s_, file) != 0) {
        message(2, 60, {file});
        return 1;
    }
    tw::status("Output File", 1);
    pick_list(file, 0, 0, 80, 1);
    tw::status_clear();
    os_remove(file);
    return 1;
}

int zj_screen::act_options() {
    static const char* orders[] = {"Read order", "Last pin first", "Pin number, name", "Name"};
    tw::window w(4, 43, 7, 34, tw::border::single, tw::attr_normal);
    w.show();
    tw::form f(&w);
    tw::field order;
    order.row = 0;
    order.col = 0;
    order.prompt = "Pin sort order:";
    order.value_col = 16;
    order.picture = std::string(16, 'X');
    order.status = msg_text(28);
    order.help = "910";
    order.list.items = {orders, orders + 4};
    tw::field fl;
    fl.row = 2;
    fl.col = 0;
    fl.prompt = "Float pins on input:";
    fl.value_col = 21;
    fl.picture = "!";
    fl.status = msg_text(29);
    fl.help = "910";
    // Copied to take over picture, value column and help topic; only what differs is set below.
    tw::field reuse = fl;
    reuse.row = 4;
    reuse.col = 2;
    reuse.prompt = "Reuse input files:";
    reuse.status = msg_text(30);
    f.fields = {order, fl, reuse};
    // A stored order outside 1 to 4 is shown as 1, which keeps the index into orders in range.
    const int o = s_.sort_order >= 1 && s_.sort_order <= 4 ? s_.sort_order : 1;
    f.set(0, orders[o - 1]);
    f.set(1, s_.float_pins == 2 ? "Y" : "N");
    f.set(2, s_.reuse_inputs == 2 ? "Y" : "N");
    f.exit_past_last = true;
    if (f.read() != tw::form_end::aborted) {
        // The chosen text is turned back into its position, "Name" into 4; a text that matches
        // none gives 1. The two switches are stored as 2 for yes and 1 for no.
        int key = 0;
        for (int i = 0; i < 4; ++i)
            if (equal_blind(trim_blanks(f.get(0)), orders[i])) key = i + 1;
        s_.sort_order = key == 0 ? 1 : key;
        auto yes = [](const std::string& v) { return !v.empty() && (v[0] == 'Y' || v[0] == 'y'); };
        s_.float_pins = yes(f.get(1)) ? 2 : 1;
        s_.reuse_inputs = yes(f.get(2)) ? 2 : 1;
    }
    w.hide();
    return 1;
}

// Trailing blanks and tabs are cut and at most 15 characters kept. An entry that is then empty
// leaves the old template in place.
int zj_screen::act_template() {
    std::string text = s_.name_template;
    entry_box(5, 43, text, 12, 27, "920");
    std::string t = text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    if (t.size() > 15) t.resize(15);
    if (!t.empty()) s_.name_template = t;
    return 1;
}

int zj_screen::act_resolve() {
    resolve_screen(s_, *this);
    return 1;
}

int zj_screen::act_bind() {
    bind_screen(s_, *this);
    return 1;
}

int zj_screen::act_pin_list() {
    // The editor works directly on s_ and reports through this screen as its zj_ui.
    pin_list_editor(s_, *this);
    return 1;
}
