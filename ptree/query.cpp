// Query interface: hands the header, the declarations and the equations
// out as expression nodes that the caller owns, and a few counts of the
// design index. Texts are fresh copies; child nodes are deep copies that
// keep the number and list of a resolved name.
#include <string>

#include "common/zalloc.h"
#include "ptree/internal.h"

namespace ptre_impl {

// One state for the whole process, made on first use. It keeps which pin lists were handed out,
// the two counts of the last ptre_pins call and the position of ptre_next26. ptre_read_group
// clears the marks when pin records are loaded and the position when an equation section is
// loaded; ptre_finish puts the whole state back to its initial value.
query_state& qy() {
    static query_state s;
    return s;
}

namespace {

const ptre_header* header() { return rd().root ? rd().root->header : nullptr; }
ptre_decl* decl() { return rd().root ? rd().root->decl : nullptr; }
ptre_stmt* stmt() { return rd().root ? rd().root->stmt : nullptr; }

// The node gets its own copy, so the text outlives the design tree. own_text is set after the copy
// has succeeded; on 3 the node has no text and does not claim one.
int set_text(ptre_node& node, std::string_view text) {
    node.text = strsave(text);
    if (!node.text) return 3;
    node.own_text = true;
    return 0;
}

// A null source or a count of zero is success and leaves the node without children. child_count is
// set before the copying starts, so when a copy fails halfway the node still describes its whole
// array and the caller can release it.
int copy_children(ptre_node& node, const ptre_node* from, std::int32_t n) {
    if (n <= 0 || !from) return 0;
    node.children = ptre_alloc_nodes(n);
    if (!node.children) return 3;
    node.child_count = static_cast<std::int16_t>(n);
    for (std::int32_t i = 0; i < n; ++i)
        if (int rc = ptre_copy_node(node.children[i], from[i])) return rc;
    return 0;
}

// False for an item that carries nothing but a state; list_node and ptre_next26 pass over such
// items.
bool holds_statement(const ptre_eqn_item& item) { return item.assign || item.cond || item.select; }

// A token-0 node whose children are a list's statements as equation nodes.
int list_node(ptre_node& node, const ptre_eqn_item* items, std::int32_t n) {
    node = ptre_fresh_node();
    // Counted first so that the array has the exact size: of five items, two of them state only,
    // three children are made, and k below moves on for those three alone.
    std::int32_t statements = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (holds_statement(items[i])) ++statements;
    if (statements == 0) return 0;
    node.children = ptre_alloc_nodes(statements);
    if (!node.children) return 3;
    node.child_count = static_cast<std::int16_t>(statements);
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (holds_statement(items[i]))
            if (int rc = ptre_eqn_node(node.children[k++], items[i])) return rc;
    return 0;
}

// which picks the list: 0, 1 or 2 for pins1, pins2 or pins3. 15 means there is no declaration, the
// pins are not loaded, or the list was already given away.
int pins_query(ptre_node& node, int which) {
    const reader_state& r = rd();
    ptre_decl* d = decl();
    query_state& q = qy();
    if (!d || !r.loaded18 || q.pins_handed[which]) return 15;
    // References into the declaration, not copies: the clean-up below has to reset the pointer and
    // the count stored there.
    ptre_node*& list = which == 0 ? d->pins1 : which == 1 ? d->pins2 : d->pins3;
    std::int32_t& count = which == 0 ? d->pins1_count : which == 1 ? d->pins2_count : d->pins3_count;
    node = ptre_fresh_node();
    const int rc = copy_children(node, list, count);
    // Pins come first in list 1 and what exceeds the chip's pin count is counted as nodes: 30
    // entries on a 24-pin chip give 6 nodes. This must run before the clean-up below, which sets
    // count to zero.
    if (which == 0) {
        q.pin_count = d->chip ? d->chip->pin_count : 0;
        q.node_count = count - q.pin_count;
    }
    if (one_eqn_active()) {
        // In one-equation mode a pin list is handed out once.
        free_nodes(list, count);
        list = nullptr;
        count = 0;
        // The mark tells a list already given away from an empty one: an empty list answers 0 the
        // first time and 15 after that.
        q.pins_handed[which] = true;
    }
    return rc;
}

} // namespace

} // namespace ptre_impl

