// The kit's demo for the terminal tests: a menu, a form with pictures, a
// date, a protected field filled from its pick list, and a scrolling table
// entered from that field. On leaving it prints the values.
//
//   textwin_demo [--pidfile FILE] [--out FILE] [--throw | --exit] [--exec PROGRAM ARG...]
//
// --throw and --exit leave from the middle of the menu by an uncaught
// exception or by exit(3), to show that the terminal is given back then too.
//
// The values go to standard output after the screen is given back, or to
// the --out file (standard output is the terminal the demo runs on).
//
// "Exec" in the menu replaces the demo with PROGRAM (the terminal given
// back first); "Quit" or Esc on the bar ends it.
#include "textwin/form.h"
#include "textwin/menu.h"
#include "textwin/screen.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct demo {
    tw::window frame{0, 0, 25, 80, tw::border::double_line, 0x07, " Kit Demo "};
    tw::window bar_w{1, 1, 1, 78};
    tw::window down_w{2, 1, 5, 10, tw::border::single};
    tw::window form_w{4, 2, 8, 50, tw::border::double_line, 0x07, " Entry "};
    tw::window table_w{12, 4, 5, 30, tw::border::single, 0x07, " Pins "};
    tw::menu bar, down;
    tw::form entry{&form_w};
    tw::form table{&table_w, 8, 3};
    std::string ending = "none";
    std::vector<std::string> exec_argv;

    tw::field field(int row, const char* prompt, const char* picture) {
        tw::field f;
        f.row = row;
        f.col = 2;
        f.prompt = prompt;
        f.value_col = 10;
        f.picture = picture;
        return f;
    }

    demo() {
        entry.texts.push_back({0, -1, "Header", -1});
        tw::field name = field(1, "Name", "!!!!!!!!");
        name.status = "Name of the design, upper case.";
        entry.fields.push_back(name);
        tw::field count = field(2, "Count", "999");
        count.status = "A number.";
        entry.fields.push_back(count);
        tw::field date = field(3, "Date", "99/99/99");
        date.type = tw::field_type::date;
        date.status = "Today's date, month/day/year.";
        entry.fields.push_back(date);
        tw::field kind = field(4, "Kind", "!!!!");
        kind.options = tw::fopt::protect;
        kind.list.items = {"PIN", "NODE"};
        kind.status = "F2 for the choices.";
        kind.on_exit = [this](tw::field_event& ev) { run_table(ev); };
        entry.fields.push_back(kind);
        entry.set(2, tw::today_mdy());

        for (int c = 0; c < 3; ++c) {
            tw::field f;
            f.value_col = c * 10;
            f.picture = c == 0 ? "XXXXXX" : c == 1 ? "999" : "XXX";
            if (c == 2) f.options = tw::fopt::protect | tw::fopt::skip;
            table.fields.push_back(f);
        }
        for (int r = 0; r < 8; ++r) {
            char n[8];
            std::snprintf(n, sizeof n, "%3d", r + 1);
            table.set(r, 2, n);
        }

        bar.win = &bar_w;
        bar.bar = true;
        bar.leave_on_esc = true;
        tw::menu_item title;
        title.col = 1;
        title.text = "DEMO";
        title.pulldown = &down;
        bar.items.push_back(title);
        down.win = &down_w;
        down.hotkeys = true;
        down.opens_itself = true;
        auto item = [](int row, const char* text, const char* prompt, std::function<int()> action) {
            tw::menu_item it;
            it.row = row;
            it.text = text;
            it.prompt = prompt;
            it.action = std::move(action);
            return it;
        };
        down.items.push_back(item(0, "Form    ", "Fill in the form", [this] { return run_form(); }));
        down.items.push_back(item(1, "Exec    ", "Run the other program", [this] { return run_exec(); }));
        down.items.push_back(item(2, "Quit    ", "Leave the demo", [] { return tw::maction_leave; }));
    }

    // Leaving Kind forward enters the table; how the table ends steers the form.
    void run_table(tw::field_event& ev) {
        if (ev.backward() || ev.how == tw::move::up) return;
        auto up = tw::form_keys().bind(tw::key::pgup, tw::fk_page_up);
        auto dn = tw::form_keys().bind(tw::key::pgdn, tw::fk_page_down);
        tw::form_end how = table.read();
        tw::form_keys().bind(tw::key::pgup, up);
        tw::form_keys().bind(tw::key::pgdn, dn);
        switch (how) {
        case tw::form_end::left_up: ev.target = 3; break;
        case tw::form_end::left_down: ev.target = 0; break;
        default: ev.end = how; break;
        }
    }

    int run_form() {
        form_w.show();
        table_w.show();
        tw::form_end how = entry.read();
        ending = how == tw::form_end::accepted ? "accepted" : "aborted";
        table_w.hide();
        form_w.hide();
        return how == tw::form_end::accepted ? tw::maction_leave : 1;
    }

    int run_exec() {
        if (exec_argv.empty()) return 1;
        std::vector<char*> args;
        for (auto& a : exec_argv) args.push_back(a.data());
        args.push_back(nullptr);
        tw::exec_guard([&] { ::execv(args[0], args.data()); });
        return 1;
    }
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> exec_argv;
    std::FILE* out = stdout;
    std::string leave_by;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--pidfile" && i + 1 < argc) {
            if (std::FILE* f = std::fopen(argv[++i], "w")) {
                std::fprintf(f, "%d\n", static_cast<int>(::getpid()));
                std::fclose(f);
            }
        } else if (a == "--out" && i + 1 < argc) {
            out = std::fopen(argv[++i], "w");
            if (!out) return 2;
        } else if (a == "--throw" || a == "--exit") {
            leave_by = a;
        } else if (a == "--exec") {
            for (++i; i < argc; ++i) exec_argv.emplace_back(argv[i]);
        }
    }
    tw::start();
    int code = 0;
    {
        demo d;
        d.exec_argv = exec_argv;
        if (!leave_by.empty())
            d.down.items[2].action = [&]() -> int {
                if (leave_by == "--exit") std::exit(3);
                throw std::runtime_error("left by an exception");
            };
        d.frame.show();
        tw::mn_proc(0, d.bar);
        tw::end();
        std::fprintf(out, "ending=%s\n", d.ending.c_str());
        std::fprintf(out, "name=%s\ncount=%s\ndate=%s\nkind=%s\n", d.entry.get(0).c_str(), d.entry.get(1).c_str(),
                    d.entry.get(2).c_str(), d.entry.get(3).c_str());
        for (int r = 0; r < d.table.rows(); ++r)
            if (!d.table.get(r, 0).empty() || !d.table.get(r, 1).empty())
                std::fprintf(out, "row %d=%s,%s\n", r + 1, d.table.get(r, 0).c_str(), d.table.get(r, 1).c_str());
    }
    if (out != stdout) std::fclose(out);
    return code;
}
