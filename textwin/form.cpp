// Data-entry forms: fields with pictures, the line editor, the moves
// between fields with their checks and hooks, scrolling tables, pick
// lists, the help window and the answer box.
#include "textwin/form.h"

#include "textwin/kit.h"
#include "textwin/memfile.h"
#include "textwin/trace.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace tw {

namespace {

// These four characters stand for places the user can fill; whatever else a picture holds is fixed
// text. In "99/99/99" the slashes are fixed and six places are variable.
bool variable(char p) { return p == 'X' || p == '!' || p == '9' || p == 'A'; }

bool is_letter(unsigned char c) { return std::isalpha(c) != 0; }

// Values are stored padded to the width of their picture; get() and the comparisons use this to
// drop the padding.
std::string trim_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The text of a value as wide as the picture, fixed characters in place.
// A value that carries the fixed characters where the picture has them is
// taken position by position; any other fills the variable positions in
// order.
std::string fit(const std::string& pic, std::string_view v) {
    // With "99/99/99" the value "12/31/24" has its slashes in place and is copied by position.
    // "123124" has a 3 where the first slash belongs, so its characters go to the variable places
    // in order and give "12/31/24" too. A short value leaves blanks, and what does not fit is cut.
    std::string out(pic.size(), ' ');
    bool positional = true;
    for (std::size_t i = 0; i < pic.size() && i < v.size(); ++i)
        if (!variable(pic[i]) && v[i] != pic[i]) positional = false;
    std::size_t from = 0;
    for (std::size_t i = 0; i < pic.size(); ++i) {
        if (!variable(pic[i])) {
            out[i] = pic[i];
            continue;
        }
        char c = ' ';
        if (positional) {
            if (i < v.size()) c = v[i];
        } else if (from < v.size()) {
            c = v[from++];
        }
        // fk_edit() raises typed letters itself; doing it here as well covers values that the
        // program sets.
        if (pic[i] == '!') c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out[i] = c;
    }
    return out;
}

// Where the cursor starts in a field: 1 for "(999)", and 0 also for a picture without a variable
// place.
std::size_t first_var(const std::string& pic) {
    for (std::size_t i = 0; i < pic.size(); ++i)
        if (variable(pic[i])) return i;
    return 0;
}
bool enterable(const field& f) { return !f.has(fopt::skip) && !f.has(fopt::display); }

// Restores the form that was being read before, on whatever way read() is left. A hook may read a
// second form inside the first, and the outer one has to be current again afterwards.
struct current_form_guard {
    form* old;
    explicit current_form_guard(form* f) : old(detail::kit().cur_form) { detail::kit().cur_form = f; }
    ~current_form_guard() { detail::kit().cur_form = old; }
};

} // namespace

// ---------------------------------------------------------------- events

std::string field_event::value(int i) const { return f.table() ? f.get(row, i) : f.get(i); }

void field_event::set_value(int i, std::string_view v) const {
    if (f.table())
        f.set(row, i, v);
    else
        f.set(i, v);
}

// ---------------------------------------------------------------- values

form::form(window* w) : win(w) {}
// At least one row exists, and the part shown is between 1 and that number, so 3 rows with 10
// shown become 3 shown.
form::form(window* w, int rows, int shown) : win(w), rows_(std::max(rows, 1)), shown_(std::clamp(shown, 1, std::max(rows, 1))) {}

// Screen lines taken by one table row: the lowest field row counted from 0, plus one. Fields on
// rows 0 and 1 make each table row two lines high.
int form::row_height() const {
    int h = 1;
    for (const auto& f : fields) h = std::max(h, f.row + 1);
    return h;
}

// The field list is open to the program, which may add fields or change pictures at a later time.
// Storage is therefore brought into line before use: missing rows and cells are made, and a value
// whose length differs from its picture is fitted again.
void form::ensure_cells() {
    if (!table()) {
        for (auto& f : fields)
            if (f.value.size() != f.width()) f.value = fit(f.picture, f.value);
        return;
    }
    if (cells_.size() != static_cast<std::size_t>(rows_)) cells_.resize(static_cast<std::size_t>(rows_));
    for (auto& r : cells_) {
        if (r.size() != fields.size()) r.resize(fields.size());
        for (std::size_t c = 0; c < fields.size(); ++c)
            if (r[c].size() != fields[c].width()) r[c] = fit(fields[c].picture, r[c]);
    }
}

// The stored text at full width, fixed characters and blanks included. An index outside the form
// gives the shared empty string. The result refers to the form's own storage, so it changes when
// that cell is set.
const std::string& form::raw(int row, int fld) const {
    static const std::string none;
    const_cast<form*>(this)->ensure_cells();
    if (fld < 0 || fld >= static_cast<int>(fields.size())) return none;
    if (!table()) return fields[static_cast<std::size_t>(fld)].value;
    if (row < 0 || row >= rows_) return none;
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(fld)];
}

std::string form::get(int fld) const { return get(row_, fld); }
std::string form::get(int row, int fld) const { return trim_right(raw(row, fld)); }

