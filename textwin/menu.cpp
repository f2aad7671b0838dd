// Menus: the bar and its pull-downs driven by mn_proc through the menu key
// table, the menu key handlers, and menu2, the one-column list.
#include "textwin/menu.h"

#include "textwin/kit.h"
#include "textwin/memfile.h"
#include "textwin/trace.h"

#include <algorithm>
#include <cctype>

namespace tw {

namespace {

// The prompt as shown: without the hot-key number it may begin with.
std::string shown_prompt(const std::string& p) {
    std::size_t i = 0;
    while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) ++i;
    return p.substr(i);
}

// The digits before the prompt are the position, from 0, of the hot letter in item.text. Prompt
// "1Leave" with text " Exit" gives 1, the E; without digits it is 0. The bound on n keeps the
// result at 9999 or less, so it cannot overflow.
int hotkey_pos(const menu_item& item) {
    std::size_t i = 0;
    int n = 0;
    while (i < item.prompt.size() && std::isdigit(static_cast<unsigned char>(item.prompt[i])) && n < 1000)
        n = n * 10 + (item.prompt[i++] - '0');
    return n;
}

void draw_item(const menu& m, int i, bool high) {
    if (!m.win || i < 0 || i >= static_cast<int>(m.items.size())) return;
    const menu_item& it = m.items[static_cast<std::size_t>(i)];
    m.win->put(it.row, it.col, it.text, high ? m.high_attr : m.attr);
    // A highlighted item has one attribute throughout, so drawing it again with high false is what
    // brings the hot letter's own attribute back.
    if (!high && m.hotkeys) {
        int p = hotkey_pos(it);
        if (p < static_cast<int>(it.text.size()))
            m.win->put_cell(it.row, it.col + p, static_cast<unsigned char>(it.text[static_cast<std::size_t>(p)]), m.hot_attr);
    }
}

// The parent title must be drawn before the push, while run.current() is still the parent. A
// pull-down starts at its first item each time it opens.
void open_pulldown(menu_run& run, menu& p) {
    // the title it hangs under stays highlighted while it is open
    if (!run.open.empty()) draw_item(run.current(), run.current().current, true);
    p.current = 0;
    if (p.win) p.win->show();
    fm_upd(p);
    run.open.push_back(&p);
}

// Closes the current pull-down; false on the menu mn_proc was given.
bool close_one(menu_run& run) {
    // The root must stay in the list: handlers use run.open.front() without testing for an empty
    // one.
    if (run.open.size() <= 1) return false;
    menu* p = run.open.back();
    if (p->win) p->win->hide();
    run.open.pop_back();
    return true;
}

void close_all(menu_run& run) {
    while (close_one(run)) {
    }
}

// On the bar: the title `to` becomes current and its pull-down opens.
int bar_go(menu_run& run, int to) {
    menu& bar = *run.open.front();
    // Closing first makes the bar the current menu again, so open_pulldown below highlights the
    // new title and not an item of the old pull-down.
    close_all(run);
    int n = static_cast<int>(bar.items.size());
    if (n == 0) return mexit_stay;
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the second
    // step: to = -1 with n = 5 gives -1, then 4.
    bar.current = ((to % n) + n) % n;
    // Redraws all titles plain, which removes the highlight of the old one.
    fm_upd(bar);
    menu_item& it = bar.items[static_cast<std::size_t>(bar.current)];
    if (it.pulldown) {
        open_pulldown(run, *it.pulldown);
        return mexit_opened;
    }
    return mexit_moved;
}

// Saves the outer run, so a menu started from a menu action gives it back on return, and also when
// get_key throws keys_exhausted.
struct menu_run_guard {
    menu_run* old;
    explicit menu_run_guard(menu_run* r) : old(detail::kit().cur_menu) { detail::kit().cur_menu = r; }
    ~menu_run_guard() { detail::kit().cur_menu = old; }
};

} // namespace

// Returns a null character when the position lies past the text; kmletter relies on that to skip
// the item.
char menu_hotkey(const menu_item& item) {
    int p = hotkey_pos(item);
    return p < static_cast<int>(item.text.size()) ? item.text[static_cast<std::size_t>(p)] : '\0';
}

menu_run* current_menu_run() { return detail::kit().cur_menu; }

namespace detail {
std::string menu_current_help() {
    menu_run* r = kit().cur_menu;
    if (!r || r->open.empty() || r->current().items.empty()) return {};
    return r->item().help;
}
} // namespace detail

// Leaves all items plain, the current one included; mn_proc draws the highlight at the top of its
// next pass.
int fm_upd(menu& m) {
    trace_scope t("fm_upd");
    if (!m.win) {
        kit_error(kerr::no_window);
        return kerr::no_window;
    }
    for (int i = 0; i < static_cast<int>(m.items.size()); ++i) draw_item(m, i, false);
    if (detail::kit().set.immediate_refresh) refresh();
    return 0;
}