using namespace ptre_impl;

int ptre_title(ptre_node& node) {
    const ptre_header* h = header();
    if (!h || !h->name) return 1;
    node = ptre_fresh_node();
    return set_text(node, h->name);
}

// k counts from 1 while the flags array starts at 0. The single character becomes a text of length
// one.
int ptre_hdr_flag(ptre_node& node, int k) {
    const ptre_header* h = header();
    if (!h || k < 1 || k > 6) return 1;
    node = ptre_fresh_node();
    return set_text(node, std::string(1, h->flags[k - 1]));
}

int ptre_hdr_flag1(ptre_node& node) { return ptre_hdr_flag(node, 1); }
int ptre_hdr_flag2(ptre_node& node) { return ptre_hdr_flag(node, 2); }
int ptre_hdr_flag3(ptre_node& node) { return ptre_hdr_flag(node, 3); }
int ptre_hdr_flag4(ptre_node& node) { return ptre_hdr_flag(node, 4); }
int ptre_hdr_flag5(ptre_node& node) { return ptre_hdr_flag(node, 5); }
int ptre_hdr_flag6(ptre_node& node) { return ptre_hdr_flag(node, 6); }

int ptre_hdr_number(ptre_node& node) {
    const ptre_header* h = header();
    if (!h) return 1;
    node = ptre_fresh_node();
    // The format carries no negative header number: unsigned digits.
    return set_text(node, std::to_string(static_cast<std::uint16_t>(h->number)));
}

// k fixes both the token and the code for a missing item: item 3 is token 87 and answers 7 when
// absent. A k outside 1 to 6 answers 1, which no absent item uses.
int ptre_hdr_item(ptre_node& node, int k) {
    if (k < 1 || k > 6) return 1;
    const int absent = 4 + k;
    const ptre_root* root = rd().root;
    if (!root || !root->items) return absent;
    const int token = 84 + k;
    for (int i = 0; i < 6; ++i) {
        // Items are matched by token and not by place, so their order in the file does not matter.
        if (root->items[i].token != token) continue;
        node = ptre_fresh_node();
        node.token = static_cast<std::int16_t>(token);
        return set_text(node, root->items[i].text ? root->items[i].text : "");
    }
    return absent;
}

int ptre_hdr_item1(ptre_node& node) { return ptre_hdr_item(node, 1); }
int ptre_hdr_item2(ptre_node& node) { return ptre_hdr_item(node, 2); }
int ptre_hdr_item3(ptre_node& node) { return ptre_hdr_item(node, 3); }
int ptre_hdr_item4(ptre_node& node) { return ptre_hdr_item(node, 4); }
int ptre_hdr_item5(ptre_node& node) { return ptre_hdr_item(node, 5); }
int ptre_hdr_item6(ptre_node& node) { return ptre_hdr_item(node, 6); }

// The device goes into the token, the chip name into the text, and the pin count into the token of
// a single child. 14 means no chip is known.
int ptre_chip(ptre_node& node) {
    const ptre_decl* d = decl();
    if (!d || !d->chip) return 14;
    node = ptre_fresh_node();
    node.token = d->chip->device;
    if (int rc = set_text(node, d->chip_name ? d->chip_name : "")) return rc;
    node.children = ptre_alloc_nodes(1);
    if (!node.children) return 3;
    node.child_count = 1;
    node.children[0].token = d->chip->pin_count;
    return 0;
}

int ptre_pins(ptre_node& node) { return pins_query(node, 0); }
int ptre_pins2(ptre_node& node) { return pins_query(node, 1); }
int ptre_pins3(ptre_node& node) { return pins_query(node, 2); }