void form::set(int fld, std::string_view v) { set(row_, fld, v); }

// The value is fitted to the picture but not checked; checks belong to the moves. An index outside
// the form is ignored. The cell is redrawn at once if it is in view, in the active colours when it
// is the one being edited.
void form::set(int row, int fld, std::string_view v) {
    ensure_cells();
    if (fld < 0 || fld >= static_cast<int>(fields.size())) return;
    const std::string& pic = fields[static_cast<std::size_t>(fld)].picture;
    if (!table()) {
        fields[static_cast<std::size_t>(fld)].value = fit(pic, v);
    } else {
        if (row < 0 || row >= rows_) return;
        cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(fld)] = fit(pic, v);
    }
    if (win && (!table() || (row >= top_ && row < top_ + shown_))) draw_field(row, fld, detail::kit().cur_form == this && fld == current_ && row == row_);
}

// Moves without checks or hooks and without drawing. An index out of range leaves that part of the
// position alone. The view scrolls just far enough: with 5 rows shown from row 0, going to row 7
// sets top_ to 3.
void form::go(int fld, int row) {
    if (fld >= 0 && fld < static_cast<int>(fields.size())) current_ = fld;
    if (table() && row >= 0 && row < rows_) row_ = row;
    if (row_ < top_) top_ = row_;
    if (row_ >= top_ + shown_) top_ = row_ - shown_ + 1;
    edit_pos = fields.empty() ? 0 : first_var(fields[static_cast<std::size_t>(current_)].picture);
}

void form::end_with(form_end how) { pending_end = how; }

form* current_form() { return detail::kit().cur_form; }

// ---------------------------------------------------------------- drawing

void form::draw_field(int row, int fld, bool active) {
    if (!win || fld < 0 || fld >= static_cast<int>(fields.size())) return;
    const field& f = fields[static_cast<std::size_t>(fld)];
    int r = f.row;
    if (table()) {
        if (row < top_ || row >= top_ + shown_) return;
        // Table fields give their line within one table row, so the rows above it in the view are
        // added: row 4 with top 2 and height 2 lies 4 lines further down.
        r += (row - top_) * row_height();
    }
    // An attribute below 0 means not set: the field's own comes first, then the form's, then the
    // window's.
    int pa = f.prompt_attr >= 0 ? f.prompt_attr : (prompt_attr >= 0 ? prompt_attr : win->attr());
    if (!f.prompt.empty()) win->put(r, f.col, f.prompt, pa);
    int va = active ? active_attr : (f.value_attr >= 0 ? f.value_attr : value_attr);
    win->put(r, f.value_col, raw(row, fld), va);
}

// Draws the texts, then the fields of a plain form or the visible rows of a table. Fields are of
// type text or date; another type is reported before anything is drawn. Returns 0 or the error
// code, which read() takes as a reason to abort.
int fm_upd(form& f) {
    trace_scope t("fm_upd");
    if (!f.win) {
        kit_error(kerr::no_window);
        return kerr::no_window;
    }
    for (const auto& ft : f.fields)
        if (ft.type != field_type::text && ft.type != field_type::date) {
            kit_error(kerr::no_display);
            return kerr::no_display;
        }
    f.ensure_cells();
    for (const auto& ti : f.texts) {
        // A text without a column is centred in the window: 10 characters in 40 columns start at
        // column 15. One wider than the window starts at 0.
        int col = ti.col >= 0 ? ti.col : std::max(0, (f.win->cols() - static_cast<int>(ti.text.size())) / 2);
        int a = ti.attr >= 0 ? ti.attr : (f.text_attr >= 0 ? f.text_attr : f.win->attr());
        f.win->put(ti.row, col, ti.text, a);
    }
    bool reading = detail::kit().cur_form == &f;
    int first = f.table() ? f.top_ : 0;
    int last = f.table() ? std::min(f.top_ + f.shown_, f.rows_) : 1;
    for (int r = first; r < last; ++r)
        for (int c = 0; c < static_cast<int>(f.fields.size()); ++c)
            f.draw_field(r, c, reading && c == f.current_ && r == f.row_);
    if (detail::kit().set.immediate_refresh) refresh();
    return 0;
}

// ---------------------------------------------------------------- checks

std::string today_mdy() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    // tm_year counts from 1900, so 124 gives "24". The remainders hold each number to two digits,
    // the width valid_mdy() expects.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", (tm.tm_mon + 1) % 100, tm.tm_mday % 100, (tm.tm_year % 100 + 100) % 100);
    return buf;
}

bool valid_mdy(std::string_view t) {
    if (t.size() != 8 || t[2] != '/' || t[5] != '/') return false;
    for (int i : {0, 1, 3, 4, 6, 7})
        if (!std::isdigit(static_cast<unsigned char>(t[static_cast<std::size_t>(i)]))) return false;
    int m = (t[0] - '0') * 10 + (t[1] - '0');
    int d = (t[3] - '0') * 10 + (t[4] - '0');
    int y = (t[6] - '0') * 10 + (t[7] - '0');
    // February stands at 29 so that the next test but one settles the leap day alone: "02/29/24"
    // passes because 24 is divisible by 4, "02/29/23" does not, and "02/30/24" fails against the
    // table.
    static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return false;
    if (m == 2 && d == 29) return y % 4 == 0;  // 2000 + y: every fourth year
    return d <= days[m - 1];
}

