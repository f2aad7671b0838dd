/*
 * Shows the output design's header and pins as two forms and carries the edits back into the
 * model. Each table row stands for a real pin in the output list; pin_row_check writes the cells
 * into that pin's pending values whenever a cell is checked, and pin_list_finish settles, discards
 * or removes the pins when the editor ends. The editor adds blank pins to the list before it
 * starts, so its run must end in pin_list_finish, which takes the unused ones out again.
 */
#include "zlmjoin/pinlist.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/text.h"
#include "textwin/form.h"
#include "textwin/keys.h"
#include "textwin/window.h"
#include "zlmjoin/choice.h"
#include "zlmjoin/conflicts.h"
#include "zlmjoin/dialogs.h"
#include "zlmjoin/merge.h"

// The five texts follow the table's columns. The name cell begins with "/" or a blank for the
// polarity, which pin_row_check takes off again.
std::vector<std::string> pin_row_texts(const item* p) {
    return {pin_isnode(p, view_effective) ? "NODE" : "PIN", number_text(pin_number(p, view_effective)),
            std::string(polarity_text(pin_polarity(p, view_effective))) + get_name_str(p, view_effective),
            storage_long(pin_storage(p, view_effective)), get_comment_str(p, view_effective)};
}

// Only the pointers are sorted; the output list keeps its own order. A sort order other than 2, 3
// or 4 gives the list's order.
std::vector<item*> pin_rows_in_order(const zj_state& s) {
    std::vector<item*> v;
    for (item* p = s.out_pins.first; p; p = p->next)
        if (p->kind == item_pin) v.push_back(p);
    switch (s.sort_order) {
    case 2: std::reverse(v.begin(), v.end()); break;
    case 3:
        std::stable_sort(v.begin(), v.end(), writer_order);
        break;
    case 4:
        std::stable_sort(v.begin(), v.end(), [](const item* x, const item* y) {
            return lower_text(get_name_str(x, view_effective)) < lower_text(get_name_str(y, view_effective));
        });
        break;
    default: break;
    }
    return v;
}

namespace {

bool all_of(const std::string& s, int (*pred)(int)) {
    for (char c : s)
        if (!pred(static_cast<unsigned char>(c))) return false;
    return true;
}

int is_question(int c) { return c == '?'; }

// Any text that is not one of the three, the empty one included, counts as no storage.
int storage_of(const std::string& t) {
    if (equal_blind(t, "COMBINATORIAL")) return st_comb;
    if (equal_blind(t, "REGISTERED")) return st_reg;
    if (equal_blind(t, "LATCHED")) return st_latch;
    return st_none;
}

} // namespace

// Returns 0 or the number of the message to show. The cells in t may be rewritten, so the caller
// has to put them back on the screen. Results 63, 64 and 71 come before any setter and leave the
// pin's values as they were; 65 comes after the row was stored.
int pin_row_check(zj_state& s, pin_row& row, std::vector<std::string>& t, bool leaving_name) {
    item* pin = row.pin;
    const std::string pn = trim_blanks(t[0]);
    const std::string number = trim_blanks(t[1]);
    std::string name = trim_blanks(t[2]);
    bool low = false;
    // "/ RESET" gives the name RESET with low polarity, since blanks after the slash are trimmed
    // too.
    if (!name.empty() && name[0] == '/') {
        low = true;
        name = trim_blanks(name.substr(1));
    }
    const bool pn_ok = pn.empty() || equal_blind(pn, "PIN") || equal_blind(pn, "NODE");
    const bool number_ok = number.empty() || all_of(number, std::isdigit) || all_of(number, is_question);
    if (!pn_ok || !number_ok || !(name.empty() || valid_pin_name(name))) {
        row.keep = false;
        return 63;
    }
    // Taken before the setters run, so a refused name can be put back as the pin last had it.
    const std::vector<std::string> before = pin_row_texts(pin);
    if (name.empty()) {
        // Emptying the name is how a row is deleted. The pin stays in the list until
        // pin_list_finish, and a pin that is still referenced gets its name back instead.
        if (pin->pin->refs == 0) {
            row.keep = false;
            return 0;
        }
        t[2] = before[2];
        return 71;
    }
    // Effective names are compared, so a rename still pending in another row counts, and the name
    // that row gave up is free.
    for (const item* p = s.out_pins.first; p; p = p->next)
        if (p != pin && p->kind == item_pin && equal_blind(get_name_str(p, view_effective), name)) {
            t[2] = before[2];
            return 64;
        }
    // The limit keeps the number within the 16 bits of the pin record: 40000 becomes 32767. An
    // empty cell or question marks mean 0, no number.
    const long n = number.empty() || number[0] == '?' ? 0 : std::min(32767L, std::atol(number.c_str()));
    pin_set_kind(pin, equal_blind(pn, "NODE") ? kind_node : kind_pin);
    pin_set_number(pin, static_cast<int>(n));
    pin_set_polarity(pin, low ? pol_low : pol_high);
    pin_rename(pin, name);
    pin_set_storage(pin, storage_of(trim_blanks(t[3])));
    pin_set_comment(pin, trim_blanks(t[4]));
    // Leaving the name cell of a blank row turns its values into as-read ones, so a later
    // pin_discard falls back to them and not to an empty pin.
    if (leaving_name && row.fresh) {
        pin_settle(pin);
        row.fresh = false;
    }
    row.keep = true;
    // Number 0 may be shared by many pins. If 5 is already taken by another pin, this one keeps
    // its other new values, its number becomes 0 and the cell shows "?".
    if (n != 0) {
        for (const item* p = s.out_pins.first; p; p = p->next)
            if (p != pin && p->kind == item_pin && pin_number(p, view_effective) == n) {
                pin_set_number(pin, 0);
                t[1] = "?";
                return 65;
            }
    }
    return 0;
}

