/*
 * Lets the user settle clashes and bind pins in two full-screen tables that share one frame.
 * Leaving a field or row turns what was typed into pending changes on the input pin and refreshes
 * the information lines. Once the form is accepted, bound pairs become bind records whose pins
 * carry mark 1, which keeps them out of the pick lists and their input pins out of detection. The
 * conflict table edits the conflict records directly, while the bind table works on its own rows
 * and rebuilds the whole bind list from them.
 */
#include "zlmjoin/dialogs.h"

#include <cctype>
#include <vector>

#include "common/text.h"
#include "textwin/form.h"
#include "textwin/keys.h"
#include "textwin/window.h"
#include "zlmjoin/conflicts.h"

// The view chooses between the values as read and the effective ones. A null pin gives an empty
// text, which the bind table relies on for rows not filled in yet.
std::string pin_declaration(const item* pin, int view) {
    if (!pin) return {};
    std::string d = std::string(kind_text(pin, view)) + " " + number_text(pin_number(pin, view)) + " " +
                    polarity_text(pin_polarity(pin, view)) + get_name_str(pin, view) + " " +
                    storage_short(pin_storage(pin, view));
    if (const item* p = pin->a) {
        // The partner is always shown under its name as read, with a pending new name in brackets
        // after it, whatever view was asked for.
        d += " PAIR " + get_name_str(p, view_read);
        if (p->pin->changes & ch_name) d += " (" + p->pin->name_new + ")";
    }
    return d;
}

std::string change_note(const item* in) {
    std::string n = "'" + pin_declaration(in, view_read) + "' to '" + pin_declaration(in, view_effective) + "'";
    // Short notes are indented; one of 60 characters or more starts at the left edge to leave room
    // for its text.
    if (n.size() < 60) n = "     " + n;
    return n;
}

bool valid_pin_name(const std::string& name) {
    // 14 characters is also the limit make_new_name keeps and the width of the table's columns.
    if (name.empty() || name.size() > 14) return false;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!(c == '_' || c == '[' || c == ']' || (u < 128 && std::isalnum(u)))) return false;
    }
    return true;
}

// Gives the first, odd state of the record's pair of choices: 1 and 2, 3 and 4, or 5 and 6. The
// code is preferred because resolve_row can set the state to 0, which no longer tells the pair.
// Without a usable code, state 4 gives 3 and state 6 gives 5.
int conflict_pair(const item* c) {
    if (c->code == 1 || c->code == 3 || c->code == 5) return c->code;
    return c->state % 2 ? c->state : c->state - 1;
}

const char* conflict_action(int state) {
    switch (state) {
    case 1: case 3: case 5: return "BIND";
    case 2: case 4: return "RENAME INPUT";
    case 6: return "WILDCARD";
    default: return "";
    }
}

namespace {

// Another input pin than `self` has this effective name.
bool input_name_taken(const zj_state& s, const item* self, const std::string& name) {
    // Effective names are compared, so a name another pin has given up through a pending rename is
    // free here, unlike in name_taken.
    for (const item* p = s.in_pins.first; p; p = p->next)
        if (p != self && equal_blind(get_name_str(p, view_effective), name)) return true;
    return false;
}

} // namespace

