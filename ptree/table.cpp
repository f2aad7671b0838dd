// Token table and expression nodes: the records of the section just
// loaded, the node trees built from them, their copies and their release,
// and the release of the design root.
//
// The table keeps each entry's level and token in one array and its text
// in a second one, so that a section of 8189 records stays within one
// counted allocation per array on hosts with 8-byte pointers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/zalloc.h"
#include "ptree/internal.h"

namespace ptre_impl {

table_state& tb() {
    static table_state s;
    return s;
}

// Clamps n to 0..capacity and frees the texts of the entries cut off. With n above the size it
// extends the table instead: capacity 10, size 4 and n = 6 give size 6. The spans go stale either
// way, and a cursor beyond the end is moved to n.
void table_truncate(int n) {
    table_state& t = tb();
    if (n < 0) n = 0;
    if (n > t.capacity) n = t.capacity;
    for (int i = n; i < t.size; ++i) {
        zfree(t.texts[i]);
        t.texts[i] = nullptr;
    }
    t.size = n;
    t.spans_ready = false;
    if (t.current > n) t.current = n;
}

namespace {

// For each record, finds the next one at the same level or above (next_le) and the next one
// strictly above (next_lt), in one pass with two stacks of records still waiting for their end.
// Levels 2 3 3 2 give next_le 3 2 3 4 and next_lt 4 3 3 4, where 4 is the table size and means
// none. Whatever changes a level or the size must clear spans_ready.
void make_spans(table_state& t) {
    if (t.spans_ready) return;
    const int n = t.size;
    t.next_le.assign(static_cast<std::size_t>(n), n);
    t.next_lt.assign(static_cast<std::size_t>(n), n);
    std::vector<int> open_le, open_lt;
    for (int k = 0; k < n; ++k) {
        const int level = t.lt[k].level;
        while (!open_le.empty() && level <= t.lt[open_le.back()].level) {
            t.next_le[static_cast<std::size_t>(open_le.back())] = k;
            open_le.pop_back();
        }
        open_le.push_back(k);
        while (!open_lt.empty() && level < t.lt[open_lt.back()].level) {
            t.next_lt[static_cast<std::size_t>(open_lt.back())] = k;
            open_lt.pop_back();
        }
        open_lt.push_back(k);
    }
    t.spans_ready = true;
}

} // namespace

// Returns the number of children without state marks, and through the references their level and
// the end of the span. With no children the span is just i itself. The child level is that of
// record i + 1, which may be a mark.
int children_of(int i, int& child_level, int& span_end) {
    table_state& t = tb();
    child_level = 0;
    span_end = i + 1;
    if (i < 0 || i + 1 >= t.size) return 0;
    if (t.lt[i + 1].level <= t.lt[i].level) return 0;
    make_spans(t);
    child_level = t.lt[i + 1].level;
    // The span ends at the first record above the child level; the
    // records at the child level are found by passing each one's subtree.
    span_end = t.next_lt[static_cast<std::size_t>(i + 1)];
    int n = 0;
    // next_le jumps over each child's subtree. For levels 2 3 4 3 2 and i = 0, the child level is
    // 3 and the span ends at 4; the loop visits records 1 and 3 and skips 2.
    for (int j = i + 1; j < span_end; j = t.next_le[static_cast<std::size_t>(j)])
        if (t.lt[j].level == child_level && !is_mark(t.lt[j].token)) ++n;
    return n;
}

// Counts from i itself up to the first record above level v, with deeper records passed over and
// marks left out.
int siblings_from(int i, int v) {
    const table_state& t = tb();
    int n = 0;
    for (int j = i; j >= 0 && j < t.size && t.lt[j].level >= v; ++j)
        if (t.lt[j].level == v && !is_mark(t.lt[j].token)) ++n;
    return n;
}

// Builds the tree below record i depth first and sets last to the final record of the subtree. On
// failure the node keeps what was built so far, and the caller must release it with
// ptre_free_value.
int build_node_at(ptre_node& node, int i, int& last) {
    const table_state& t = tb();
    node = ptre_fresh_node();
    last = i;
    if (i < 0 || i >= t.size) return 29;
    node.token = t.lt[i].token;
    if (const char* text = t.texts[i]; text && *text) {
        node.text = strsave(text);
        if (!node.text) return 3;
        // Marks the text as the node's own, which is what makes ptre_free_value free it.
        node.own_text = true;
    }
    int child_level = 0, span_end = i + 1;
    const int n = children_of(i, child_level, span_end);
    last = span_end - 1;
    if (n == 0) return 0;
    node.children = ptre_alloc_nodes(n);
    if (!node.children) return 3;
    // The cast can't overflow, as ptre_alloc_table limits the table to 8189 records. The count is
    // set before the children are built, so a release after a failure covers them all; those not
    // yet reached are still fresh.
    node.child_count = static_cast<std::int16_t>(n);
    int k = 0;
    for (int j = i + 1; j < span_end && k < n;) {
        if (t.lt[j].level == child_level && !is_mark(t.lt[j].token)) {
            int sub = j;
            if (int rc = build_node_at(node.children[k++], j, sub)) return rc;
            j = sub + 1;
        } else {
            ++j; // a state mark, or what the last child left below it
        }
    }
    return 0;
}

// Frees the contents of each node, then the array. It calls ptre_free_value, which calls back here
// for the children.
void free_nodes(ptre_node* nodes, int n) {
    if (!nodes) return;
    for (int i = 0; i < n; ++i) ptre_free_value(nodes[i]);
    zfree(nodes);
}

} // namespace ptre_impl