void pin_list_finish(zj_state& s, std::vector<pin_row>& rows, const zj_header& header) {
    s.header = header;
    // Once set, the flag stays set even if the fields are now blank.
    s.flags.header_present = s.flags.header_present || header_fields_present(s.header);
    for (pin_row& r : rows) {
        if (r.keep || r.pin->pin->refs > 0) {
            // A referenced pin is never removed: equations name it.
            if (!r.keep) pin_discard(r.pin);
            pin_settle(r.pin);
            if (r.keep) s.flags.output_changed = true;
            continue;
        }
        // Binds and conflicts that name the pin must go before it is released, or they would point
        // at a record that may be used again. The input pin of each gets its mark back to 0, and
        // the count in m1 follows the conflict list.
        for (item_list* l : {&s.binds, &s.conflicts})
            for (item* c = l->first; c;) {
                item* next = c->next;
                if (c->a == r.pin) {
                    if (c->b) pin_set_mark(c->b, 0);
                    list_remove(*l, c);
                    if (l == &s.conflicts) --s.m1.pins_nodes;
                    free_item(c);
                }
                c = next;
            }
        // The pin leaves the list first because releasing it clears the links.
        list_remove(s.out_pins, r.pin);
        free_pin_item(r.pin);
        r.pin = nullptr;
    }
    // Runs after the last row is settled or removed, so it works on the final pins.
    detect_conflicts(s);
    s.flags.pin_list_edited = true;
    s.flags.changed_since_save = true;
}