// Gives one group a call, and 16 after the last. The cursor is in decl_state, so loading another
// declaration starts the groups over.
int ptre_next19(ptre_node& node) {
    const ptre_decl* d = decl();
    decl_state& c = dc();
    if (!d || !d->groups || c.cursor19 >= d->group_count) return 16;
    // The cursor moves before the copy, so after a failed copy the next call goes on with the
    // following group.
    const ptre_group_entry& e = d->groups[c.cursor19++];
    node = ptre_fresh_node();
    node.token = 512;
    // One child more than there are members: the name is child 0, and three members become
    // children 1 to 3.
    node.children = ptre_alloc_nodes(e.member_count + 1);
    if (!node.children) return 3;
    node.child_count = static_cast<std::int16_t>(e.member_count + 1);
    if (int rc = ptre_copy_node(node.children[0], e.name)) return rc;
    for (std::int32_t i = 0; i < e.member_count; ++i)
        if (int rc = ptre_copy_node(node.children[i + 1], e.members[i])) return rc;
    return 0;
}

// Works like ptre_next19 over the 703 entries, with 30 as the end code. Children 0 and 1 are the
// two texts and the members start at child 2, so two members make four children.
int ptre_next24(ptre_node& node) {
    const ptre_stmt* s = stmt();
    decl_state& c = dc();
    if (!s || !s->entries_703 || c.cursor24 >= s->count_703) return 30;
    const ptre_text_pair& e = s->entries_703[c.cursor24++];
    node = ptre_fresh_node();
    node.token = 703;
    node.children = ptre_alloc_nodes(e.member_count + 2);
    if (!node.children) return 3;
    node.child_count = static_cast<std::int16_t>(e.member_count + 2);
    node.children[0].token = 1;
    node.children[1].token = 1;
    // A missing text leaves its child in place with token 1, so the members keep their positions.
    if (e.first)
        if (int rc = set_text(node.children[0], e.first)) return rc;
    if (e.second)
        if (int rc = set_text(node.children[1], e.second)) return rc;
    for (std::int32_t i = 0; i < e.member_count; ++i)
        if (int rc = ptre_copy_node(node.children[i + 2], e.members[i])) return rc;
    return 0;
}

int ptre_next45(ptre_node& node) {
    const ptre_decl* d = decl();
    decl_state& c = dc();
    if (!d || !d->section_801 || !d->section_801->node || c.handed45) return 32;
    c.handed45 = true; // one text, then the end
    return ptre_copy_node(node, *d->section_801->node);
}

// Gives the statements of the current section in order, one a call, and frees each item once its
// copy is made. In one-equation mode the next equation is read from the file first, and a failure
// there also answers 17.
int ptre_next26(ptre_node& node) {
    query_state& q = qy();
    if (one_eqn_active() && ptre_read_eqn_item() != 0) return 17;
    const reader_state& r = rd();
    ptre_stmt* s = stmt();
    if (!s || !s->sections || r.current_section < 0 || r.current_section >= s->section_count) return 17;
    ptre_eqn_section& e = s->sections[r.current_section];
    // Counts statements, including those handed out before; without them the positions would shift
    // after each call. With next26 at 1, the item given by the first call is counted as 0 and the
    // next statement is taken.
    int seen = 0;
    for (std::int32_t i = 0; i < e.item_count; ++i) {
        ptre_eqn_item& it = e.items[i];
        if (!holds_statement(it) && !it.handed_out) continue; // state only, or nothing
        if (seen++ != q.next26) continue;
        if (it.handed_out) return 17; // its contents were freed when it was handed out
        // A failed copy returns before the item is freed and before next26 moves, so the same
        // statement is still there for the next call.
        if (int rc = ptre_eqn_node(node, it)) return rc;
        ptre_free_item(it);
        q.next26++;
        return 0;
    }
    q.next26 = 0;
    return 17;
}

// Reads equation n, counted from 1, straight from the file through ptre_eqn_at_seek, apart from
// the sequence of ptre_next26. Any failure of the seek becomes 17; 3 is kept for memory running
// out here.
int ptre_eqn_at(ptre_node* node, int n) {
    if (zlmjoin_profile() || !node) return 17;
    if (n < 1 || n > rd().index.equations) return 17;
    ptre_eqn_item* item = znew<ptre_eqn_item>();
    if (!item) return 3;
    int rc = ptre_eqn_at_seek(*item, n);
    if (rc == 0 && !item->assign) rc = 17; // not an assignment
    if (rc) {
        ptre_free_item(*item);
        zfree(item);
        return 17;
    }
    *node = ptre_fresh_node();
    node->token = item->assign->token;
    node->children = ptre_alloc_nodes(2);
    if (node->children) {
        // The two sides are handed over as they were read rather than
        // copied: a copy taken node by node between the read ones would
        // leave a hole in the heap for every node once the read ones are
        // freed, and every later allocation would pass them all.
        node->child_count = 2;
        node->children[0] = item->assign->left;
        node->children[1] = item->assign->right;
        // The item must let go of both sides before ptre_free_item runs, or the children now held
        // by the caller's node would be freed with it.
        item->assign->left = ptre_fresh_node();
        item->assign->right = ptre_fresh_node();
    } else {
        rc = 3;
    }
    ptre_free_item(*item);
    zfree(item);
    return rc;
}

