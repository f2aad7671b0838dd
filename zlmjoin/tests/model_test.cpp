/*
 * Exercises the pin and item model through its public functions. A pin keeps the values it was
 * read with apart from pending changes, and the view argument chooses between them; lookup,
 * sorting and text output build on those views. Items come from one shared pool and lists do not
 * release their members here, so a test that makes items also frees them or empties its lists
 * before it ends.
 */
#include <gtest/gtest.h>

#include "zlmjoin/model.h"

namespace {

// Writes the as-read fields directly, so the new pin carries no pending change. The list holds the
// item until remove_items or list_remove takes it out.
item* pin(item_list& l, const char* name, int number = 0) {
    item* p = new_pin_item();
    p->pin->name_read = name;
    p->pin->number_read = static_cast<std::int16_t>(number);
    list_insert(l, p);
    return p;
}

std::string names(const item_list& l) {
    std::string s;
    for (const item* it = l.first; it; it = it->next) s += get_name_str(it, view_effective) + ",";
    return s;
}

TEST(Model, NewPinDefaultsAndViews) {
    item* p = new_pin_item();
    EXPECT_EQ(pin_kind(p, view_read), kind_pin);
    EXPECT_EQ(pin_number(p, view_read), 0);
    EXPECT_EQ(pin_polarity(p, view_read), pol_high);
    EXPECT_EQ(pin_storage(p, view_read), st_none);
    EXPECT_EQ(get_name_str(p, view_read), "");
    p->pin->name_read = "A";
    pin_rename(p, " \tB \t");
    pin_set_polarity(p, pol_low);
    EXPECT_EQ(get_name_str(p, view_read), "A");
    EXPECT_EQ(get_name_str(p, view_new), "B"); // trimmed of blanks and tabs
    EXPECT_EQ(get_name_str(p, view_effective), "B");
    // view_changed answers with a 0 or 1 flag, not a value: the polarity was set, while the number
    // was not.
    EXPECT_EQ(pin_polarity(p, view_changed), 1);
    EXPECT_EQ(pin_number(p, view_changed), 0);
    EXPECT_EQ(pin_number(p, view_effective), 0);
    // Discarding drops the pending name and polarity, so the effective view falls back to the
    // values as read.
    pin_discard(p);
    EXPECT_EQ(get_name_str(p, view_effective), "A");
    EXPECT_EQ(pin_polarity(p, view_effective), pol_high);
    pin_rename(p, "C");
    pin_set_isnode(p, true);
    // Settling turns the pending values into the as-read ones and clears the change mask.
    pin_settle(p);
    EXPECT_EQ(get_name_str(p, view_read), "C");
    EXPECT_EQ(pin_isnode(p, view_read), 1);
    EXPECT_EQ(p->pin->changes, 0);
    EXPECT_EQ(get_name_str(nullptr, view_read), "ERROR:get_name_str(default)");
    item* lit = new_item(item_lit);
    // A literal has no pin record and gets the same error text as a null item.
    EXPECT_EQ(get_name_str(lit, view_effective), "ERROR:get_name_str(default)");
    EXPECT_EQ(pin_mark(lit), 0);
    free_pin_item(p);
    free_item(lit);
}

TEST(Model, FindPinOrderOfViews) {
    item_list l{item_pin};
    item* a = pin(l, "OLD");
    item* b = pin(l, "new");
    pin_rename(a, "NEW");
    // Effective name first: a is now NEW, found before b's as-read new.
    EXPECT_EQ(find_pin(l, "new", view_effective | view_read), a);
    EXPECT_EQ(find_pin(l, "OLD", view_effective | view_read), a); // by its old name second
    // The rename hides OLD in the effective view, so it is found only when view_read is asked for
    // too.
    EXPECT_EQ(find_pin(l, "old", view_effective), nullptr);
    EXPECT_EQ(find_pin(l, "NEW", view_new), a);
    EXPECT_EQ(find_pin(l, "new", view_read), b);
    // The mask selects item kinds; 0xFFFF takes pins and literals alike.
    remove_items(l, 0xFFFF);
    EXPECT_EQ(l.first, nullptr);
}

TEST(Model, SortAndMove) {
    item_list l{item_pin};
    pin(l, "B", 3);
    pin(l, "a", 1);
    pin(l, "C", 2);
    sort_item(l, [](const item* x, const item* y) { return pin_number(x, view_read) < pin_number(y, view_read); });
    EXPECT_EQ(names(l), "a,C,B,");
    // Sorting must repair prev and last as well as next, which a forward walk alone would not
    // show.
    EXPECT_EQ(l.last->prev->next, l.last);
    item_list m{item_pin};
    item* lit = new_item(item_lit);
    list_insert(l, lit);
    // Only items of the given kind move: the literal goes to m and the three pins stay in l.
    move_items(m, l, item_lit);
    EXPECT_EQ(m.first, lit);
    EXPECT_EQ(list_count(l), 3u);
    remove_items(l, item_pin);
    remove_items(m, 0xFFFF);
    EXPECT_EQ(list_count(l), 0u);
}

TEST(Model, FreeListReusesItems) {
    const long before = items_pool().allocated;
    item* a = new_item(item_lit);
    a->text1 = "x";
    free_item(a);
    item* b = new_item(item_run);
    // The item released last is handed out first, even when the new one is of another kind.
    EXPECT_EQ(b, a);
    EXPECT_TRUE(b->text1.empty()); // a released item is zeroed
    EXPECT_LE(items_pool().allocated, before + 1);
    free_item(b);
}

TEST(Model, PairLinkDroppedWithPin) {
    item_list l{item_pin};
    item* a = pin(l, "A");
    item* b = pin(l, "B");
    a->a = b;
    b->a = a;
    // Unlinking comes first, then the release, which also clears the partner's link; a would
    // otherwise point at a released item.
    list_remove(l, b);
    free_pin_item(b);
    EXPECT_EQ(a->a, nullptr);
    remove_items(l, 0xFFFF);
}

TEST(Model, TextForms) {
    // A pin number of 0 means that none is assigned, and it shows as a question mark.
    EXPECT_EQ(number_text(0), "?");
    EXPECT_EQ(number_text(12), "12");
    EXPECT_STREQ(polarity_text(pol_low), "/");
    EXPECT_STREQ(polarity_text(pol_high), " ");
    EXPECT_STREQ(storage_long(st_reg), "REGISTERED");
    EXPECT_STREQ(storage_short(st_latch), "LAT");
    EXPECT_STREQ(storage_long(st_none), "");
    EXPECT_STREQ(suffix_text(6105), ".T2");
    // An unknown suffix gives a null pointer, not an empty string, so callers have to test for it.
    EXPECT_EQ(suffix_text(7), nullptr);
}

} // namespace