namespace {
// The checks of the field's type and options, then its own check.
check_result type_and_own_check(field_event& ev, bool run_own) {
    const field& f = ev.f.fields[static_cast<std::size_t>(ev.field)];
    std::string v = ev.value(ev.field);
    if (f.has(fopt::required)) {
        std::string t = v;
        t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
        // A blank date reads "  /  /", which is not empty once the spaces are gone. The entry
        // counts as made when a variable place holds something other than a blank.
        bool only_fixed = true;
        for (std::size_t i = 0; i < v.size() && i < f.picture.size(); ++i)
            if (variable(f.picture[i]) && v[i] != ' ') only_fixed = false;
        if (t.empty() || only_fixed) {
            message("An entry is required.");
            return check_result::refuse;
        }
    }
    // The raw text is tested because get() would cut trailing blanks. A blank date fails here
    // whether the field is required or not; read() fills blank dates of a plain form with today's.
    if (f.type == field_type::date && !valid_mdy(ev.f.raw(ev.row, ev.field))) {
        message("Invalid date: month/day/year.");
        return check_result::refuse;
    }
    if (run_own && f.check) return f.check(ev);
    return check_result::accept;
}
} // namespace

// The test that runs when a form sets no exit_test. Display fields and fields marked no_validate
// pass, as does an abort, so a wrong value cannot trap the user in the form.
check_result default_exit_test(field_event& ev) {
    const field& f = ev.f.fields[static_cast<std::size_t>(ev.field)];
    if (ev.how == move::abort || f.has(fopt::display) || f.has(fopt::no_validate)) return check_result::accept;
    return type_and_own_check(ev, true);
}

// An exit test that a form can choose in place of the default. Up, down and the page moves pass
// without a check, so a wrong value can be left for a while; next, previous and accept still check
// it.
check_result _feval(field_event& ev) {
    trace_scope t("_feval");
    const field& f = ev.f.fields[static_cast<std::size_t>(ev.field)];
    if (f.has(fopt::menu_item) || ev.how == move::abort || f.has(fopt::no_validate)) return check_result::accept;
    if (ev.how == move::none) return check_result::refuse;
    if (ev.how == move::page_down || ev.how == move::down || ev.how == move::page_up || ev.how == move::up)
        return check_result::accept;
    if (f.has(fopt::display)) return check_result::accept;
    return type_and_own_check(ev, true);
}

// ---------------------------------------------------------------- moves

namespace {

// The search starts beside from and not on it, so -1 with step 1 finds the first field and the
// field count with step -1 the last. The result is -1 when that direction has no field to enter.
int next_enterable(const form& f, int from, int step) {
    int n = static_cast<int>(f.fields.size());
    for (int i = from + step; i >= 0 && i < n; i += step)
        if (enterable(f.fields[static_cast<std::size_t>(i)])) return i;
    return -1;
}

int first_enterable(const form& f) { return next_enterable(f, -1, 1); }
int last_enterable(const form& f) { return next_enterable(f, static_cast<int>(f.fields.size()), -1); }

// The field above or below in a plain form: the nearest row in that
// direction, then the nearest column.
int vertical_neighbour(const form& f, int cur, int dir) {
    const field& c = f.fields[static_cast<std::size_t>(cur)];
    int best = -1, best_dr = 0, best_dc = 0;
    for (int i = 0; i < static_cast<int>(f.fields.size()); ++i) {
        const field& o = f.fields[static_cast<std::size_t>(i)];
        if (i == cur || !enterable(o)) continue;
        // Multiplying by dir makes distances in the wanted direction positive, so one test drops
        // the same row and the wrong side. From row 5 going up (-1), row 3 gives 2 and row 8 gives
        // -3. On a full tie the earlier field stays.
        int dr = (o.row - c.row) * dir;
        if (dr <= 0) continue;
        int dc = std::abs(o.value_col - c.value_col);
        if (best < 0 || dr < best_dr || (dr == best_dr && dc < best_dc)) {
            best = i;
            best_dr = dr;
            best_dc = dc;
        }
    }
    return best;
}

check_result run_exit_test(form& f, field_event& ev) {
    const check_fn& t = f.exit_test;
    return t ? t(ev) : default_exit_test(ev);
}

} // namespace