using namespace ptre_impl;

// A fresh node is not all zero bits: number is -1 and list is 255. Cleared memory alone is
// therefore no valid node, and ptre_alloc_nodes sets each element through this function.
ptre_node ptre_fresh_node() {
    ptre_node n{};
    n.number = -1;
    n.list = 255;
    return n;
}

// Replaces the table by one with room for the to_load records. 8189 is the largest count accepted;
// from 8190 on the program ends here and does not return an error. A count of zero or less leaves
// an empty table and returns 0.
int ptre_alloc_table() {
    table_state& t = tb();
    const std::int32_t n = rd().to_load;
    if (n >= 8190) {
        std::fputs(" %% TREEFILE TOO LARGE: RUN WITH -1EQN OPTION %%\n", stdout);
        std::fputs(" %% PROGRAM ABNORMALLY TERMINATED\n", stdout);
        std::fflush(stdout);
        common_run_exit_cleanup(); // condense removes its work files first
        std::exit(1);
    }
    ptre_free_table();
    if (n <= 0) return 0;
    t.lt = znew<lt_pair>(static_cast<std::size_t>(n));
    t.texts = znew<char*>(static_cast<std::size_t>(n));
    if (!t.lt || !t.texts) {
        ptre_free_table();
        return 3;
    }
    t.capacity = n;
    // All n entries count as present at once, even before ptre_put_token has filled them.
    t.size = n;
    t.current = 0;
    t.spans_ready = false;
    return 0;
}

// Frees the texts before the array that points to them. Assigning a new state also resets the
// cursor, size, capacity and spans.
void ptre_free_table() {
    table_state& t = tb();
    if (t.texts)
        for (int i = 0; i < t.size; ++i) zfree(t.texts[i]);
    zfree(t.texts);
    zfree(t.lt);
    t = table_state{};
}

int ptre_table_size() { return tb().size; }
int ptre_current() { return tb().current; }
// The index is not checked here; build_node_at returns 29 for a cursor outside the table.
void ptre_set_current(int index) { tb().current = index; }

// An index outside the table reads as level 0, as do token 0 and null text in the next two
// functions, so callers may look one record ahead without a range test.
std::int16_t ptre_level(int index) {
    const table_state& t = tb();
    return index >= 0 && index < t.size ? t.lt[index].level : 0;
}

std::int16_t ptre_token(int index) {
    const table_state& t = tb();
    return index >= 0 && index < t.size ? t.lt[index].token : 0;
}

const char* ptre_text(int index) {
    const table_state& t = tb();
    return index >= 0 && index < t.size ? t.texts[index] : nullptr;
}