void pin_list_editor(zj_state& s, zj_ui& ui) {
    std::vector<pin_row> rows;
    for (item* p : pin_rows_in_order(s)) rows.push_back({p, false, true});
    // Twenty blank rows for new pins. They are in the output list at once, so pin_row_check treats
    // them like the others; those left without a name are removed at the end.
    for (int i = 0; i < 20; ++i) {
        item* p = new_pin_item();
        list_insert(s.out_pins, p);
        rows.push_back({p, true, false});
    }
    // A screen of 25 rows gives 12, cut to 11; 20 rows give 7; a very small screen still gives 1.
    const int shown = std::clamp(s.screen_rows - 13, 1, 11); // the form's window has 24 rows
    tw::window w(0, 0, 24, 80, tw::border::single, tw::attr_normal, " PIN/NODE ");
    tw::form head(&w);
    const char* labels[] = {"Title", "Pattern", "Revision", "Author", "Company", "Date"};
    // The header is edited in a copy. Labels, values and the messages from 12 on share one index,
    // which is also the field's number in the form.
    zj_header h = s.header;
    std::string* values[] = {&h.title, &h.pattern, &h.revision, &h.author, &h.company, &h.date};
    for (int i = 0; i < 6; ++i) {
        tw::field f;
        f.row = i;
        f.col = 7;
        f.prompt = labels[i];
        f.value_col = 18;
        f.picture = std::string(54, 'X');
        f.status = msg_text(12 + i);
        f.help = "830";
        head.fields.push_back(std::move(f));
    }
    tw::field chip;
    chip.row = 7;
    chip.col = 9;
    chip.prompt = "CHIP   ChipName =";
    chip.value_col = 27;
    chip.picture = std::string(11, 'X');
    chip.status = msg_text(18);
    chip.help = "830";
    // The index 6 relies on this field being added right after the six header fields, as the
    // device's 7 relies on coming after this one. The limit to codes below 128 keeps the locale
    // from letting other letters in; an empty name is refused.
    chip.check = [&ui](tw::field_event& ev) {
        const std::string t = trim_blanks(ev.value(6));
        bool ok = !t.empty();
        for (char c : t)
            if (!(c == '_' || (static_cast<unsigned char>(c) < 128 && std::isalnum(static_cast<unsigned char>(c))))) ok = false;
        if (ok) return tw::check_result::accept;
        ui.message(0, 66);
        return tw::check_result::refuse;
    };
    head.fields.push_back(std::move(chip));
    tw::field dev;
    dev.row = 7;
    dev.col = 42;
    dev.prompt = "Device =";
    dev.value_col = 51;
    dev.picture = std::string(13, 'X');
    dev.status = msg_text(19);
    dev.help = "830";
    dev.list.items = choice_texts(device_table(), false);
    dev.check = [&ui](tw::field_event& ev) {
        // Key 0 is taken as not found, so the device has to be one of the table's texts.
        if (choice_key(device_table(), trim_blanks(ev.value(7))) != 0) return tw::check_result::accept;
        ui.message(0, 62);
        return tw::check_result::refuse;
    };
    head.fields.push_back(std::move(dev));
    head.texts.push_back({9, 6, "P/N   Number  Name             Type           Comment"});
    for (int i = 0; i < 6; ++i) head.set(i, *values[i]);
    head.set(6, h.chip);
    head.set(7, h.device);
    head.exit_past_last = true;

    // The table: row 11, column 5 of the form, one screen line a row, in a
    // window of its own there.
    tw::window table_win(1 + 11, 1 + 5, shown, 68, tw::border::none, tw::attr_normal);
    tw::form table(&table_win, static_cast<int>(rows.size()), shown);
    // The last number is the message shown as the column's status line. The columns must stay in
    // the order of pin_row_texts.
    const struct {
        int col, width, prompt;
    } cols[] = {{2, 4, 20}, {8, 6, 21}, {16, 15, 22}, {33, 13, 23}, {48, 20, 24}};
    for (const auto& c : cols) {
        tw::field f;
        f.row = 0;
        f.col = c.col;
        f.value_col = c.col;
        f.picture = std::string(static_cast<std::size_t>(c.width), 'X');
        f.status = msg_text(c.prompt);
        f.help = "830";
        table.fields.push_back(std::move(f));
    }
    table.fields[0].list.items = {"PIN", "NODE"};
    table.fields[3].list.items = {"", "COMBINATORIAL", "REGISTERED", "LATCHED"};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Blank rows stay empty on screen; their pin's defaults would otherwise show as "PIN" and
        // "?".
        if (rows[r].fresh) continue;
        const std::vector<std::string> t = pin_row_texts(rows[r].pin);
        for (int c = 0; c < 5; ++c) table.set(static_cast<int>(r), c, t[static_cast<std::size_t>(c)]);
    }
    // The whole row is checked whichever cell is left, because the outcome depends on several
    // cells together. Field 2 is the name, whose leaving settles a blank row.
    tw::check_fn check = [&](tw::field_event& ev) {
        pin_row& row = rows[static_cast<std::size_t>(ev.row)];
        std::vector<std::string> t;
        for (int c = 0; c < 5; ++c) t.push_back(ev.value(c));
        const int m = pin_row_check(s, row, t, ev.field == 2);
        for (int c = 0; c < 5; ++c) ev.set_value(c, t[static_cast<std::size_t>(c)]);
        tw::fm_upd(ev.f);
        if (m) ui.message(0, m);
        // Message 65 only informs: the row is already stored with its number dropped, so the
        // cursor may go on.
        return m == 0 || m == 65 ? tw::check_result::accept : tw::check_result::refuse;
    };
    for (int c = 0; c < 5; ++c) {
        table.fields[static_cast<std::size_t>(c)].check = check;
        table.fields[static_cast<std::size_t>(c)].on_exit = [](tw::field_event& ev) {
            // Going up from the first row ends the table's read, and the loop below then moves to
            // the device field.
            if (ev.how == tw::move::up && ev.row == 0) ev.end = tw::form_end::left_up;
        };
    }
    // The key bindings are shared by all forms, so the old ones are kept and put back after the
    // loop. Esc only shows a message here and does not leave the editor.
    auto old_esc = tw::form_keys().bind(tw::key::esc, [&ui](tw::form&, int) {
        ui.message(0, 67);
        return tw::move::none;
    });
    auto old_pgup = tw::form_keys().bind(tw::key::pgup, tw::fk_page_up);
    auto old_pgdn = tw::form_keys().bind(tw::key::pgdn, tw::fk_page_down);
    w.show();
    table_win.show();
    tw::fm_upd(head);
    tw::fm_upd(table);
    bool in_table = false;
    for (;;) {
        if (!in_table) {
            const tw::form_end e = head.read();
            // Any other ending starts the header form again. Once accepted, F10 ends the editor
            // without a visit to the table, and other keys lead into it.
            if (e != tw::form_end::accepted) continue;
            if (head.last_key() == tw::key::f10) break;
            in_table = true;
            table.go(0, 0);
        } else {
            const tw::form_end e = table.read();
            if (e == tw::form_end::accepted) break;
            if (e == tw::form_end::left_up) {
                in_table = false;
                head.go(7);
            }
        }
    }
    tw::form_keys().bind(tw::key::esc, old_esc);
    tw::form_keys().bind(tw::key::pgup, old_pgup);
    tw::form_keys().bind(tw::key::pgdn, old_pgdn);
    table_win.hide();
    w.hide();
    // The header cells are copied only now, after the loop, and must be in h before
    // pin_list_finish stores it. Chip and device are trimmed, as their checks did; the other six
    // stay as typed.
    for (int i = 0; i < 6; ++i) *values[i] = head.get(i);
    h.chip = trim_blanks(head.get(6));
    h.device = trim_blanks(head.get(7));
    pin_list_finish(s, rows, h);
    ui.show_status();
}