// Carries out one move from the current field. Returns true when the
// form's read ends (pending_end then says how).
bool form::move_to(move how) {
    // With no fields there is nothing to check, so an abort or accept ends the form at once and
    // other moves do nothing.
    if (fields.empty()) {
        if (how == move::abort) pending_end = form_end::aborted;
        if (how == move::accept) pending_end = form_end::accepted;
        return pending_end.has_value();
    }
    if (how == move::none) return false;
    if (how == move::abort) {
        pending_end = form_end::aborted;
        return true;
    }
    const bool tbl = table();
    // Accepting tests the fields in order, display fields excepted, and not just the current one.
    // At the first refusal the cursor goes to that field and the form stays open. In a table the
    // fields tested are those of the current row.
    if (how == move::accept) {
        for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
            if (fields[static_cast<std::size_t>(i)].has(fopt::display)) continue;
            field_event ev{*this, i, row_, move::accept, -1, -1, std::nullopt};
            if (run_exit_test(*this, ev) == check_result::refuse) {
                bell();
                if (i != current_) {
                    draw_field(row_, current_, false);
                    current_ = i;
                    edit_pos = first_var(fields[static_cast<std::size_t>(i)].picture);
                }
                return false;
            }
        }
        pending_end = form_end::accepted;
        return true;
    }

    // Where the move goes.
    int target = current_, trow = row_;
    std::optional<form_end> leave;  // the move leaves the form
    switch (how) {
    case move::next:
    case move::prev: {
        int step = how == move::next ? 1 : -1;
        int t = next_enterable(*this, current_, step);
        if (t >= 0) {
            target = t;
        } else if (tbl) {
            // Past the last field of a table row the move goes to the first field of the next row,
            // and backwards to the last field of the row above. Beyond either end of the table it
            // leaves the form.
            int nr = row_ + step;
            if (nr < 0) {
                leave = form_end::left_up;
            } else if (nr >= rows_) {
                leave = form_end::left_down;
            } else {
                trow = nr;
                target = step > 0 ? first_enterable(*this) : last_enterable(*this);
            }
        } else if (step > 0 && exit_past_last) {
            leave = form_end::accepted;
        } else {
            // A plain form wraps round: next on the last field goes to the first, unless
            // exit_past_last turned that into an accept.
            target = step > 0 ? first_enterable(*this) : last_enterable(*this);
        }
        break;
    }
    case move::up:
    case move::down: {
        int dir = how == move::down ? 1 : -1;
        if (tbl) {
            trow = std::clamp(row_ + dir, 0, rows_ - 1);
        } else {
            int t = vertical_neighbour(*this, current_, dir);
            if (t >= 0) target = t;
        }
        break;
    }
    case move::page_up:
    case move::page_down: {
        int dir = how == move::page_down ? 1 : -1;
        if (tbl) {
            // A page is the number of rows shown, and the row stops at the ends of the table: from
            // row 17 of 20 with 5 shown, page down gives row 19.
            trow = std::clamp(row_ + dir * shown_, 0, rows_ - 1);
        } else {
            int t = next_enterable(*this, current_, dir);
            if (t >= 0) target = t;
            else if (dir > 0 && exit_past_last) leave = form_end::accepted;
            else target = dir > 0 ? first_enterable(*this) : last_enterable(*this);
        }
        break;
    }
    case move::leave_up:
    case move::leave_down:
        if (!tbl) return false;
        leave = how == move::leave_up ? form_end::left_up : form_end::left_down;
        break;
    default: break;
    }
    if (target < 0) target = current_;
    // A move that leads nowhere still runs the exit test and on_exit below, because the hook may
    // steer it elsewhere or end the form.
    const bool noop = !leave && target == current_ && trow == row_;

    // When the move leaves the form the event shows -1 as target and row. The hooks get this event
    // by reference and may write a new target, a new row or an end into it.
    field_event ev{*this, current_, row_, how, leave ? -1 : target, leave ? -1 : trow, std::nullopt};
    if (run_exit_test(*this, ev) == check_result::refuse) {
        bell();
        return false;
    }
    // The field may be left: a message about it (a refusal, a protected
    // field) does not stay on.
    message_clear();
    // The targets are noted before on_exit runs; a difference afterwards means that the hook
    // steered the move.
    const int want_target = ev.target, want_row = ev.target_row;
    if (const auto& h = fields[static_cast<std::size_t>(current_)].on_exit) h(ev);
    if (pending_end) return true;
    const bool steered = ev.target != want_target || ev.target_row != want_row;
    if (ev.end) {
        pending_end = ev.end;
        return true;
    }
    if (!steered && noop) return false;
    if (steered) {
        // Steering overrides leaving: a valid target keeps the user in the form. A target outside
        // the field list ends it, as accepted in a plain form and as left up or down in a table,
        // by the direction of the move.
        leave.reset();
        if (ev.target < 0 || ev.target >= static_cast<int>(fields.size())) {
            // steered off the form
            const bool upward = how == move::prev || how == move::up || how == move::page_up || how == move::leave_up;
            pending_end = !tbl ? form_end::accepted : (upward ? form_end::left_up : form_end::left_down);
            return true;
        }
        target = ev.target;
        if (tbl) trow = ev.target_row < 0 ? row_ : std::clamp(ev.target_row, 0, rows_ - 1);
    }
    // Runs after the field's own on_exit, with row_ still the old row, so the hook sees the row
    // being left. Of what it writes into the event just the end is taken; a new target has no
    // effect.
    if (tbl && (leave || trow != row_) && row_exit) {
        field_event rev{*this, current_, row_, how, leave ? -1 : target, leave ? -1 : trow, std::nullopt};
        row_exit(rev);
        if (pending_end) return true;
        if (rev.end) {
            pending_end = rev.end;
            return true;
        }
    }
    if (leave) {
        // Leaving past the last field goes through the full accept, which tests the other fields
        // too and may refuse and keep the form open.
        if (*leave == form_end::accepted) return move_to(move::accept);
        pending_end = leave;
        return true;
    }

    // Arrive.
    draw_field(row_, current_, false);
    const bool row_changed = tbl && trow != row_;
    const int old_top = top_;
    if (tbl) {
        if (how == move::page_up || how == move::page_down) {
            int dir = how == move::page_down ? 1 : -1;
            // The view moves by a whole page so that the cursor keeps its line: 20 rows, 5 shown,
            // row 2 and top 0 become row 7 and top 5. It stops at rows_ - shown_, so the last page
            // is a full one.
            top_ = std::clamp(top_ + dir * shown_, 0, std::max(0, rows_ - shown_));
        }
        row_ = trow;
        if (row_ < top_) top_ = row_;
        if (row_ >= top_ + shown_) top_ = row_ - shown_ + 1;
    }
    current_ = target;
    // Steering can name a field that cannot be entered; the cursor then goes to the next one that
    // can, or from the end back to the first.
    if (!enterable(fields[static_cast<std::size_t>(current_)])) {
        int t = next_enterable(*this, current_, 1);
        if (t < 0) t = first_enterable(*this);
        if (t >= 0) current_ = t;
    }
    edit_pos = first_var(fields[static_cast<std::size_t>(current_)].picture);
    insert = detail::kit().set.insert_mode;
    // After scrolling the rows stand on other lines, so the whole form is drawn before the entry
    // hooks run and perhaps show something over it.
    if (top_ != old_top) fm_upd(*this);
    if (row_changed && row_entry) {
        field_event rev{*this, current_, row_, how, current_, row_, std::nullopt};
        row_entry(rev);
        if (pending_end) return true;
        if (rev.end) {
            pending_end = rev.end;
            return true;
        }
    }
    if (const auto& h = fields[static_cast<std::size_t>(current_)].on_entry) {
        field_event eev{*this, current_, row_, how, current_, row_, std::nullopt};
        h(eev);
        if (pending_end) return true;
        if (eev.end) {
            pending_end = eev.end;
            return true;
        }
    }
    return false;
}

