// Statement readers: the equation sections become equation items, one per
// statement, each with its on/off state and its assignment, conditional
// or selection record, names resolved against signal list 0.
//
// Every statement takes the state of the last state mark before it in
// the file, whatever list that mark stands in; the sticky state carries
// it from one statement to the next in the order they are built.
#include <vector>

#include "common/zalloc.h"
#include "ptree/internal.h"

namespace ptre_impl {

namespace {

// Null until the root exists and holds a statement record, so callers must test the result before
// using it.
ptre_stmt* stmt() { return rd().root ? rd().root->stmt : nullptr; }

// Null and empty text both come back as null, so a null result doesn't by itself mean that strsave
// failed. The copy belongs to the record that stores it and goes back through zfree.
char* copy_text(const char* text) { return text && *text ? strsave(text) : nullptr; }

std::int16_t current_state() { return st().sticky_off ? 301 : 300; }

// Index of the first record after i and its subtree. For a leaf this is i + 1. If i has nothing
// but state marks below it, children_of returns 0 but still sets the span end, so the marks are
// passed over too.
int subtree_end(int i) {
    int child_level = 0, span_end = i + 1;
    children_of(i, child_level, span_end);
    return span_end;
}

// The indexes of the children of record i, state marks left out (marks
// stand in statement lists, not between the parts of a statement).
std::vector<int> child_indexes(int i) {
    std::vector<int> out;
    int child_level = 0, span_end = i + 1;
    // The early return also covers a record whose children are all marks, since children_of leaves
    // marks out of its count.
    if (children_of(i, child_level, span_end) == 0) return out;
    for (int j = i + 1; j < span_end; ++j) {
        if (ptre_level(j) != child_level) continue;
        if (is_mark(ptre_token(j))) continue;
        out.push_back(j);
    }
    return out;
}

// Declared ahead because the two functions call each other: a list builds its statements, and a
// conditional or selection statement builds its own lists.
int build_statement_at(ptre_eqn_item& item, int i, std::int16_t state, int& last);

// The statements of a list: the children of record carrier.
int build_list(int carrier, ptre_eqn_item*& items, std::int32_t& count) {
    // Cleared first, so that a list that is empty or can't be allocated leaves a null array and a
    // zero count for the release code.
    items = nullptr;
    count = 0;
    int child_level = 0, span_end = carrier + 1;
    // n leaves the marks out, so it is the number of items the list can need: children mark,
    // statement, mark, statement give n = 2.
    const int n = children_of(carrier, child_level, span_end);
    if (n == 0) return 0;
    items = znew<ptre_eqn_item>(static_cast<std::size_t>(n));
    if (!items) return 3;
    bool mark_before = false;
    int j = carrier + 1;
    while (j < span_end) {
        if (ptre_level(j) != child_level) {
            ++j;
            continue;
        }
        const int t = ptre_token(j);
        if (is_mark(t)) {
            // The sticky state outlives this list. A mark inside a nested list also decides the
            // state of statements that follow the enclosing conditional or selection.
            st().sticky_off = t == 301;
            mark_before = true;
            ++j;
            continue;
        }
        // Keeps the writes inside the n items allocated above.
        if (count >= n) break;
        // Counted before it is built, so an item that fails halfway is still within count and
        // free_item_array releases what it already holds.
        ptre_eqn_item& it = items[count++];
        if (is_statement(t)) {
            int last = j;
            // On return, last is the final record of the statement's subtree, and the scan goes on
            // right behind it. Nested statements are therefore not taken a second time as items of
            // this list.
            if (int rc = build_statement_at(it, j, current_state(), last)) return rc;
            j = last + 1;
        } else {
            // Not a statement: the item holds its state mark or nothing.
            if (mark_before) {
                // Without a mark directly before it, the item's state stays null. That differs
                // from a real statement, which gets a state record in either case.
                it.state = znew<std::int16_t>();
                if (!it.state) return 3;
                *it.state = current_state();
            }
            j = subtree_end(j);
        }
        // A mark counts for the next item alone here, while its sticky state goes on applying to
        // later statements.
        mark_before = false;
    }
    return 0;
}

// Builds left and right side from the first two children; further children are ignored. Both nodes
// are made fresh and last is set before anything can fail, so the caller can release the record
// and step past the subtree on each error return.
int build_assign_at(ptre_assign& a, int i, int& last) {
    a.left = ptre_fresh_node();
    a.right = ptre_fresh_node();
    last = subtree_end(i) - 1;
    const std::vector<int> c = child_indexes(i);
    a.token = ptre_token(i);
    a.text = copy_text(ptre_text(i));
    if (c.size() < 2) return 29; // no left and right side
    int sub = 0;
    if (int rc = build_node_at(a.left, c[0], sub)) return rc;
    if (int rc = build_node_at(a.right, c[1], sub)) return rc;
    // Names are resolved after both sides are complete. A left side with token 52 is left out of
    // this step.
    if (a.left.token != 52) ptre_resolve_assign(a);
    return 0;
}

// The children are the condition, the carrier of the first list and, optionally, the carrier of
// the second. The carriers themselves leave no record; just the statements below them are kept.
int build_cond_at(ptre_cond& c, int i, int& last) {
    c.token = 40;
    c.condition = ptre_fresh_node();
    last = subtree_end(i) - 1;
    const std::vector<int> k = child_indexes(i);
    if (k.size() < 2) return 29; // no condition and first list
    int sub = 0;
    if (int rc = build_node_at(c.condition, k[0], sub)) return rc;
    if (int rc = build_list(k[1], c.first, c.first_count)) return rc;
    // The second list is built when there are exactly three children. With two, the record has no
    // second list.
    if (k.size() == 3)
        if (int rc = build_list(k[2], c.second, c.second_count)) return rc;
    return 0;
}

// The first child is the selector, the second carries the cases as alternating children: value,
// statement list, value, statement list.
int build_select_at(ptre_select& s, int i, int& last) {
    s.token = 35;
    s.selector = ptre_fresh_node();
    last = subtree_end(i) - 1;
    const std::vector<int> k = child_indexes(i);
    if (k.size() < 2) return 29; // no selector and cases
    int sub = 0;
    if (int rc = build_node_at(s.selector, k[0], sub)) return rc;
    const std::vector<int> pairs = child_indexes(k[1]);
    // Integer division drops a value that has no list after it: five children give two cases, and
    // the fifth is not read. A selection without a full pair is accepted and has no cases.
    const std::int32_t n = static_cast<std::int32_t>(pairs.size() / 2);
    if (n == 0) return 0;
    s.cases = znew<ptre_case>(static_cast<std::size_t>(n));
    if (!s.cases) return 3;
    // Every value is made fresh before case_count is set, so releasing a half-built selection
    // meets valid nodes in the cases not yet reached.
    for (std::int32_t q = 0; q < n; ++q) s.cases[q].value = ptre_fresh_node();
    s.case_count = n;
    for (std::int32_t q = 0; q < n; ++q) {
        ptre_case& c = s.cases[q];
        if (int rc = build_node_at(c.value, pairs[static_cast<std::size_t>(2 * q)], sub)) return rc;
        // The odd child is the carrier of the case's statements, so build_list is given its index
        // and not that of the first statement.
        if (int rc = build_list(pairs[static_cast<std::size_t>(2 * q + 1)], c.statements, c.count)) return rc;
    }
    return 0;
}

// Gives the item its state and hangs one of the three records on it. Each record is attached
// before it is filled, so after a failure ptre_free_item can reach the partial tree through the
// item. Callers test is_statement first, because any token other than 35 or 40 is built as an
// assignment.
int build_statement_at(ptre_eqn_item& item, int i, std::int16_t state, int& last) {
    last = i;
    item.state = znew<std::int16_t>();
    if (!item.state) return 3;
    *item.state = state;
    switch (ptre_token(i)) {
    case 35:
        item.select = znew<ptre_select>();
        if (!item.select) return 3;
        return build_select_at(*item.select, i, last);
    case 40:
        item.cond = znew<ptre_cond>();
        if (!item.cond) return 3;
        return build_cond_at(*item.cond, i, last);
    default:
        item.assign = znew<ptre_assign>();
        if (!item.assign) return 3;
        return build_assign_at(*item.assign, i, last);
    }
}

// An item from the record at i: a run of state marks first, or a
// statement that takes the sticky state.
int build_item_at(ptre_eqn_item& item, int i, int& last) {
    // The old contents are overwritten and not released, so the item passed in must hold nothing
    // that still needs freeing.
    item = ptre_eqn_item{};
    last = i;
    const int size = ptre_table_size();
    if (i < 0 || i >= size) return 29;
    const int t = ptre_token(i);
    if (is_mark(t)) {
        int j = i;
        while (j + 1 < size && is_mark(ptre_token(j + 1))) ++j;
        // The last mark of the run wins: for 300, 301, statement, j stands on 301, the item gets
        // state 301 and sticky_off becomes true.
        const std::int16_t state = ptre_token(j);
        st().sticky_off = state == 301;
        if (j + 1 < size && is_statement(ptre_token(j + 1))) return build_statement_at(item, j + 1, state, last);
        // Marks with no statement behind them give an item that holds a state and nothing else,
        // and last stays on the final mark.
        item.state = znew<std::int16_t>();
        if (!item.state) return 3;
        *item.state = state;
        last = j;
        return 0;
    }
    if (is_statement(t)) return build_statement_at(item, i, current_state(), last);
    // A record that is neither mark nor statement is no error: the item stays empty and last stays
    // at i.
    return 0;
}

// Nulls the caller's pointer but leaves its count alone. A null array is skipped, whatever the
// count says.
void free_item_array(ptre_eqn_item*& items, std::int32_t n) {
    if (!items) return;
    for (std::int32_t i = 0; i < n; ++i) ptre_free_item(items[i]);
    zfree(items);
    items = nullptr;
}

// Drops all sections, including those read by earlier calls, and hands rc back so that it can
// stand in a return statement.
int fail26(int rc) {
    if (ptre_stmt* s = stmt()) free_eqn_sections(*s);
    return rc;
}

} // namespace

stmt_state& st() {
    static stmt_state s;
    return s;
}

// section_count is kept, as ptre_group26 sizes a new array from it when sections is null.
void free_eqn_sections(ptre_stmt& s) {
    if (s.sections) {
        for (std::int32_t k = 0; k < s.section_count; ++k) {
            ptre_eqn_section& e = s.sections[k];
            zfree(e.text);
            free_item_array(e.items, e.item_count);
        }
        zfree(s.sections);
    }
    s.sections = nullptr;
}

// Works through a reference, so the pointer in the root becomes null and stmt() no longer finds
// the record.
void free_stmt_record(ptre_stmt*& s) {
    if (!s) return;
    free_703_entries(*s);
    free_eqn_sections(*s);
    zfree(s);
    s = nullptr;
}

} // namespace ptre_impl