// The shape depends on the statement. An assignment has its own token and the two sides; a
// condition has token 40, the condition and one or two lists; a selection has token 35, the
// selector and a node of cases, each a value and a list.
int ptre_eqn_node(ptre_node& node, const ptre_eqn_item& item) {
    node = ptre_fresh_node();
    if (item.assign) {
        node.token = item.assign->token;
        node.children = ptre_alloc_nodes(2);
        if (!node.children) return 3;
        node.child_count = 2;
        if (int rc = ptre_copy_node(node.children[0], item.assign->left)) return rc;
        return ptre_copy_node(node.children[1], item.assign->right);
    }
    if (item.cond) {
        const ptre_cond& c = *item.cond;
        // The number of children tells the caller whether there is a second list. One that holds
        // only states still makes a third child, which then has no children of its own.
        const bool second = c.second && c.second_count > 0;
        node.token = 40;
        node.children = ptre_alloc_nodes(second ? 3 : 2);
        if (!node.children) return 3;
        node.child_count = second ? 3 : 2;
        if (int rc = ptre_copy_node(node.children[0], c.condition)) return rc;
        if (int rc = list_node(node.children[1], c.first, c.first_count)) return rc;
        if (second) return list_node(node.children[2], c.second, c.second_count);
        return 0;
    }
    if (item.select) {
        const ptre_select& s = *item.select;
        node.token = 35;
        node.children = ptre_alloc_nodes(2);
        if (!node.children) return 3;
        node.child_count = 2;
        if (int rc = ptre_copy_node(node.children[0], s.selector)) return rc;
        ptre_node& cases = node.children[1];
        if (s.case_count <= 0) return 0;
        cases.children = ptre_alloc_nodes(s.case_count);
        if (!cases.children) return 3;
        cases.child_count = static_cast<std::int16_t>(s.case_count);
        for (std::int32_t q = 0; q < s.case_count; ++q) {
            ptre_node& one = cases.children[q];
            one.children = ptre_alloc_nodes(2);
            if (!one.children) return 3;
            one.child_count = 2;
            if (int rc = ptre_copy_node(one.children[0], s.cases[q].value)) return rc;
            if (int rc = list_node(one.children[1], s.cases[q].statements, s.cases[q].count)) return rc;
        }
        return 0;
    }
    return 17; // nothing but a state
}

// Selectors 55, 58 and 64 ask about the current block and give 0 when no block is current; the
// others shown count over the file's own scope. An unknown selector gives -1.
std::int32_t ptre_value(int selector) {
    const reader_state& r = rd();
    const ptre_index& ix = r.index;
    const ptre_block_index* block = nullptr;
    if (r.current_block >= 1 && r.current_block <= ix.blocks) block = ix.block_indexes[r.current_block - 1];
    switch (selector) {
    case 51: return ix.equations;
    case 52: return ix.assignments_81;
    case 53: return ix.blocks;
    case 54: return ix.sections_703;
    case 55: return block ? block->sections_703 : 0;
    case 56: return ix.pin_list_parts;
    case 57: return ix.sections_801;
    case 58: return block ? block->sections_801 : 0;
    case 59: return ix.sections_802;
    case 64: return block ? block->sections_802 : 0;
    case 521: return ix.items_81_second;
    default: return -1;
    }
}

// Both counts are those of the last ptre_pins call that found list 1, and 0 before it; ptre_pins2
// and ptre_pins3 leave them alone.
int ptre_pin_count() { return qy().pin_count; }
int ptre_node_count() { return qy().node_count; }