// Applies the row's action to the input pin and returns 0, or the number of the message that
// refuses it. The state is stored and the old pending changes are dropped before the checks, so a
// refused row already has its new state but not its old substitution. The substitute is both read
// and written: the caller has to put it back into the field.
int resolve_row(zj_state& s, item* c, const std::string& action, std::string& substitute) {
    const int previous = c->state;
    const int pair_first = conflict_pair(c);
    int found = 0;
    if (equal_blind(trim_blanks(action), conflict_action(pair_first)))
        found = pair_first;
    else if (equal_blind(trim_blanks(action), conflict_action(pair_first + 1)))
        found = pair_first + 1;
    // An action that matches neither choice leaves state 0, which is accepted with no pending
    // change.
    c->state = static_cast<std::int16_t>(found);
    item* in = c->b;
    item* out = c->a;
    // Each pass starts from the values as read, so changes from an earlier choice cannot pile up
    // under the new one.
    pin_discard(in);
    switch (found) {
    case 2:
    case 4: {
        // An odd previous state means the row has just changed from BIND, when the substitute held
        // the output's name. A fresh name is generated in its place; from any other state the
        // typed text stands.
        if (previous % 2) {
            if (!rename_unique(s, in)) {
                c->mark = 1;
                return 43;
            }
            substitute = get_name_str(in, view_new);
            // The generated name is taken back because it now passes through the same checks as a
            // typed one and is set again below.
            pin_discard(in);
        }
        const std::string name = trim_blanks(substitute);
        if (!valid_pin_name(name)) return 46;
        // Detection found no free name for this pin: a free one must be typed.
        if (c->mark && equal_blind(name, in->pin->name_read)) return 43;
        // Renaming the pin to its own name would leave the clash as it was.
        if (equal_blind(name, in->pin->name_read)) return 34;
        if (input_name_taken(s, in, name)) return 43;
        pin_rename(in, name);
        substitute = name;
        // The names now differ as a rule, so this clears the input's number if the output has the
        // same one: input A 5 renamed to A_001 beside output A 5 ends with number 0.
        conflict_init(c);
        return 0;
    }
    case 3:
    case 5: {
        const std::string name = get_name_str(out, view_effective);
        // Binding gives the input pin the output's name, which must not collide with a third pin
        // on the input side.
        if (input_name_taken(s, in, name)) return 43;
        pin_rename(in, name);
        // With the names now equal, this copies the output's number, kind, polarity and storage to
        // the input.
        conflict_init(c);
        substitute = name;
        return 0;
    }
    // Detection gives this pair to pins that compare as exactly 0x80, so no change is made
    // pending.
    case 1: substitute = get_name_str(out, view_effective); return 0;
    case 6:
        pin_set_number(in, 0);
        conflict_init(c);
        substitute.clear();
        return 0;
    default: return 0;
    }
}

// Fills the four information lines: output pin, input pin, action, and the change to the input
// file. State 0 leaves the last two empty.
void resolve_info(zj_state& s, const item* c, std::string lines[4]) {
    lines[0] = pin_declaration(c->a, view_effective);
    lines[1] = pin_declaration(c->b, view_read);
    const int kind = conflict_kind(c->b, c->a);
    std::string action = conflict_action(c->state);
    lines[3].clear();
    if (c->state == 1) {
        action += kind == 7 ? " (equations OR'd together)" : " -- pin definitions are identical";
    } else if (c->state >= 2 && c->state <= 6) {
        // The storages matter when the two pins become one, so a rename or wildcard gets no such
        // remark.
        if (c->state == 3 || c->state == 5) {
            if (kind == 6) action += " (architecture conflict)";
            if (kind == 7) action += " (equations OR'd together)";
        }
        action += " -- In input file change";
        lines[3] = change_note(c->b);
    }
    lines[2] = action;
    (void)s;
}

// Turns each conflict settled by BIND into a bind record and returns how many there were. Renames
// and wildcards stay in the conflict list, their changes pending on the input pins.
int resolve_finish(zj_state& s) {
    int made = 0;
    for (item* c = s.conflicts.first; c;) {
        // Taken first because the record may be freed below.
        item* next = c->next;
        if (c->state == 1 || c->state == 3 || c->state == 5) {
            list_remove(s.conflicts, c);
            item* b = new_item(item_bind);
            b->a = c->a;
            b->b = c->b;
            b->state = 3;
            // Mark 1 on the input pin makes detect_conflicts pass it over from now on.
            pin_set_mark(b->a, 1);
            pin_set_mark(b->b, 1);
            list_insert(s.binds, b);
            free_item(c);
            --s.m1.pins_nodes;
            ++made;
        }
        c = next;
    }
    s.flags.resolution_done = true;
    return made;
}

namespace {

// The table dialogs' frame: a window over the screen, a table of four
// 14-character columns at 3, 19, 35 and 51, one screen line a row from
// row 2 on, and four information lines. The table has a window of its own
// there, so that its rows follow each other line by line.
struct table_dialog {
    static constexpr int first_row = 2, shown = 14;
    tw::window win;
    // Has to be declared before form, whose constructor takes its address.
    tw::window rows_win;
    tw::form form;
    int info_row;
    // The key table is shared by all forms, so the handlers found there are kept for the
    // destructor. It puts them back unconditionally, so keys() must have run by then.
    tw::form_key old_esc, old_pgup, old_pgdn;