// Takes over a text that isn't empty; ptre_free_table or a later overwrite frees it. As the old
// text is freed before the new one is stored, the caller must not pass the pointer that the entry
// already holds.
void ptre_put_token(int index, std::int16_t level, std::int16_t token, char* text) {
    table_state& t = tb();
    if (index < 0 || index >= t.capacity) return; // the caller keeps its text
    if (index >= t.size) t.size = index + 1;
    t.lt[index] = lt_pair{level, token};
    t.spans_ready = false;
    zfree(t.texts[index]);
    // An empty text is stored as none, and stays the caller's.
    t.texts[index] = text && *text ? text : nullptr;
}

// Null stands both for a count of zero or less and for a failed allocation, so callers test the
// count first.
ptre_node* ptre_alloc_nodes(int n) {
    if (n <= 0) return nullptr;
    ptre_node* nodes = znew<ptre_node>(static_cast<std::size_t>(n));
    if (!nodes) return nullptr;
    for (int i = 0; i < n; ++i) nodes[i] = ptre_fresh_node();
    return nodes;
}

// n is the size in bytes, and a terminating zero must be included in it.
char* ptre_alloc_text(int n) {
    if (n <= 0) return nullptr;
    return static_cast<char*>(zcalloc(static_cast<std::size_t>(n), 1));
}

// Leaves the cursor on the node's last record, not behind it, and moves it on failure too.
int ptre_build_node(ptre_node& node) {
    table_state& t = tb();
    int last = t.current;
    const int rc = build_node_at(node, t.current, last);
    t.current = last;
    return rc;
}

// Counts the children of the cursor's record, given the parent's level by the caller. It scans
// record by record and doesn't need the spans.
int ptre_child_count(int level) {
    const table_state& t = tb();
    const int i = t.current;
    if (i < 0 || i + 1 >= t.size || t.lt[i + 1].level <= level) return 0;
    const int child_level = t.lt[i + 1].level;
    int n = 0;
    for (int j = i + 1; j < t.size && t.lt[j].level >= child_level; ++j)
        if (t.lt[j].level == child_level && !is_mark(t.lt[j].token)) ++n;
    return n;
}

// Makes a deep copy with its own texts, whether or not the source owns its text. The destination
// is reset first, so it must hold nothing to free and must not be the source itself. After a
// failure the partial copy can still be released with ptre_free_value.
int ptre_copy_node(ptre_node& destination, const ptre_node& source) {
    destination = ptre_fresh_node();
    destination.token = source.token;
    destination.list = source.list;
    destination.number = source.number;
    if (source.text && *source.text) {
        destination.text = strsave(source.text);
        if (!destination.text) return 3;
        destination.own_text = true;
    }
    if (source.child_count <= 0 || !source.children) return 0;
    destination.children = ptre_alloc_nodes(source.child_count);
    if (!destination.children) return 3;
    destination.child_count = source.child_count;
    for (int i = 0; i < source.child_count; ++i)
        if (int rc = ptre_copy_node(destination.children[i], source.children[i])) return rc;
    return 0;
}

// A text the node doesn't own is left alone. The reset to a fresh node means a second call finds
// nothing to free.
void ptre_free_value(ptre_node& node) {
    if (node.own_text) zfree(node.text);
    free_nodes(node.children, node.child_count);
    node = ptre_fresh_node();
}

// For nodes that were allocated on their own; an element of a child array goes through
// ptre_free_value, since the array is freed as one block.
void ptre_free_node(ptre_node* node) {
    if (!node) return;
    ptre_free_value(*node);
    zfree(node);
}

// The records hang on the root, so they go before it, and the root pointer is cleared for the
// functions that test it.
void ptre_release() {
    reader_state& r = rd();
    ptre_free_table();
    if (r.root) {
        free_header(r.root->header);
        free_items_record(r.root->items);
        free_decl_record(r.root->decl);
        free_stmt_record(r.root->stmt);
        zfree(r.root);
        r.root = nullptr;
    }
    close_file();
    clear_section_flags();
}