using namespace ptre_impl;

// Reads one equation section per call into its slot in the section array and returns 1 once every
// section has been read. An error while reading or building releases all sections through fail26.
int ptre_group26() {
    reader_state& r = rd();
    if (int rc = ptre_ready(ptre_kind_eqns)) return rc;
    ptre_stmt* s = stmt();
    if (!s) return 1;
    if (r.sections_loaded >= static_cast<int>(r.eq_sections.size())) return 1; // every section read
    if (int rc = ptre_read_group(ptre_kind_eqns)) return fail26(rc);
    const int sec = r.current_section;
    if (sec < 0 || sec >= s->section_count) return fail26(29);
    if (!s->sections) {
        // Allocated with the first section and kept for the later ones, each of which fills its
        // own slot.
        s->sections = znew<ptre_eqn_section>(static_cast<std::size_t>(s->section_count));
        if (!s->sections) return 3;
    }
    ptre_eqn_section& e = s->sections[sec];
    e.token = ptre_token(0);
    e.text = copy_text(ptre_text(0));
    e.item_count = r.eq_sections[static_cast<std::size_t>(sec)].count;
    if (e.item_count > 0) {
        e.items = znew<ptre_eqn_item>(static_cast<std::size_t>(e.item_count));
        if (!e.items) return fail26(3);
    }
    // In one-equation mode the items stay empty here; ptre_read_eqn_item fills them one at a time.
    if (one_eqn_active()) return 0;
    // The statements stand at the head's level; the items come out in
    // file order, and a state mark belongs to the statement after it.
    const int head_level = ptre_level(0);
    std::int32_t built = 0;
    for (int j = 1; j < ptre_table_size() && ptre_level(j) >= head_level;) {
        if (ptre_level(j) != head_level) {
            ++j;
            continue;
        }
        const int t = ptre_token(j);
        if (is_mark(t)) {
            st().sticky_off = t == 301;
            ++j;
        } else if (is_statement(t) && built < e.item_count) {
            // Reached just while built is below item_count. Statements beyond the section's count
            // fall to the branch below and are skipped, so the array is not overrun.
            int last = j;
            if (int rc = build_statement_at(e.items[built++], j, current_state(), last)) return fail26(rc);
            j = last + 1;
        } else {
            j = subtree_end(j); // not an equation: passed over
        }
    }
    return 0;
}

