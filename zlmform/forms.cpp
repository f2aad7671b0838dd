/*
 * Builds the two full-screen forms, a header and a table of pins, and runs them until the values
 * are saved or the user quits. form_loop reads the header form; in design mode, leaving its Device
 * field forward runs the table's own read inside the field's exit handler, which turns the table's
 * result into a cursor target or an end for the header. Both forms must be defined before the loop
 * starts. The field callbacks share one global state, so the state passed to the define functions
 * has to be that same object.
 */
#include "zlmform/forms.h"

#include <cstdio>

#include "common/text.h"
#include "textwin/keys.h"

namespace {

// The field callbacks capture nothing and find the forms, the checks and the device flag here.
zlmform_state g_state;

// Refusal is also the fallback after the switch, so a value outside the enumerators can never let
// a field through.
tw::check_result to_kit(check_result r) {
    switch (r) {
    case check_result::accept: return tw::check_result::accept;
    case check_result::skip: return tw::check_result::skip;
    case check_result::refuse: break;
    }
    return tw::check_result::refuse;
}

// A check's answer for the kit; a refusal's text goes to the start of the
// message line.
tw::check_result answer(check_result r) {
    // The check has already run as the caller's argument, so the message read here belongs to this
    // refusal.
    if (r == check_result::refuse) tw::message(g_state.checks.message, 0);
    return to_kit(r);
}

// Sets only what the fields have in common; callers add options, lists, checks and handlers to the
// returned copy before it goes into a form.
tw::field text_field(int row, int col, const char* prompt, int value_col, std::string picture, const char* status,
                     const char* help) {
    tw::field f;
    f.row = row;
    f.col = col;
    f.prompt = prompt;
    f.value_col = value_col;
    f.picture = std::move(picture);
    f.status = status;
    f.help = help;
    return f;
}

// A column of the table's row template: no prompt, the value at its start.
tw::field column(int start, std::string picture, const char* help) {
    return text_field(0, start, "", start, std::move(picture), table_status, help);
}

// Right-aligned in three places, so row index 0 gives "  1". pin_row_check compares against
// exactly that text, so the two must change together.
std::string row_number(int r) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d", r + 1);
    return text;
}

} // namespace

zlmform_state& zf() { return g_state; }

// The forms go first because plain assignment would replace the members in their declaration
// order, which need not destroy a form before the window it points to.
void zf_reset() {
    take_down_forms(g_state);
    g_state = zlmform_state{};
}

// Fields here describe one row, and the form repeats them for table_rows rows. The top row shifts
// the window with the header's, from 12 to 13 when it is 1.
void define_table(zlmform_state& s) {
    const int top = s.cfg.top_row;
    s.table_win = std::make_unique<tw::window>(12 + top, 4, 9, 74, tw::border::single);
    s.table = std::make_unique<tw::form>(s.table_win.get(), table_rows, s.table_win->rows());
    tw::form& t = *s.table;
    t.help_topic = "*SCROLL HELP";

    tw::field pn = column(0, std::string(4, 'X'), no_field_help);
    pn.options = tw::fopt::protect;
    pn.list = {&s.lists, "*PIN_NODE", {}};
    // The check gets the row's number as well as its P/N value, since the two are judged together.
    pn.check = [](tw::field_event& ev) { return answer(ValPINNODE(g_state.checks, ev.value(c_pn), ev.value(c_number))); };
    pn.on_entry = dflt_pinnode;
    pn.on_exit = pin_row_check;

    tw::field number = column(6, std::string(8, 'X'), "*PINNUMBER");
    number.check = [](tw::field_event& ev) {
        return answer(ValPinNumber(g_state.checks, ev.value(c_number), ev.backward()));
    };

    tw::field name = column(16, std::string(15, 'X'), "*PINNAME");
    name.check = [](tw::field_event& ev) {
        return answer(ValPinName(g_state.checks, ev.value(c_number), ev.value(c_name), ev.backward()));
    };

    tw::field paired = column(33, std::string(15, 'X'), "");
    paired.check = [](tw::field_event& ev) { return answer(ValPaired(g_state.checks, ev.value(c_paired))); };

    tw::field storage = column(50, std::string(13, '!'), no_field_help);
    storage.options = tw::fopt::protect;
    storage.list = {&s.lists, "*CMB_REG_LAT", {}};
    storage.check = [](tw::field_event& ev) { return answer(ValStorage(g_state.checks, ev.value(c_storage))); };
    storage.on_entry = dflt_storage;

    tw::field io = column(65, std::string(6, '!'), no_field_help);
    io.options = tw::fopt::protect;
    io.list = {&s.lists, "*INPUT_OUTPUT", {}};
    io.check = [](tw::field_event& ev) { return answer(ValIO(g_state.checks, ev.value(c_io))); };
    io.on_entry = dflt_io;

    tw::field rownum = column(71, "XXX", "");
    // column() gave this field the table's status text, which does not apply to a column that is
    // only a row label.
    rownum.status.clear();
    rownum.options = tw::fopt::protect | tw::fopt::skip;

    t.fields = {pn, number, name, paired, storage, io, rownum};
    for (int r = 0; r < table_rows; ++r) t.set(r, c_rownum, row_number(r));
}