// Prepares the form, runs the entry hooks for the starting place, then loops: draw, read a key,
// let its handler act, carry out the move it returns. pending_end is the sole way out of the loop,
// set by a move, by a hook's event or by end_with().
form_end form::read() {
    trace_scope t("fm_read");
    if (!win) {
        kit_error(kerr::no_window);
        return form_end::aborted;
    }
    current_form_guard guard(this);
    ensure_cells();
    if (!win->shown()) win->show();
    // An end asked for before this call would otherwise close the form before the first key.
    pending_end.reset();
    if (!table())
        for (auto& fl : fields)
            if (fl.type == field_type::date && trim_right(fl.value) == trim_right(fit(fl.picture, ""))) {
                fl.value = fit(fl.picture, today_mdy());
            }
    if (!fields.empty() && !enterable(fields[static_cast<std::size_t>(current_)])) {
        int t = next_enterable(*this, current_, 1);
        if (t < 0) t = first_enterable(*this);
        if (t >= 0) current_ = t;
    }
    if (row_ < top_) top_ = row_;
    if (row_ >= top_ + shown_ && table()) top_ = row_ - shown_ + 1;
    if (!fields.empty()) edit_pos = first_var(fields[static_cast<std::size_t>(current_)].picture);
    insert = detail::kit().set.insert_mode;
    if (fm_upd(*this) != 0) return form_end::aborted;
    if (!fields.empty()) {
        if (table() && row_entry) {
            field_event rev{*this, current_, row_, move::none, current_, row_, std::nullopt};
            row_entry(rev);
            if (rev.end) pending_end = rev.end;
        }
        if (const auto& h = fields[static_cast<std::size_t>(current_)].on_entry; h && !pending_end) {
            field_event eev{*this, current_, row_, move::none, current_, row_, std::nullopt};
            h(eev);
            if (eev.end) pending_end = eev.end;
        }
    }
    while (!pending_end) {
        // Drawn afresh before each key, so changes made by hooks and key handlers show without
        // their asking for it.
        fm_upd(*this);
        if (!fields.empty()) {
            const field& f = fields[static_cast<std::size_t>(current_)];
            if (f.status.empty())
                status_clear();
            else
                status(f.status);
            int r = f.row + (table() ? (row_ - top_) * row_height() : 0);
            // past the last place of a full field the cursor stands right
            // after it, when the window has room there
            std::size_t pos = std::min(edit_pos, f.width());
            // A field of 5 at column 10 in a window of 15 columns has no column 15 for the cursor,
            // so it stays on the last character.
            if (pos == f.width() && pos > 0 && f.value_col + static_cast<int>(pos) >= win->cols()) --pos;
            win->cursor(r, f.value_col + static_cast<int>(pos));
        }
        int k = get_key();
        last_key_ = k;
        const form_key* h = form_keys().lookup(k);
        // A key without a handler gives move::none, which move_to() ignores. A handler that called
        // end_with() ends the form right here, before its move is looked at.
        move m = h ? (*h)(*this, k) : move::none;
        if (pending_end) break;
        move_to(m);
    }
    if (!fields.empty()) draw_field(row_, current_, false);
    form_end how = *pending_end;
    pending_end.reset();
    return how;
}