// Loads the next equation into the table and builds it in the first unused item of the current
// section. It returns 1 outside one-equation mode, without a valid current section, or when no
// item is free.
int ptre_read_eqn_item() {
    reader_state& r = rd();
    if (!one_eqn_active()) return 1;
    if (int rc = ptre_read_group(ptre_kind_next_eqn)) return rc;
    ptre_stmt* s = stmt();
    if (!s || !s->sections || r.current_section < 0 || r.current_section >= s->section_count) return 1;
    ptre_eqn_section& e = s->sections[r.current_section];
    for (std::int32_t i = 0; i < e.item_count; ++i) {
        ptre_eqn_item& it = e.items[i];
        // An item that was released has handed_out set, so its slot is not filled again.
        if (it.handed_out || it.assign || it.cond || it.select || it.state) continue;
        int last = 0;
        const int rc = build_item_at(it, 0, last);
        // The release also marks the slot as handed out, so the next call goes on to the following
        // item.
        if (rc) ptre_free_item(it);
        return rc;
    }
    return 1;
}

// Builds from the table cursor and leaves the cursor on the last record used, not behind it. The
// cursor is set on failure as well.
int ptre_build_eqn(ptre_eqn_item& item) {
    int last = ptre_current();
    const int rc = build_item_at(item, ptre_current(), last);
    ptre_set_current(last);
    return rc;
}