// Needs s.cfg to be filled in, as the mode decides the chip name's width, the device list and the
// fixed texts.
void define_header(zlmform_state& s, const header_values& initial) {
    const bool ctl = s.cfg.mode == form_mode::ctl;
    s.header_win = std::make_unique<tw::window>(s.cfg.top_row, 0, 24, 80, tw::border::double_line);
    s.header = std::make_unique<tw::form>(s.header_win.get());
    tw::form& h = *s.header;
    h.exit_past_last = false;
    h.help_topic = "*DATA HELP";

    const std::string line60(60, 'X');
    // The fields must be pushed in the order of the f_ constants, because those index h.fields
    // directly, as in kdlist1.
    h.fields.push_back(text_field(1, 3, "Title", 15, line60, header_status, "*TITLE"));
    h.fields.push_back(text_field(2, 3, "Pattern", 15, line60, header_status, "*PATTERN"));
    h.fields.push_back(text_field(3, 3, "Revision", 15, line60, header_status, "*REVISION"));
    h.fields.push_back(text_field(4, 3, "Author", 15, line60, header_status, "*AUTHOR"));
    h.fields.push_back(text_field(5, 3, "Company", 15, line60, header_status, "*COMPANY"));

    tw::field date = text_field(6, 3, "Date", 15, "99/99/99", date_status, no_field_help);
    date.type = tw::field_type::date;
    h.fields.push_back(date);

    // A nine-character name such as "_COUNTERS" fits whole in CTL mode, while design mode cuts it
    // to "_COUNTER".
    tw::field chip = text_field(8, 12, "ChipName = ", 24, std::string(ctl ? 9 : 8, 'X'), required_status, "*CHIPNAME");
    chip.check = [](tw::field_event& ev) { return answer(ValChipName(g_state.checks, ev.value(f_chip))); };
    h.fields.push_back(chip);

    tw::field device = text_field(8, 40, "Device = ", 50, std::string(14, '!'), device_status, "*DEVICENAME");
    device.options = tw::fopt::protect;
    device.check = [](tw::field_event& ev) { return answer(ValDeviceName(g_state.checks, ev.value(f_device))); };
    // In CTL mode the device comes from a single list and there is no exit handler, so the pin
    // table is never opened from here.
    if (ctl) {
        device.list = {&s.lists, "*VEXA_DEVICE", {}};
        device.on_entry = [](tw::field_event& ev) {
            tw::status(device_status);
            tw::choose(ev.f);
        };
    } else {
        // In design mode the list has a second level, handled by device_choice and kdlist1, and
        // the exit handler leads on into the table.
        device.list = {&s.lists, "*newDEVICEs", {}};
        device.on_entry = device_choice;
        device.on_exit = scrlproc;
    }
    h.fields.push_back(device);

    if (ctl)
        h.texts.push_back({0, -1, "Schematic CTL File Information", -1});
    else
        h.texts.push_back({0, 25, " ZLM Declaration Segment", -1});
    h.texts.push_back({8, 3, "CHIP", -1});
    if (!ctl)
        h.texts.push_back({10, 3, "P/N   Number         Name        Paired with PIN     Storage    ;comment", -1});

    // Values longer than their field are cut to it, so a save writes what
    // the form showed.
    h.set(f_title, initial.title);
    h.set(f_pattern, initial.pattern);
    h.set(f_revision, initial.revision);
    h.set(f_author, initial.author);
    h.set(f_company, initial.company);
    // The form starts with today's date, whatever initial.date holds.
    h.set(f_date, tw::today_mdy());
    h.set(f_chip, initial.chip_name);
    h.set(f_device, initial.device);
}