    table_dialog(const char* title, int rows, const char* heads[4])
        : win(0, 0, 24, 80, tw::border::single, tw::attr_normal, title),
          rows_win(1 + first_row, 1, shown, 78, tw::border::none, tw::attr_normal), form(&rows_win, rows, shown),
          info_row(17) {
        const int cols[] = {3, 19, 35, 51};
        for (int i = 0; i < 4; ++i) win.put(0, cols[i], heads[i]);
        form.exit_test = tw::_feval;
    }
    void show() {
        // The frame goes up first so that the rows lie on top of it; the destructor hides them in
        // reverse.
        win.show();
        rows_win.show();
    }
    void add_field(int col, const std::string& status, const std::string& help, unsigned options,
                   std::vector<std::string> list = {}) {
        // Each field is described once, for row 0, and has its value at its own column, with no
        // caption before it.
        tw::field f;
        f.row = 0;
        f.col = col;
        f.value_col = col;
        f.picture = std::string(14, 'X');
        f.status = status;
        f.help = help;
        f.options = options;
        f.list.items = std::move(list);
        form.fields.push_back(std::move(f));
    }
    void info(const std::string lines[4]) {
        for (int i = 0; i < 4; ++i) {
            win.clear_row(info_row + i);
            // Cut to 76 characters so that a long change note stays within the frame.
            win.put(info_row + i, 1, lines[i].substr(0, 76));
        }
    }
    void keys(zj_ui& ui) {
        // Esc shows a message and keeps the cursor where it is, so it does not leave the table.
        // The handler refers to ui and must be unbound before ui goes away.
        old_esc = tw::form_keys().bind(tw::key::esc, [&ui](tw::form&, int) {
            ui.message(0, 67);
            return tw::move::none;
        });
        old_pgup = tw::form_keys().bind(tw::key::pgup, tw::fk_page_up);
        old_pgdn = tw::form_keys().bind(tw::key::pgdn, tw::fk_page_down);
    }
    ~table_dialog() {
        tw::form_keys().bind(tw::key::esc, old_esc);
        tw::form_keys().bind(tw::key::pgup, old_pgup);
        tw::form_keys().bind(tw::key::pgdn, old_pgdn);
        rows_win.hide();
        win.hide();
    }
};

} // namespace

// Needs an input, a changed output and at least one conflict; otherwise a message is all that
// happens.
void resolve_screen(zj_state& s, zj_ui& ui) {
    if (!s.flags.input_loaded || !s.flags.output_changed) {
        ui.message(2, 40);
        return;
    }
    if (s.m1.pins_nodes == 0 || !s.conflicts.first) {
        ui.message(2, 41);
        return;
    }
    // A row number in the form is an index into this list, so its order must not change while the
    // form is up.
    std::vector<item*> rows;
    for (item* c = s.conflicts.first; c; c = c->next) rows.push_back(c);
    const char* heads[] = {"Output File", "Input File", "ACTION", "SUBSTITUTE"};
    table_dialog d(" CONFLICT RESOLUTION ", static_cast<int>(rows.size()), heads);
    d.add_field(3, "", "810", tw::fopt::protect | tw::fopt::skip);
    d.add_field(19, "", "810", tw::fopt::protect | tw::fopt::skip);
    d.add_field(35, msg_text(44), "810", 0);
    d.add_field(51, msg_text(45), "810", 0);
    tw::form& f = d.form;
    auto fill = [&](int r) {
        const item* c = rows[static_cast<std::size_t>(r)];
        f.set(r, 0, get_name_str(c->a, view_effective));
        f.set(r, 1, get_name_str(c->b, view_read));
        f.set(r, 2, conflict_action(c->state));
        // A substitute is shown for states 2 to 4. For BIND of identical pins and for a wildcard
        // the column stays empty at first.
        f.set(r, 3, c->state >= 2 && c->state <= 4 ? get_name_str(c->b, view_effective) : std::string());
    };
    auto show_info = [&](int r) {
        std::string lines[4];
        resolve_info(s, rows[static_cast<std::size_t>(r)], lines);
        d.info(lines);
    };
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) fill(r);
    // The ACTION field offers the two texts of the row's pair.
    auto pair_list = [&](int r) {
        const int first = conflict_pair(rows[static_cast<std::size_t>(r)]);
        return std::vector<std::string>{conflict_action(first), conflict_action(first + 1)};
    };
    f.fields[2].list.items = pair_list(0);
    // The form has one list per column, not per row, so it is replaced whenever the cursor enters
    // the field.
    f.fields[2].on_entry = [&](tw::field_event& ev) { ev.f.fields[2].list.items = pair_list(ev.row); };
    // Serves both the action and the substitute, since each is valid only together with the other.
    // The row is written back and redrawn before a refusal is reported, so the user sees the state
    // the message is about.
    tw::check_fn check = [&](tw::field_event& ev) {
        item* c = rows[static_cast<std::size_t>(ev.row)];
        std::string sub = ev.value(3);
        const int refused = resolve_row(s, c, ev.value(2), sub);
        ev.set_value(3, sub);
        show_info(ev.row);
        tw::fm_upd(ev.f);
        if (refused) {
            // Wait mode 0 returns at once, leaving the user in the field to correct it.
            ui.message(0, refused);
            return tw::check_result::refuse;
        }
        return tw::check_result::accept;
    };
    f.fields[2].check = check;
    f.fields[3].check = check;
    f.row_entry = [&](tw::field_event& ev) { show_info(ev.row); };
    // Column 2 is the first one open to input; the two pin names are protected.
    f.go(2, 0);
    d.keys(ui);
    d.show();
    tw::fm_upd(f);
    show_info(0);
    while (f.read() != tw::form_end::accepted) {
    }
    // This frees the records of bound rows, so the pointers in rows, and the handlers that follow
    // them, must not be used afterwards.
    const int made = resolve_finish(s);
    if (made > 0) ui.message(2, 42, {made});
    ui.show_status();
}