// Keeps to the same cursor rule as ptre_build_eqn. The record is overwritten first, so it must not
// own anything on entry.
int ptre_build_assign(ptre_assign& record) {
    record = ptre_assign{};
    int last = ptre_current();
    const int rc = build_assign_at(record, ptre_current(), last);
    ptre_set_current(last);
    return rc;
}

int ptre_eqn_at_seek(ptre_eqn_item& item, int n) {
    item = ptre_eqn_item{};
    if (int rc = ptre_read_eqn_records(n)) return rc;
    // The records begin with the statement itself: its state is the
    // sticky state.
    int last = 0;
    return build_item_at(item, 0, last);
}

// Marks the current section as done, or section 0 if none is current. The sections go together
// once all are done: with two sections, the first call releases nothing and the second, made for
// the other section, frees both.
void ptre_end26() {
    reader_state& r = rd();
    ptre_stmt* s = stmt();
    if (s && s->sections) {
        const int k = r.current_section >= 0 ? r.current_section : 0;
        if (k < s->section_count) s->sections[k].done = 1;
        bool all = true;
        for (std::int32_t i = 0; i < s->section_count; ++i)
            if (!s->sections[i].done) all = false;
        if (all) free_eqn_sections(*s);
    }
    // The statement record itself goes when neither equation sections nor 703 entries are left in
    // it.
    if (s && !s->sections && !s->entries_703) free_stmt_record(r.root->stmt);
    release_if_empty();
}

// Releases the whole tree of an item; nested lists come back here through free_item_array. The
// item is then cleared, so a second call finds nothing left to free.
void ptre_free_item(ptre_eqn_item& item) {
    if (item.assign) {
        zfree(item.assign->text);
        ptre_free_value(item.assign->left);
        ptre_free_value(item.assign->right);
        zfree(item.assign);
    }
    if (item.cond) {
        ptre_free_value(item.cond->condition);
        free_item_array(item.cond->first, item.cond->first_count);
        free_item_array(item.cond->second, item.cond->second_count);
        zfree(item.cond);
    }
    if (item.select) {
        if (item.select->cases) {
            for (std::int32_t q = 0; q < item.select->case_count; ++q) {
                ptre_free_value(item.select->cases[q].value);
                free_item_array(item.select->cases[q].statements, item.select->cases[q].count);
            }
            zfree(item.select->cases);
        }
        ptre_free_value(item.select->selector);
        zfree(item.select);
    }
    if (item.pair) {
        free_text_pair(*item.pair);
        zfree(item.pair);
    }
    zfree(item.state);
    item = ptre_eqn_item{};
    item.handed_out = 1;
}

// The pointer leads into the section array and is valid until the sections are released.
ptre_eqn_section* ptre_eqn_section_current() {
    const reader_state& r = rd();
    ptre_stmt* s = stmt();
    if (!s || !s->sections || r.current_section < 0 || r.current_section >= s->section_count) return nullptr;
    return &s->sections[r.current_section];
}