// Each form holds a raw pointer to its window, so it is destroyed before that window. Resetting an
// empty pointer does nothing, so this may run before the forms exist or more than once.
void take_down_forms(zlmform_state& s) {
    s.table.reset();
    s.table_win.reset();
    s.header.reset();
    s.header_win.reset();
    s.background.reset();
}

// The flag has to be set before the call, or kdlist1 would treat Device as an ordinary field and
// offer just the first list.
void device_choice(tw::field_event& ev) {
    g_state.device_active = true;
    tw::status(device_status);
    kdlist1(ev.f, tw::key::f2);
}

// Opens the choice list of the current field. On an active Device field of the header it adds the
// second level: picking "more ..." in the first list opens the longer one. The key argument is
// ignored.
tw::move kdlist1(tw::form& f, int) {
    if (!g_state.device_active || &f != g_state.header.get() || f.current() != f_device) {
        tw::choose(f);
        return tw::move::none;
    }
    tw::field& device = f.fields[f_device];
    tw::choose(f);
    if (equal_blind(f.get(f_device), "more ...")) {
        // Cleared before the second list opens, so that the "more ..." entry does not stay behind
        // as a device name.
        f.set(f_device, "");
        device.list.label = "*moreDEVICEs";
        tw::choose(f);
    }
    // The label lives in the field itself, so it is put back for the next opening to start at the
    // first list again.
    device.list.label = "*newDEVICEs";
    return tw::move::none;
}

// Runs when the cursor leaves Device in design mode. A backward move goes to the chip name; any
// other move reads the table to its end before the header form continues.
void scrlproc(tw::field_event& ev) {
    g_state.device_active = false;
    // Device is the last field: a move on from it wraps to Title, which is
    // still a move forward, into the table.
    const bool backward = ev.how == tw::move::prev || ev.how == tw::move::up || ev.how == tw::move::page_up;
    if (backward) {
        ev.target = f_chip;
        return;
    }
    // PgUp and PgDn page while the table runs and are previous and next
    // field again afterwards, however the table's read ends.
    struct paging_keys {
        // bind() hands back the binding it replaces, which the destructor needs to restore the
        // keys.
        tw::form_key old_up = tw::form_keys().bind(tw::key::pgup, tw::fk_page_up);
        tw::form_key old_down = tw::form_keys().bind(tw::key::pgdn, tw::fk_page_down);
        ~paging_keys() {
            tw::form_keys().bind(tw::key::pgup, old_up ? old_up : tw::fk_prev);
            tw::form_keys().bind(tw::key::pgdn, old_down ? old_down : tw::fk_next);
        }
    };
    tw::form_end how;
    {
        // The inner block ends before the result is handled, so the header form already has its
        // own key bindings back by then.
        paging_keys paging;
        how = g_state.table->read();
    }
    // Leaving the table upward returns to Device and downward goes on to Title. An abort or a save
    // is passed on as the header's own end, which is how form_loop learns of it.
    switch (how) {
    case tw::form_end::left_up: ev.target = f_device; break;
    case tw::form_end::left_down: ev.target = f_title; break;
    case tw::form_end::aborted:
    case tw::form_end::accepted: ev.end = how; break;
    }
}