namespace {

struct bind_row {
    item* out = nullptr;
    item* in = nullptr;
    // 1 is a row without two valid pins, 2 a pair left alone, 3 a bound pair.
    int state = 1;
    item* record = nullptr; // the bind record the row came from
};

} // namespace

void bind_screen(zj_state& s, zj_ui& ui) {
    if (!s.flags.input_loaded || !s.flags.output_changed) {
        ui.message(2, 39);
        return;
    }
    std::vector<bind_row> rows;
    for (item* b = s.binds.first; b; b = b->next) rows.push_back({b->a, b->b, 3, b});
    // Twenty empty rows follow the existing binds for new ones, so that is the most one visit can
    // add.
    rows.resize(rows.size() + 20);
    const char* heads[] = {"Output File", "Input File", "ACTION", "SUBSTITUTE"};
    table_dialog d(" BIND ", static_cast<int>(rows.size()), heads);
    auto out_list = [&] {
        // The empty first entry lets the user clear a row. Pins with mark 1 are left out, so a pin
        // already used by some row is not offered again.
        std::vector<std::string> v{""};
        for (const item* p = s.out_pins.first; p; p = p->next)
            if (pin_mark(p) != 1) v.push_back(get_name_str(p, view_effective));
        return v;
    };
    auto in_list = [&] {
        std::vector<std::string> v{""};
        for (const item* p = s.in_pins.first; p; p = p->next)
            if (pin_mark(p) != 1) v.push_back(p->pin->name_read);
        return v;
    };
    d.add_field(3, msg_text(35), "820", 0, out_list());
    d.add_field(19, msg_text(36), "820", 0, in_list());
    d.add_field(35, msg_text(37), "820", 0, {"BIND", "NO ACTION"});
    d.add_field(51, "", "820", tw::fopt::protect | tw::fopt::skip);
    tw::form& f = d.form;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const bind_row& b = rows[r];
        // The extra rows have no pins yet, and the lines below would follow null pointers.
        if (!b.record) continue;
        f.set(static_cast<int>(r), 0, get_name_str(b.out, view_effective));
        f.set(static_cast<int>(r), 1, b.in->pin->name_read);
        f.set(static_cast<int>(r), 2, "BIND");
        f.set(static_cast<int>(r), 3, get_name_str(b.in, view_effective));
    }
    auto show_info = [&](int r) {
        const bind_row& b = rows[static_cast<std::size_t>(r)];
        std::string lines[4];
        lines[0] = pin_declaration(b.out, view_effective);
        lines[1] = pin_declaration(b.in, view_read);
        if (b.out && b.in) {
            if (b.state == 2) {
                lines[2] = "NO ACTION";
            } else {
                std::string a = "BIND";
                const int kind = conflict_kind(b.in, b.out);
                if (kind == 6) a += " (architecture conflict)";
                if (kind == 7) a += " (equations OR'd together)";
                // Anything but exactly 0x80 means the pins differ as read, so binding them changes
                // the input file.
                if (pin_compare_bits(b.out, b.in) != 0x80) {
                    a += " -- In input file change";
                    lines[3] = change_note(b.in);
                } else if (kind == 1) {
                    // Kind 1 needs storages that are both 1 or both 4. Identical pins with storage
                    // 2 or 3 give kind 7 and already have their remark.
                    a += " -- pin definitions are identical";
                }
                lines[2] = a;
            }
        }
        d.info(lines);
    };
    f.row_entry = [&](tw::field_event& ev) {
        // Leaving another row may have taken or released pins, so both lists are built anew for
        // each row.
        ev.f.fields[0].list.items = out_list();
        ev.f.fields[1].list.items = in_list();
        show_info(ev.row);
    };
    // Brings the row's pins, marks and pending changes in line with its fields. The old pins are
    // released first, so a pin that stays in the row can be taken again. Running it twice on an
    // unchanged row gives the same result.
    f.row_exit = [&](tw::field_event& ev) {
        bind_row& b = rows[static_cast<std::size_t>(ev.row)];
        if (b.out) pin_set_mark(b.out, 0);
        if (b.in) {
            pin_set_mark(b.in, 0);
            // The changes pending from this row's earlier bind are dropped, or the pin would keep
            // the output's name after being released.
            if (b.state == 3) pin_discard(b.in);
        }
        // Looked up in the same views the pick lists show: effective names for output pins, names
        // as read for input pins.
        b.out = find_pin(s.out_pins, trim_blanks(ev.value(0)), view_effective);
        b.in = find_pin(s.in_pins, trim_blanks(ev.value(1)), view_read);
        if (b.out) pin_set_mark(b.out, 1);
        if (b.in) pin_set_mark(b.in, 1);
        // With one pin missing, the other keeps its mark and is not offered elsewhere while the
        // table is open.
        if (!b.out || !b.in) {
            b.state = 1;
            ev.set_value(2, "");
            ev.set_value(3, "");
            tw::fm_upd(ev.f);
            return;
        }
        const std::string action = trim_blanks(ev.value(2));
        // Any other text counts as BIND, even an empty action, so choosing two pins is enough to
        // bind them.
        b.state = equal_blind(action, "NO ACTION") ? 2 : 3;
        if (b.state == 3) {
            const std::string name = get_name_str(b.out, view_effective);
            if (input_name_taken(s, b.in, name)) {
                // Two input pins must not end up under one name, so the row falls back to no
                // action and the input pin keeps its own values.
                b.state = 2;
                ev.set_value(2, "NO ACTION");
                ui.message(0, 38);
            } else {
                // The input pin takes over the output's attributes and name as pending changes,
                // which pin_discard can undo while the table is open.
                pin_set_kind(b.in, pin_kind(b.out, view_effective));
                pin_set_polarity(b.in, pin_polarity(b.out, view_effective));
                pin_set_number(b.in, pin_number(b.out, view_effective));
                pin_rename(b.in, name);
                pin_set_storage(b.in, pin_storage(b.out, view_effective));
                ev.set_value(2, "BIND");
            }
        }
        ev.set_value(3, b.state == 3 ? get_name_str(b.in, view_effective) : std::string());
        tw::fm_upd(ev.f);
    };
    f.go(0, 0);
    d.keys(ui);
    d.show();
    tw::fm_upd(f);
    show_info(0);
    while (f.read() != tw::form_end::accepted) {
    }
    // The row under the cursor counts as left.
    {
        // The event is built by hand so that the last edits reach rows before the binds are
        // rebuilt from it.
        tw::field_event ev{f, f.current(), f.current_row(), tw::move::accept, -1, -1, std::nullopt};
        f.row_exit(ev);
    }
    // The rows are now the source of the binds; their record pointers must not be followed after
    // this.
    remove_items(s.binds, 0xFFFF);
    for (bind_row& b : rows) {
        if (b.state == 3 && b.out && b.in) {
            item* rec = new_item(item_bind);
            rec->a = b.out;
            rec->b = b.in;
            rec->state = 3;
            list_insert(s.binds, rec);
        } else {
            // Pairs left alone and half-filled rows give up their marks, so the detection below
            // considers these input pins again.
            if (b.out) pin_set_mark(b.out, 0);
            if (b.in) pin_set_mark(b.in, 0);
        }
    }
    // Bound input pins keep mark 1 through the detection.
    detect_conflicts(s);
    s.flags.bind_done = true;
    ui.show_status();
}