// Opens the item's pull-down or runs its action, and turns the action's result into an exit code
// for mn_proc. A pull-down takes precedence, so an action on the same item does not run.
int kmsel(menu_run& run, int) {
    trace_scope t("kmsel");
    menu_item& it = run.item();
    if (it.pulldown) {
        open_pulldown(run, *it.pulldown);
        return mexit_opened;
    }
    if (!it.action) {
        kit_error(kerr::no_action);
        return mexit_stay;
    }
    int r = it.action();
    // The named results are tested before the count below, so none of them can be taken for a
    // number of menus to close.
    if (r == maction_stay) return mexit_stay;
    if (r == maction_close_all) {
        close_all(run);
        return mexit_redraw;
    }
    if (r == maction_leave) {
        close_all(run);
        return mexit_leave;
    }
    if (r >= 1) {
        // Closes up to r pull-downs but never the root: r = 3 with a bar and one pull-down open
        // closes just that one.
        for (int i = 0; i < r && close_one(run); ++i) {
        }
        return mexit_redraw;
    }
    return mexit_stay;  // -999 and other failures leave the menu as it is
}

int kmesc(menu_run& run, int) {
    trace_scope t("kmesc");
    const menu& root = *run.open.front();
    // A pull-down directly under a bar counts as part of the bar: Esc there leaves or stays as
    // leave_on_esc says and does not close it alone. Deeper menus close one level at a time.
    const bool under_bar = run.open.size() == 2 && root.bar;
    if (run.open.size() == 1 || under_bar) return root.leave_on_esc ? mexit_leave : mexit_stay;
    close_one(run);
    return mexit_redraw;
}

int kmleft(menu_run& run, int) {
    trace_scope t("kmleft");
    if (!run.open.front()->bar) return mexit_stay;
    // Moves from the bar's current title, not the open pull-down's item, so Left inside a
    // pull-down goes to the neighbouring title.
    return bar_go(run, run.open.front()->current - 1);
}

int kmright(menu_run& run, int) {
    trace_scope t("kmright");
    if (!run.open.front()->bar) return mexit_stay;
    return bar_go(run, run.open.front()->current + 1);
}

int kdup(menu_run& run, int k) {
    trace_scope t("kdup");
    menu& m = run.current();
    // On a bar Up acts as Left and wraps round; in a pull-down it stops at the first item.
    if (m.bar) return kmleft(run, k);
    if (m.current <= 0) return mexit_stay;
    --m.current;
    return mexit_moved;
}

int kddn(menu_run& run, int k) {
    trace_scope t("kddn");
    menu& m = run.current();
    if (m.bar) return kmright(run, k);
    if (m.current + 1 >= static_cast<int>(m.items.size())) return mexit_stay;
    ++m.current;
    return mexit_moved;
}

int kmfirst(menu_run& run, int) {
    trace_scope t("kmfirst");
    menu& m = run.current();
    if (m.bar) return bar_go(run, 0);
    m.current = 0;
    return mexit_moved;
}

int kmlast(menu_run& run, int) {
    trace_scope t("kmlast");
    menu& m = run.current();
    if (m.bar) return bar_go(run, static_cast<int>(m.items.size()) - 1);
    // The lower limit keeps current at 0, not -1, in a menu without items.
    m.current = std::max(0, static_cast<int>(m.items.size()) - 1);
    return mexit_moved;
}

int kmletter(menu_run& run, int k) {
    menu& m = run.current();
    // Scan codes are negative and must be stopped here, since tolower below accepts only values of
    // an unsigned char.
    if (m.bar || !m.hotkeys || k <= 0 || k > 255) {
        bell();
        return mexit_stay;
    }
    for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
        char h = menu_hotkey(m.items[static_cast<std::size_t>(i)]);
        // Case is ignored, and the first of several items with the same letter wins.
        if (h && std::tolower(static_cast<unsigned char>(h)) == std::tolower(k)) {
            // The highlight is moved here because kmsel returns stay, opened or redraw in the
            // usual cases, and for those mn_proc does not clear the old item.
            draw_item(m, m.current, false);
            m.current = i;
            draw_item(m, i, true);
            return kmsel(run, k);
        }
    }
    bell();
    return mexit_stay;
}