// ---------------------------------------------------------------- line editor

namespace {
// The field offers choices: its own list, or the table's list for this cell.
bool has_choices(form& f, const field& fl) {
    // Must agree with the places choose() takes its items from, or Del would refuse to empty a
    // field that can be filled from a list.
    if (fl.list.file || !fl.list.items.empty()) return true;
    return f.table() && f.row_choices && !f.row_choices(f.current_row(), f.current()).empty();
}
} // namespace

// Edits the current field and returns move::none in all cases; leaving a field is left to other
// keys. The work is done on a copy of the value, written back through set() when something
// changed.
move fk_edit(form& f, int k) {
    if (f.fields.empty()) return move::none;
    field& fl = f.fields[static_cast<std::size_t>(f.current())];
    const std::string& pic = fl.picture;
    // The variable places of the picture; the cursor is an index into
    // them, n standing past the last one (a full field).
    std::vector<std::size_t> vars;
    // For "99/99" vars is {0, 1, 3, 4}. The cursor thus steps over the slash: right from index 1
    // goes to index 2, which is picture position 3.
    for (std::size_t i = 0; i < pic.size(); ++i)
        if (variable(pic[i])) vars.push_back(i);
    const std::size_t n = vars.size();
    if (n == 0) return move::none;
    std::string v = f.raw(f.current_row(), f.current());
    std::size_t ci = 0;
    while (ci < n && vars[ci] < f.edit_pos) ++ci;
    auto done = [&](bool changed) {
        // Turns the index back into a picture position for edit_pos; the width of the picture
        // stands for the place after a full field.
        f.edit_pos = ci < n ? vars[ci] : pic.size();
        if (changed) {
            if (f.table())
                f.set(f.current_row(), f.current(), v);
            else
                f.set(f.current(), v);
        }
        return move::none;
    };
    auto at = [&](std::size_t i) -> char& { return v[vars[i]]; };
    auto delete_at = [&](std::size_t i) {
        // Characters close up across the fixed ones: deleting index 1 of "12/34" gives "13/4 ",
        // with the slash where it was.
        for (std::size_t j = i; j + 1 < n; ++j) at(j) = at(j + 1);
        at(n - 1) = ' ';
    };
    switch (k) {
    case key::left: if (ci > 0) --ci; return done(false);
    case key::right: if (ci < n) ++ci; return done(false);
    case key::home: ci = 0; return done(false);
    case key::end:
        // End goes behind the last character that is not blank, so typing carries on from there;
        // in an empty field that is the first place.
        ci = n;
        while (ci > 0 && at(ci - 1) == ' ') --ci;
        return done(false);
    case key::ins: f.insert = !f.insert; return done(false);
    default: break;
    }
    // Other keys are not for the editor and change nothing. Codes up to 255 include the upper half
    // of the PC character set.
    const bool editing = k == key::del || k == key::backspace || (k >= 32 && k <= 255);
    if (!editing) return move::none;
    if (fl.has(fopt::protect) && !fl.has(fopt::display) && (k == key::del || k == key::backspace) &&
        has_choices(f, fl)) {
        // A value chosen from a list can be taken back: Del and Backspace
        // empty the field (its checks then judge the empty value); they
        // never leave a part of a choice behind.
        for (std::size_t i = 0; i < n; ++i) at(i) = ' ';
        ci = 0;
        return done(true);
    }
    if (fl.has(fopt::protect) || fl.has(fopt::display)) {
        message("This field is protected: its value comes from its choices.");
        bell();
        return move::none;
    }
    if (k == key::del) {
        if (ci < n) delete_at(ci);
        return done(true);
    }
    if (k == key::backspace) {
        // Backspace steps back first and then deletes there, so at the first place it has nothing
        // to do.
        if (ci == 0) return done(false);
        delete_at(--ci);
        return done(true);
    }
    unsigned char c = static_cast<unsigned char>(k);
    if (ci == n) {  // the field is full: no move on, a bell
        bell();
        return done(false);
    }
    char p = pic[vars[ci]];
    // '9' takes digits and no blank, 'A' letters and the blank, 'X' and '!' whatever is typed. A
    // refused key rings the bell and leaves cursor and value alone.
    bool ok = p == 'X' || p == '!' || (p == '9' && std::isdigit(c)) || (p == 'A' && (is_letter(c) || c == ' '));
    if (!ok) {
        bell();
        return done(false);
    }
    if (p == '!') c = static_cast<unsigned char>(std::toupper(c));
    if (f.insert) {
        // The last place has to be blank to make room: "12/3 " with 9 inserted at the front
        // becomes "91/23", while a full "12/34" refuses it.
        if (at(n - 1) != ' ') {  // nothing may be pushed out
            bell();
            return done(false);
        }
        for (std::size_t j = n - 1; j > ci; --j) at(j) = at(j - 1);
    }
    at(ci++) = static_cast<char>(c);
    return done(true);
}

