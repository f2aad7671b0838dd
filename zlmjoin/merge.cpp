/*
 * Joins the loaded input design into the output design held in zj_state and writes the output as
 * text. merge_input detects conflicts, takes over the header, joins the pins and moves the
 * equation items, in that order, then empties the input side. References point straight at pin
 * items, so they are redirected before a joined pin is freed. merged_text sorts the pins, lists
 * them and replays the items, working out inversions from the polarity recorded in each reference.
 */
#include "zlmjoin/merge.h"

#include <cstdio>
#include <set>

#include "common/text.h"
#include "zlmjoin/conflicts.h"
#include "zlmjoin/textfile.h"

namespace {

std::string cut80(const std::string& s) { return s.size() > 80 ? s.substr(0, 80) : s; }

std::string padded(const char* keyword, const std::string& value) {
    std::string r = keyword;
    // Values start in column 10: DATE gets five blanks, COMPANY two.
    if (r.size() < 9) r.append(9 - r.size(), ' ');
    return r + value;
}

const char* run_text(int code) {
    switch (code) {
    case 10: return " := ";
    case 14: return " :+: ";
    case 15: return " :*: ";
    case 16: return "\n\t+ ";
    case 17: return " * ";
    case 18: return "/";
    case 24: return " = ";
    case 74: return "VCC";
    case 75: return "GND";
    case 700: return " *= ";
    default: return "ERROR";
    }
}

// The reference carries a '/' when its inversion and the change of its
// pin's polarity since it was made differ.
bool reference_inverted(const item* r) {
    // Recorded high and now low without an inversion gives a '/', as does an inversion with the
    // polarity unchanged; an inversion and a change together cancel.
    const bool recorded_low = (r->flags & 0x20) != 0;
    const bool now_low = pin_low(r->a, view_effective);
    const bool inverted = (r->flags & 0x40) != 0;
    return (now_low == recorded_low) == inverted;
}

} // namespace

// Numbers 5, 0 and 2 sort as 2, 5, 0, since 0 means no number and goes last. Ties go by
// pin_isnode, then by the name in lower case.
bool writer_order(const item* x, const item* y) {
    const int nx = pin_number(x, view_effective), ny = pin_number(y, view_effective);
    if ((nx != 0) != (ny != 0)) return nx != 0;
    if (nx != ny) return nx < ny;
    const int kx = pin_isnode(x, view_effective), ky = pin_isnode(y, view_effective);
    if (kx != ky) return kx < ky;
    return lower_text(get_name_str(x, view_effective)) < lower_text(get_name_str(y, view_effective));
}

bool header_fields_present(const zj_header& h) {
    for (const std::string* f : {&h.title, &h.pattern, &h.revision, &h.author, &h.company, &h.date, &h.chip,
                                 &h.device})
        if (f->find_first_not_of(' ') != std::string::npos) return true;
    return false;
}

// Once header_present is set, later input headers are freed without being used. merge_input sets
// it after this call, so all the fields of one input get through; a field given twice keeps its
// last value.
void merge_headers(zj_state& s) {
    zj_header& h = s.header;
    while (item* v = s.in_header.first) {
        list_remove(s.in_header, v);
        if (!s.flags.header_present) {
            switch (v->code) {
            case hdr_chip:
                h.chip = cut80(v->text1);
                h.device = cut80(v->text2);
                break;
            case hdr_title: h.title = cut80(v->text1); break;
            case hdr_pattern: h.pattern = cut80(v->text1); break;
            case hdr_revision: h.revision = cut80(v->text1); break;
            case hdr_author: h.author = cut80(v->text1); break;
            case hdr_company: h.company = cut80(v->text1); break;
            case hdr_date: h.date = cut80(v->text1); break;
            default: break;
            }
        }
        free_item(v);
    }
}

// Must run before in_items is moved, because the references to redirect are looked for there. An
// input pin named like an output pin is freed and its count added, so 3 and 2 references become 5;
// the remaining pins move over whole.
void append_input(zj_state& s) {
    for (item* i = s.in_pins.first; i; i = i->next) pin_settle(i);
    for (item* o = s.out_pins.first; o; o = o->next) {
        for (item* i = s.in_pins.first; i;) {
            item* next = i->next;
            if (equal_blind(o->pin->name_read, i->pin->name_read)) {
                // The partner points back at this pin and must let go before the pin is freed.
                if (i->a && i->a->a == i) i->a->a = nullptr;
                i->a = nullptr;
                for (item* r = s.in_items.first; r; r = r->next)
                    if (r->kind == item_pinref && r->a == i) r->a = o;
                o->pin->refs = static_cast<std::int16_t>(o->pin->refs + i->pin->refs);
                // Binds and conflicts that name the pin go with it.
                for (item_list* l : {&s.binds, &s.conflicts})
                    for (item* c = l->first; c;) {
                        item* cn = c->next;
                        if (c->b == i) {
                            list_remove(*l, c);
                            free_item(c);
                        }
                        c = cn;
                    }
                list_remove(s.in_pins, i);
                free_pin_item(i);
            }
            i = next;
        }
    }
    move_items(s.out_pins, s.in_pins, 0xFFFF);
    for (item* o = s.out_pins.first; o; o = o->next) pin_set_mark(o, 0);
}