// These three entry handlers write the current default over what the field holds. Passing through
// a row therefore fills its P/N, but the design writer still drops the row unless it has a number
// or a name.
void dflt_pinnode(tw::field_event& ev) { ev.set_value(c_pn, g_state.checks.dflt_pn); }
void dflt_storage(tw::field_event& ev) { ev.set_value(c_storage, g_state.checks.dflt_storage); }
void dflt_io(tw::field_event& ev) { ev.set_value(c_io, g_state.checks.dflt_io); }

// Moving up from P/N in the first row leaves the table, and scrlproc then puts the cursor on
// Device. In other rows the move is left alone.
void pin_row_check(tw::field_event& ev) {
    if ((ev.how == tw::move::up || ev.how == tw::move::page_up) && ev.f.get(ev.row, c_rownum) == "  1")
        ev.end = tw::form_end::left_up;
}

header_values header_from_form(const zlmform_state& s) {
    const tw::form& h = *s.header;
    header_values v;
    v.title = h.get(f_title);
    v.pattern = h.get(f_pattern);
    v.revision = h.get(f_revision);
    v.author = h.get(f_author);
    v.company = h.get(f_company);
    v.date = h.get(f_date);
    v.chip_name = h.get(f_chip);
    v.device = h.get(f_device);
    return v;
}

std::vector<pin_row> rows_from_table(const zlmform_state& s) {
    std::vector<pin_row> rows;
    // Without a table the result is empty, and the design text then has no pin declarations.
    if (!s.table) return rows;
    const tw::form& t = *s.table;
    // Blank rows are copied too; new_design_text decides which ones are declared.
    for (int r = 0; r < t.rows(); ++r)
        rows.push_back({t.get(r, c_pn), t.get(r, c_number), t.get(r, c_name), t.get(r, c_paired), t.get(r, c_storage),
                        t.get(r, c_io)});
    return rows;
}

bool abort_question() {
    tw::answer_box_layout box;
    box.row = 10;
    box.col = 20;
    box.height = 5;
    box.width = 35;
    box.title = " Abort! ";
    box.prompt_row = 2;
    box.prompt_col = 4;
    box.prompt = "Are You Sure? Y/N";
    box.answer_col = 23;
    box.status = "Quitting 'New Design File' option.";
    box.preset = 'N';
    const char a = tw::answer_box(box);
    // Only Y or y confirms, so any other answer keeps the form open.
    return a == 'Y' || a == 'y';
}

// Returns true once the file is written and false after a confirmed abort. A declined abort or a
// failed write goes back to Title with the forms still up, so the entries are not lost.
bool form_loop(zlmform_state& s) {
    s.header->go(f_title);
    while (true) {
        const tw::form_end how = s.header->read();
        if (how == tw::form_end::aborted) {
            if (abort_question()) return false;
            s.header->go(f_title);
            continue;
        }
        // Other ends neither save nor quit, so the header is simply read again.
        if (how != tw::form_end::accepted) continue;
        // A save from the table ends the header form as well; every header
        // field must still pass its check (the first failing one gets the
        // cursor).
        if (!s.header->move_to(tw::move::accept)) continue;
        // Cleared so that an end still pending cannot finish the next read at once if the write
        // fails.
        s.header->pending_end.reset();
        const header_values h = header_from_form(s);
        const int written = s.cfg.mode == form_mode::ctl ? write_ctl(s.save_name, h)
                                                         : write_new_design(s.save_name, h, rows_from_table(s));
        if (written == 0) return true;
        tw::message("Error: Unable to write file: " + s.cfg.output, 0);
        s.header->go(f_title);
    }
}