// ---------------------------------------------------------------- pick lists

std::vector<std::string> field_choices(const field& f) {
    // A file goes before the field's own items; with a label the entries under it are offered,
    // without one the rows of the file.
    if (f.list.file) {
        if (f.list.label.empty()) return f.list.file->rows();
        return f.list.file->items(f.list.label);
    }
    return f.list.items;
}

// Returns the index chosen with Enter, or nothing after Esc or for an empty list. A first beyond
// the end starts on the last item.
std::optional<std::size_t> pick_at(const std::vector<std::string>& items, int row, int col, std::size_t first) {
    trace_scope t("pick_list");
    if (items.empty()) return std::nullopt;
    std::size_t wide = 1;
    for (const auto& s : items) wide = std::max(wide, s.size());
    // The 2 is for the frame. Items wider than the screen allows are cut, and at most 10 show at a
    // time, so 25 items give a window 12 lines high.
    int width = static_cast<int>(std::min<std::size_t>(wide, screen_cols - 2)) + 2;
    int shown = static_cast<int>(std::min<std::size_t>(items.size(), 10));
    int height = shown + 2;
    row = std::clamp(row, 0, screen_rows - height);
    // A list that would run over the right edge is moved left until it fits, and the clamp above
    // does the same for the bottom.
    if (col + width > screen_cols) col = screen_cols - width;
    col = std::max(col, 0);
    window w(row, col, height, width, border::single, attr_normal);
    w.show();
    std::size_t cur = std::min(first, items.size() - 1), top = 0;
    const std::size_t n = items.size(), page = static_cast<std::size_t>(shown);
    for (;;) {
        if (cur < top) top = cur;
        // Scrolls by as little as brings the bar into view: with 10 lines, moving to item 10 sets
        // top to 1.
        if (cur >= top + page) top = cur - page + 1;
        w.clear();
        for (std::size_t i = 0; i < page && top + i < n; ++i) {
            std::string text = items[top + i];
            text.resize(static_cast<std::size_t>(w.cols()), ' ');
            w.put(static_cast<int>(i), 0, text, top + i == cur ? attr_reverse : attr_normal);
        }
        w.cursor(static_cast<int>(cur - top), 0);
        int k = get_key();
        switch (k) {
        case key::up: if (cur > 0) --cur; break;
        case key::down: if (cur + 1 < n) ++cur; break;
        // The positions are unsigned, so the comparison has to come before the subtraction;
        // otherwise page up near the top would wrap to a huge index.
        case key::pgup: cur = cur > page ? cur - page : 0; break;
        case key::pgdn: cur = std::min(n - 1, cur + page); break;
        case key::home: cur = 0; break;
        case key::end: cur = n - 1; break;
        case key::enter: return cur;
        case key::esc: return std::nullopt;
        default: break;
        }
    }
}

// Returns true when a choice was stored. The choices for this table cell are asked first, and the
// field's own list serves when they are empty.
bool choose(form& f) {
    trace_scope t("choice");
    if (f.fields.empty() || !f.win) return false;
    const field& fl = f.fields[static_cast<std::size_t>(f.current())];
    std::vector<std::string> items;
    if (f.table() && f.row_choices) items = f.row_choices(f.current_row(), f.current());
    if (items.empty()) items = field_choices(fl);
    if (items.empty()) {
        message("No choices available");
        bell();
        return false;
    }
    std::string now = f.get(f.current());
    std::size_t first = 0;
    // The bar starts on the item equal to the present value, trailing blanks aside, or on the
    // first item if none matches.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (trim_right(items[i]) == now) first = i;
    int r = fl.row + (f.table() ? (f.current_row() - f.top_row()) * f.row_height() : 0);
    // The form counts from the inside of its window and pick_at() from the screen, hence the inner
    // position. The list opens one column to the right of the value.
    auto got = pick_at(items, f.win->inner_row() + r, f.win->inner_col() + fl.value_col + static_cast<int>(fl.width()) + 1,
                       first);
    if (!got) return false;
    f.set(f.current(), items[*got]);
    return true;
}

move fk_choose(form& f, int) {
    choose(f);
    return move::none;
}

// ---------------------------------------------------------------- help

void set_help_file(const memfile* file, std::string title) {
    // The pointer alone is kept, so the file has to outlive its use by help_window().
    detail::kit().help_file = file;
    detail::kit().help_title = std::move(title);
}

