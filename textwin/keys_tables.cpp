// The kit's two key tables and their default bindings.
#include "textwin/form.h"
#include "textwin/menu.h"

namespace tw {

// Built at the first call, so it can be used during static initialization too; it has no bindings
// until some are made, as reset_form_keys does.
key_table<form_key>& form_keys() {
    static key_table<form_key> t;
    return t;
}

key_table<menu_key>& menu_keys() {
    static key_table<menu_key> t;
    return t;
}

// These handlers change nothing on the form; they return a move for the caller to carry out.
move fk_next(form&, int) { return move::next; }
move fk_prev(form&, int) { return move::prev; }
move fk_up(form&, int) { return move::up; }
move fk_down(form&, int) { return move::down; }
move fk_page_up(form&, int) { return move::page_up; }
move fk_page_down(form&, int) { return move::page_down; }
move fk_leave_up(form&, int) { return move::leave_up; }
move fk_leave_down(form&, int) { return move::leave_down; }
move fk_accept(form&, int) { return move::accept; }
move fk_abort(form&, int) { return move::abort; }
move fk_none(form&, int) { return move::none; }

void reset_form_keys() {
    auto& t = form_keys();
    // Also drops the handler for other keys, so no binding of a program survives a reset.
    t.clear();
    t.bind(key::enter, fk_next);
    t.bind(key::tab, fk_next);
    t.bind(key::btab, fk_prev);
    t.bind(key::up, fk_up);
    t.bind(key::down, fk_down);
    // By default the page keys step between fields; fk_page_up and fk_page_down take effect only
    // when a program binds them.
    t.bind(key::pgup, fk_prev);
    t.bind(key::pgdn, fk_next);
    t.bind(key::ctrl_home, fk_leave_up);
    t.bind(key::ctrl_end, fk_leave_down);
    t.bind(key::f10, fk_accept);
    t.bind(key::esc, fk_abort);
    t.bind(key::f1, fk_help);
    t.bind(key::f2, fk_choose);
    t.bind_other(fk_edit);
}

int kmnone(menu_run&, int) { return mexit_stay; }

void reset_menu_keys() {
    auto& t = menu_keys();
    t.clear();
    // Without this entry F1 would reach kmletter, which rings the bell for codes below 1.
    t.bind(key::f1, kmnone);
    t.bind(key::left, kmleft);
    t.bind(key::right, kmright);
    t.bind(key::up, kdup);
    t.bind(key::down, kddn);
    t.bind(key::enter, kmsel);
    t.bind(key::esc, kmesc);
    t.bind(key::home, kmfirst);
    t.bind(key::end, kmlast);
    t.bind_other(kmletter);
}

} // namespace tw