// Returns 1 even when the user declines, and the merge steps are then skipped.
int merge_input(zj_state& s, zj_ui& ui) {
    if (s.m1.pins_nodes > 0 && !s.flags.resolution_done) {
        if (!ui.ask_yes_no(msg_text(32))) return 1;
    }
    if (s.flags.input_loaded) {
        // Runs while the two pin lists are still apart; append_input empties in_pins.
        detect_conflicts(s);
        merge_headers(s);
        append_input(s);
        move_items(s.out_items, s.in_items, 0x3FFF);
        ++s.m1.files_combined;
        s.flags.output_changed = true;
        s.flags.changed_since_save = true;
        add_combined(s, s.input_name);
    }
    // Stays false while every field is blank, so a later input can still supply the header.
    s.flags.header_present = s.flags.header_present || header_fields_present(s.header);
    empty_input(s);
    if (s.flags.screen_built) ui.show_status();
    return 1;
}

std::string merged_text(zj_state& s) {
    // Sorts the list in place, so the order in the state changes too, not just the text.
    sort_item(s.out_pins, writer_order);
    const zj_header& h = s.header;
    std::string t;
    t += padded("TITLE", h.title) + "\n";
    t += padded("PATTERN", h.pattern) + "\n";
    t += padded("REVISION", h.revision) + "\n";
    t += padded("AUTHOR", h.author) + "\n";
    t += padded("COMPANY", h.company) + "\n";
    t += padded("DATE", h.date) + "\n";
    std::string chip = h.chip;
    if (chip.size() < 16) chip.append(16 - chip.size(), ' ');
    t += "CHIP     " + chip + h.device + " \n";
    for (const item* p = s.out_pins.first; p; p = p->next) {
        if (p->kind != item_pin) continue;
        std::string l = std::string(kind_text(p, view_effective)) + " ";
        l += number_text(pin_number(p, view_effective)) + " ";
        l += polarity_text(pin_polarity(p, view_effective));
        l += get_name_str(p, view_effective) + " ";
        l += std::string(storage_long(pin_storage(p, view_effective))) + " ";
        if (p->a) l += " PAIR " + get_name_str(p->a, view_read);
        // Lines up the comments: a line of 40 characters gets 2 blanks, one of 45 gets 1.
        const std::size_t pad = l.size() < 42 ? 42 - l.size() : 1;
        l.append(pad, ' ');
        l += "; " + get_comment_str(p, view_effective) + "\n";
        t += l;
    }
    t += "\n\nEQUATIONS\n\n";
    // Collected beforehand, so a reference is known as a target even if the equation item naming
    // it comes later in the list.
    std::set<const item*> targets;
    for (const item* it = s.out_items.first; it; it = it->next)
        if (it->kind == item_equ && it->a) targets.insert(it->a);
    for (const item* it = s.out_items.first; it; it = it->next) {
        switch (it->kind) {
        case item_pinref: {
            const char* suffix = it->suffix ? suffix_text(it->suffix) : "";
            // A nonzero suffix for which suffix_text gives null shows up as ERROR after the name.
            const std::string name = get_name_str(it->a, view_effective) + (suffix ? suffix : "ERROR");
            const bool slash = reference_inverted(it);
            if (it->suffix == 0 || it->suffix == 50)
                t += (slash ? "/" : "") + name;
            else if (slash && !targets.count(it))
                t += "/( " + name + " )"; // the format carries no '/' before such a suffix
            else
                t += name;
            break;
        }
        case item_run: t += run_text(it->code); break;
        case item_equ: {
            const item* r = it->a;
            // True while the pin still has the polarity recorded in the reference. If it was
            // recorded high and is now low, code 12 writes " /( " and code 13 the closing " )", so
            // both items must name the same reference for the brackets to pair.
            const bool same = r && pin_low(r->a, view_effective) == ((r->flags & 0x20) != 0);
            if (it->code == 12)
                t += same ? "" : " /( ";
            else if (it->code == 13)
                t += same ? "\n" : " )\n";
            else
                t += "ERROR";
            break;
        }
        case item_lit: t += it->text1; break;
        default: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "bad tag %d\n", it->kind);
            t += buf;
            break;
        }
        }
    }
    t += "\n\nSIMULATION\n\n";
    return t;
}

int write_merged(zj_state& s, const std::string& path) {
    // Turns success into 0 and failure into 1.
    return write_text_beside(path, merged_text(s)) ? 0 : 1;
}