// The text of ref decides: empty gives a standard line, a leading '*' names a label in the help
// file, and anything else is shown as it stands. An unknown label opens no window.
void help_window(std::string_view ref, std::string_view f1_topic) {
    trace_scope t("help");
    std::vector<std::string> lines;
    const memfile* hf = static_cast<const memfile*>(detail::kit().help_file);
    if (ref.empty()) {
        lines.push_back("No help available");
    } else if (ref[0] == '*') {
        if (!hf || !hf->find_label(ref)) return;
        lines = hf->items(ref);
    } else {
        lines.emplace_back(ref);
    }
    const std::string& title = detail::kit().help_title;
    std::size_t wide = title.size() + 2;
    for (const auto& l : lines) wide = std::max(wide, l.size());
    int width = static_cast<int>(std::min<std::size_t>(wide, screen_cols - 2)) + 2;
    // 19 lines and the frame, from row 2 on, end at row 22. Longer texts scroll: 30 lines have a
    // max_top of 11, which leaves the last line at the bottom.
    int shown = static_cast<int>(std::clamp<std::size_t>(lines.size(), 1, 19));
    window w(2, (screen_cols - width) / 2, shown + 2, width, border::double_line, attr_normal, title);
    w.show();
    std::size_t top = 0;
    const std::size_t page = static_cast<std::size_t>(shown);
    const std::size_t max_top = lines.size() > page ? lines.size() - page : 0;
    bool cursor_was = cursor_visible();
    cursor_show(false);
    for (;;) {
        w.clear();
        for (std::size_t i = 0; i < page && top + i < lines.size(); ++i) w.put(static_cast<int>(i), 0, lines[top + i]);
        int k = get_key();
        if (k == key::enter || k == key::esc) break;
        switch (k) {
        case key::up: if (top > 0) --top; break;
        case key::down: if (top < max_top) ++top; break;
        case key::pgup: top = top > page ? top - page : 0; break;
        case key::pgdn: top = std::min(max_top, top + page); break;
        case key::home: top = 0; break;
        case key::end: top = max_top; break;
        case key::f1:
            // Help on the help: F1 opens the topic over this window, and after it closes the loop
            // goes on here. The comparison keeps a topic from opening itself again.
            if (!f1_topic.empty() && f1_topic != ref) help_window(f1_topic);
            break;
        default: break;
        }
    }
    // Put back to what it was and not simply switched on, since the caller may have had it hidden.
    cursor_show(cursor_was);
}

move fk_help(form& f, int) {
    if (f.fields.empty()) return move::none;
    help_window(f.fields[static_cast<std::size_t>(f.current())].help, f.help_topic);
    return move::none;
}

// ---------------------------------------------------------------- answers

char answer_box(const answer_box_layout& s) {
    trace_scope t("answer_box");
    window w(s.row, s.col, s.height, s.width, s.frame, s.attr, s.title);
    w.show();
    form f(&w);
    for (const auto& ti : s.lines) f.texts.push_back(ti);
    field a;
    a.row = s.prompt_row;
    a.col = s.prompt_col;
    a.prompt = s.prompt;
    a.value_col = s.answer_col;
    a.picture = s.picture;
    a.status = s.status;
    f.fields.push_back(a);
    f.set(0, std::string(1, s.preset));
    // Without this the next move would wrap round to the same single field and the box would stay
    // open.
    f.exit_past_last = true;
    form_end how = f.read();
    if (!s.status.empty()) status_clear();
    if (how == form_end::aborted) return s.preset;
    for (char c : f.get(0))
        if (c != ' ') return c;
    return ' ';
}

// Puts the question over the message line, in its place, width and colours. The picture "A" takes
// one letter or a blank; an abort gives the preset.
char answer_line(std::string_view question, char preset) {
    trace_scope t("answer_line");
    window& ml = message_window();
    window w(ml.row(), ml.col(), 1, ml.width(), border::none, ml.attr());
    w.show();
    message_clear();
    form f(&w);
    field a;
    a.row = 0;
    a.col = 0;
    a.prompt = std::string(question);
    // The answer stands one blank after the question, but no further than the last column: a
    // question of 20 characters puts it at 21, and one longer than the line still leaves its place
    // visible.
    a.value_col = static_cast<int>(std::min<std::size_t>(question.size() + 1, static_cast<std::size_t>(ml.width() - 1)));
    a.picture.assign(1, 'A');
    a.value_attr = ml.attr();
    f.active_attr = ml.attr();
    f.fields.push_back(a);
    f.set(0, std::string(1, preset));
    f.exit_past_last = true;
    if (f.read() == form_end::aborted) return preset;
    std::string v = f.get(0);
    return v.empty() ? ' ' : v[0];
}

// ---------------------------------------------------------------- help keys

std::string current_help() {
    auto& k = detail::kit();
    if (k.cur_menu) return detail::menu_current_help();
    if (k.cur_form && !k.cur_form->fields.empty())
        return k.cur_form->fields[static_cast<std::size_t>(k.cur_form->current())].help;
    return {};
}

} // namespace tw