// Returns 1 after a run and -1 on a bad call. Both checks come before any state is saved or shown,
// so a refused call changes nothing on the screen; a menu without items fails the first one.
int mn_proc(int first_item, menu& m) {
    trace_scope t("mn_proc");
    if (first_item < 0 || first_item >= static_cast<int>(m.items.size())) {
        kit_error(kerr::bad_item);
        return -1;
    }
    if (!m.win) {
        kit_error(kerr::no_window);
        return -1;
    }
    // Paired with restore_state after the loop. The message and status texts are kept apart and
    // written back after it.
    kit_state saved = save_state();
    const std::string saved_msg = message_text(), saved_status = status_text();
    menu_run run;
    run.open.push_back(&m);
    menu_run_guard guard(&run);
    m.current = first_item;
    m.win->show();
    fm_upd(m);
    if (menu* p = m.items[static_cast<std::size_t>(first_item)].pulldown; p && p->opens_itself) open_pulldown(run, *p);
    for (;;) {
        // Fetched anew on each pass, because a handler may have opened or closed menus.
        menu& cur = run.current();
        if (cur.items.empty()) break;
        // Kept from before the handler runs, since the handler may change cur.current and the old
        // item must still be found to clear its highlight.
        const int item = cur.current;
        draw_item(cur, item, true);
        const menu_item& it = cur.items[static_cast<std::size_t>(item)];
        status(shown_prompt(it.prompt));
        cur.win->cursor(it.row, it.col);
        int k = get_key();
        // Messages and prompts share the bottom line: a message stays until
        // the next key, then the next prompt takes the line again (a
        // handler's own message, shown below, stays until the key after).
        message_clear();
        const menu_key* h = menu_keys().lookup(k);
        int code = h ? (*h)(run, k) : mexit_stay;
        if (code == mexit_leave) break;
        // In practice this is for a move. An opened pull-down keeps its title highlighted, stay
        // keeps the item, and redraw paints the menu afresh below. The reference cur stays good
        // after a close, as run.open holds pointers to the menus.
        if (code != mexit_opened && code != mexit_redraw && code != mexit_stay) draw_item(cur, item, false);
        if (code == mexit_redraw && !run.current().no_redraw) fm_upd(run.current());
    }
    close_all(run);
    restore_state(saved);
    if (saved_msg.empty()) message_clear(); else message(saved_msg);
    if (saved_status.empty()) status_clear(); else status(saved_status);
    return 1;
}

// Row numbers are from 1 outside and from 0 inside: Enter returns cur + 1, and 0 means Esc or an
// empty list.
int menu2(const memfile& rows, int width, window& w, int first_row) {
    trace_scope t("menu2");
    const std::size_t n = rows.size();
    const int visible = std::max(1, w.rows());
    if (!w.shown()) w.show();
    const std::size_t vis = static_cast<std::size_t>(visible);
    // The last top row that still fills the window: 20 rows with 8 visible give 12.
    const std::size_t max_top = n > vis ? n - vis : 0;
    // A first_row below 1 starts at the first row, one past the end at the last.
    std::size_t cur = n ? std::min<std::size_t>(static_cast<std::size_t>(std::max(first_row, 1) - 1), n - 1) : 0;
    std::size_t top = std::min(cur, max_top);
    const std::size_t wide = static_cast<std::size_t>(std::max(width, 0));
    for (;;) {
        w.clear();
        for (std::size_t i = 0; i < vis && top + i < n; ++i) {
            std::string text = rows.row(top + i).substr(0, wide);
            // Padding makes the reverse bar span the full width, also on short rows.
            text.resize(wide, ' ');
            w.put(static_cast<int>(i), 0, text, top + i == cur ? attr_reverse : -1);
        }
        w.cursor(static_cast<int>(cur - top), 0);
        int k = get_key();
        if (k == key::esc) return 0;
        if (k == key::enter) return n ? static_cast<int>(cur + 1) : 0;
        // An empty list must not reach the keys below: n - 1 on an unsigned zero would wrap to a
        // huge index.
        if (n == 0) continue;
        switch (k) {
        case key::up:
            if (cur > 0) --cur;
            break;
        case key::down:
            if (cur + 1 < n) ++cur;
            break;
        case key::pgup: {
            // Paging keeps the cursor on its screen line: with 8 visible, top 10 and cur 13 become
            // top 2 and cur 5.
            std::size_t screen_row = cur - top;
            top = top > vis ? top - vis : 0;
            cur = std::min(top + screen_row, n - 1);
            break;
        }
        case key::pgdn: {
            std::size_t screen_row = cur - top;
            // Stops at the last full page: with max_top 12, top 10 and cur 13 become 12 and 15.
            top = std::min(max_top, top + vis);
            cur = std::min(top + screen_row, n - 1);
            break;
        }
        case key::home: cur = 0; top = 0; break;
        case key::end: cur = n - 1; top = max_top; break;
        default:
            if (k > 32 && k < 256 && std::isalpha(k)) {
                if (!detail::kit().set.letter_select) {
                    bell();
                    break;
                }
                // A letter picks at once, without Enter, and always the first row that starts with
                // it; later rows with the same letter need the arrow keys.
                for (std::size_t i = 0; i < n; ++i)
                    if (!rows.row(i).empty() &&
                        std::tolower(static_cast<unsigned char>(rows.row(i)[0])) == std::tolower(k))
                        return static_cast<int>(i + 1);
                bell();
            }
            break;
        }
        // Only single steps can take the cursor out of view; the window then follows by just
        // enough: cur 8 with top 0 and 8 visible gives top 1.
        if (cur < top) top = cur;
        if (cur >= top + vis) top = cur - vis + 1;
    }
}

} // namespace tw
