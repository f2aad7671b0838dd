/*
 * Turns a text description of devices into one linked record tree for a single named device.
 * load_text takes the stream into memory, then read_cpld_pdf reads statement codes and hands each
 * known one to its parser, and all parsers advance one shared cursor in pdf_module. The device
 * section has to come first, because it sets the pin count that later pin numbers are checked
 * against. Once the end code is reached, assign_out_lis joins the outputs with the control codes
 * and pin records gathered separately. Malformed numbers throw and end the read at once, while
 * inconsistencies are noted in the record's status, which the caller must check.
 */
#include "unburnx/cpld_pdf.h"

#include <cstring>
#include <limits>
#include <string>

#include "common/zalloc.h"

namespace {

// The DOS end-of-text mark: load_text stops here, so bytes after it are never parsed.
constexpr int ctrl_z = 0x1A;

// A read that cannot go on: the file ends before -99, a word stands where
// a number belongs, or a value lies outside what its field holds.
struct pdf_failure {};

// Unwinds to the catch in read_cpld_pdf. New nodes are linked into the device before their fields
// are read, so a throw halfway leaves them reachable for free_device_rec.
[[noreturn]] void fail() { throw pdf_failure{}; }

struct pdf_module {
    std::FILE* file = nullptr; // not owned
    std::string text;          // the whole file, up to a Ctrl-Z
    std::size_t pos = 0;
    // Borrowed while read_cpld_pdf runs and set back to null at its end; the statement parsers may
    // only be called in between.
    cpld_device_rec* device = nullptr;
    bool found = false;     // the device's name section has been read
    bool pterm_read = false; // a PTERM or PLB statement already seen
    bool plb_read = false;
    int output_count = 0;
};

// One instance for the whole program, so two reads cannot be interleaved.
pdf_module& pm() {
    static pdf_module m;
    return m;
}

// Line ends count as white space, so the numbers of a statement may be spread over several lines.
// Only the device section is read by lines.
bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads from the stream's current position without rewinding. With no file the text stays empty,
// and the first number asked for then fails as a read error.
void load_text() {
    pdf_module& m = pm();
    m.text.clear();
    m.pos = 0;
    if (!m.file) return;
    // An int, not a char, so that byte 0xFF stays distinct from EOF.
    int c;
    while ((c = std::getc(m.file)) != EOF && c != ctrl_z) m.text += static_cast<char>(c);
}

// The next white-space separated word; empty at the end of the file.
std::string next_token(const std::string& text, std::size_t& pos) {
    while (pos < text.size() && is_white(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !is_white(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

// The whole word must be an optional sign and decimal digits; an empty word, which is what the end
// of the text gives, fails too.
long parse_number(const std::string& token) {
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
    if (i == token.size()) fail();
    long value = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9') fail();
        value = value * 10 + (token[i] - '0');
        // 32768 itself passes here because "-32768" is valid; the range test after the sign is
        // applied then refuses a positive 32768. The largest value formed before this test is
        // 32768 * 10 + 9, which fits a 32-bit long.
        if (value > 32768) fail(); // beyond 16 bits, before any overflow
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) fail();
    return value;
}

// Takes its own text and cursor, so it serves both a single device line and the whole file.
std::int16_t number_from(const std::string& text, std::size_t& pos) {
    return static_cast<std::int16_t>(parse_number(next_token(text, pos)));
}

// The rest of the current line, its line end taken; false at the end of
// the file.
bool take_line(std::string& line) {
    pdf_module& m = pm();
    // A final line end does not produce an extra empty line: "a\nb\n" gives "a", "b" and then
    // false.
    if (m.pos >= m.text.size()) return false;
    const std::size_t end = m.text.find('\n', m.pos);
    if (end == std::string::npos) {
        line = m.text.substr(m.pos);
        m.pos = m.text.size();
    } else {
        line = m.text.substr(m.pos, end - m.pos);
        m.pos = end + 1;
    }
    // Files with CR LF line ends then compare like those with LF alone.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The next integer of the statement stream (16-bit signed).
long pdf_read_int_value() {
    // The result already fits 16 bits, so the callers' casts to int16_t lose nothing.
    pdf_module& m = pm();
    return number_from(m.text, m.pos);
}

// Both bounds are inclusive. Refusing here is what makes the narrowing casts of read_byte,
// read_pin and read_signal exact.
std::int16_t read_in(long low, long high) {
    const long v = pdf_read_int_value();
    if (v < low || v > high) fail();
    return static_cast<std::int16_t>(v);
}

std::uint8_t read_byte() { return static_cast<std::uint8_t>(read_in(0, 255)); }

// The bound comes from the device line, so pdf_find_device must have run before; zero is accepted
// as a pin.
std::uint8_t read_pin() { return static_cast<std::uint8_t>(read_in(0, pm().device->pin_count)); }

// Bounded by the signal limit and not the pin count, since a node number may lie above the last
// pin.
std::uint8_t read_signal() { return static_cast<std::uint8_t>(read_in(0, cpld_signal_limit - 1)); }

// A count of items that follow; each is read from the file, so only its
// sign needs checking.
int read_count() { return read_in(0, std::numeric_limits<std::int16_t>::max()); }

// Only prints; the callers set the status themselves.
void complain(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Adds at the tail, so lists keep file order, and assign_out_lis depends on that when a code is
// repeated. Holding the address of the link makes an empty list no special case. The new node's
// next must be null.
template <class T> void append(T*& head, T* node) {
    T** at = &head;
    while (*at) at = &(*at)->next;
    *at = node;
}

// Reads next before the node is freed and leaves head null, so the list can be filled again, as
// pdf_pin_stmt does.
template <class T> void free_list(T*& head) {
    while (head) {
        T* next = head->next;
        zfree(head);
        head = next;
    }
}

// A plain free_list would lose the code list each node owns, so that goes first.
void free_codes(cpld_pin_codes*& list) {
    while (list) {
        cpld_pin_codes* next = list->next;
        free_list(list->codes);
        zfree(list);
        list = next;
    }
}

void append_byte(cpld_byte_node*& list, std::uint8_t value) {
    cpld_byte_node* n = new_byte_node();
    n->value = value;
    append(list, n);
}

// The code node of a pin, created when the pin has none; the first node,
// created empty with the list, is taken first.
cpld_pin_codes* codes_of_pin(std::uint8_t pin) {
    cpld_device_rec* d = pm().device;
    if (!d->pin_codes) d->pin_codes = new_pin_codes();
    // The used flag has to be tested with the pin, since an unused first node carries only a
    // filler pin number.
    for (cpld_pin_codes* n = d->pin_codes; n; n = n->next)
        if (n->used && n->pin == pin) return n;
    cpld_pin_codes* n = d->pin_codes;
    // Only the first node can be unused: later ones are marked as soon as they are made.
    if (n->used) {
        n = new_pin_codes();
        append(d->pin_codes, n);
    }
    n->used = true;
    n->pin = pin;
    return n;
}

// Does not look for an earlier record of the same code; duplicates are kept in file order.
void attach_code(std::uint8_t pin, std::uint8_t code, std::int16_t value) {
    cpld_code_rec* r = new_code_rec();
    r->code = code;
    r->value = value;
    append(codes_of_pin(pin)->codes, r);
}

// The statement code n is itself the number of device lines that follow. The line with the wanted
// name gives the device's sizes and the line number of its block header, to which the cursor is
// then moved.
void pdf_find_device(std::string_view name, int n) {
    pdf_module& m = pm();
    cpld_device_rec* d = m.device;
    std::string line;
    // The cursor stands just behind the count, in mid-line. Dropping the rest makes the next line
    // number 1.
    take_line(line); // the rest of the count line
    if (n <= 0) {
        d->status = pdf_status_not_found;
        return;
    }
    int header_line = 0;
    bool found = false;
    // Goes on to line n even after a match, because the header's line number counts all of these
    // lines. The first match wins.
    for (int i = 1; i <= n; ++i) {
        if (!take_line(line)) fail();
        std::size_t pos = 0;
        const std::string word = next_token(line, pos);
        if (found || word != name) continue;
        // An equal size is refused too, as the terminating zero needs a place.
        if (word.size() >= sizeof d->name) fail();
        found = true;
        std::memcpy(d->name, word.data(), word.size());
        d->name[word.size()] = 0;
        header_line = number_from(line, pos);
        const long pins = number_from(line, pos);
        const long ignored_1 = number_from(line, pos);
        const long row_length = number_from(line, pos);
        const long ignored_2 = number_from(line, pos);
        const long modulus = number_from(line, pos);
        const long divisor = number_from(line, pos);
        const long shared = number_from(line, pos);
        // Pins are signal numbers; a row is at most the row buffer long.
        if (pins < 0 || pins >= cpld_signal_limit) fail();
        if (row_length < 1 || row_length > cpld_row_limit) fail();
        // These go into byte fields, where a larger value would wrap in the cast.
        if (ignored_2 < 0 || ignored_2 > 255 || modulus < 1 || modulus > 255 || shared < 0 || shared > 255) fail();
        if (divisor == 0 && (word == "VEXA220" || word == "VEXA230")) fail();
        d->pin_count = static_cast<std::uint8_t>(pins);
        d->ignored_1 = static_cast<std::int16_t>(ignored_1);
        d->row_length = static_cast<std::uint8_t>(row_length);
        d->ignored_2 = static_cast<std::uint8_t>(ignored_2);
        d->arch_modulus = static_cast<std::uint8_t>(modulus);
        d->block_divisor = static_cast<std::int16_t>(divisor);
        d->shared_choice = static_cast<std::uint8_t>(shared);
    }
    // A status and not a throw, so the caller can tell an unknown device from a malformed file.
    if (!found) {
        d->status = pdf_status_not_found;
        return;
    }
    // The block header comes after the device lines and begins with the name.
    if (header_line <= n) {
        d->status = pdf_status_error;
        return;
    }
    for (int i = n + 1; i <= header_line; ++i)
        if (!take_line(line)) fail();
    // Compares the start of the line only; whatever follows the name is ignored.
    if (line.compare(0, name.size(), name) != 0) {
        d->status = pdf_status_error;
        return;
    }
    // The cursor is now at the line after the header, where the main loop reads the next statement
    // code.
    m.found = true;
}

// Reads groups of subcode, count and items until -9. Subcode 2 creates the pin records that
// subcodes 3 and 4 look up, so it must come before them.
void pdf_pin_stmt() {
    cpld_device_rec* d = pm().device;
    free_pin_list(d);
    free_list(d->input_pins);
    free_list(d->vcc_pins);
    free_list(d->gnd_pins);
    free_list(d->clock_pins);
    // Indexed by subcode, of which 7 is the highest that has a list.
    bool list_seen[8] = {};
    for (;;) {
        const int subcode = pdf_read_int_value();
        if (subcode == -9) return;
        const int count = read_count();
        cpld_byte_node** list = nullptr;
        switch (subcode) {
        case 1: list = &d->input_pins; break;
        case 5: list = &d->gnd_pins; break;
        case 6: list = &d->vcc_pins; break;
        case 7: list = &d->clock_pins; break;
        default: break;
        }
        if (list) {
            if (list_seen[subcode]) fail(); // one group per list
            list_seen[subcode] = true;
            for (int i = 0; i < count; ++i) append_byte(*list, read_pin());
            continue;
        }
        switch (subcode) {
        case 2:
            // Keeps the index within 0 to 254, apart from the 255 that new_pin_rec uses for unset.
            if (count > 255) fail();
            for (int i = 0; i < count; ++i) {
                cpld_pin_rec* r = new_pin_rec();
                append(d->pins, r);
                r->index = static_cast<std::uint8_t>(i);
                r->pin = read_pin();
                r->type = 2;
            }
            break;
        case 3:
            for (int i = 0; i < count; ++i) {
                // Nodes are matched by position, not by pin number. With pins 5 8 9 and nodes 40
                // 41 42, pin 8 has index 1 and gets node 41. More nodes than pins fail.
                const std::uint8_t node = read_signal();
                cpld_pin_rec* r = d->pins;
                while (r && r->index != i) r = r->next;
                if (!r) fail();
                r->node = node;
                // The counter is a byte and would wrap to zero.
                if (d->node_count == 255) fail();
                ++d->node_count;
            }
            break;
        case 4:
            for (int i = 0; i < count; ++i) {
                const std::uint8_t pin = read_pin();
                cpld_pin_rec* r = d->pins;
                while (r && r->pin != pin) r = r->next;
                // Not fatal at once: the rest of the statement is still read, and the main loop
                // stops after it because of the status.
                if (!r) {
                    d->status = pdf_status_error;
                    continue;
                }
                r->type = 4;
                if (d->type4_count == 255) fail();
                ++d->type4_count;
            }
            break;
        default:
            for (int i = 0; i < count; ++i) {
                // Items of an unknown group are still consumed, so the cursor stays in step for
                // the next subcode.
                pdf_read_int_value();
                complain("PDF ERROR: PIN STATEMENT\n");
                d->status = pdf_status_error;
            }
            break;
        }
    }
}

// The block count of a PTERM or PLB group against the device's.
void check_block_count(int count, const char* complaint) {
    cpld_device_rec* d = pm().device;
    // Zero means not yet known: whichever of PTERM and PLB comes first sets the count and the
    // other must agree.
    if (d->block_count == 0) {
        d->block_count = static_cast<std::uint8_t>(count);
    } else if (d->block_count != count) {
        d->status = pdf_status_error;
        complain(complaint);
    }
}

// Holds one block count, the blocks and then -9. Within a block, -1 ends its list of codes, so the
// two end marks are not interchangeable.
void pdf_pterm_stmt() {
    pdf_module& m = pm();
    cpld_device_rec* d = m.device;
    if (m.pterm_read) fail(); // one group of blocks per device
    m.pterm_read = true;
    if (!d->pin_codes) d->pin_codes = new_pin_codes();
    bool group_read = false;
    for (;;) {
        const int count = pdf_read_int_value();
        if (count == -9) return;
        // A second count in place of the closing -9 fails here.
        if (group_read || count < 0 || count > 255) fail();
        group_read = true;
        check_block_count(count, "PDF ERROR: PTERM STATEMENT\n");
        for (int b = 0; b < count; ++b) {
            cpld_pterm_block* block = new_pterm_block();
            append(d->blocks, block);
            block->id = read_byte();
            block->rows = static_cast<std::int16_t>(pdf_read_int_value());
            block->first_row = static_cast<std::int16_t>(pdf_read_int_value());
            block->normal_rows = static_cast<std::int16_t>(pdf_read_int_value());
            block->first_normal_row = static_cast<std::int16_t>(pdf_read_int_value());
            block->first_fuse = static_cast<std::int16_t>(pdf_read_int_value());
            for (;;) {
                const int code = pdf_read_int_value();
                if (code == -1) break;
                if (code == 900) {
                    // The block's outputs: pin, maximum product terms, start row.
                    const int n = read_count();
                    for (int i = 0; i < n; ++i) {
                        // Counts over all blocks of the device, not per block, which is why it
                        // lives in the module state.
                        if (++m.output_count > cpld_max_outputs) fail();
                        cpld_output_entry* e = new_output_entry();
                        append(block->outputs, e);
                        e->pin = read_pin();
                        e->max_pterms = read_byte();
                        e->start_row = static_cast<std::int16_t>(pdf_read_int_value());
                        // 255 marks a free slot of the output collection.
                        if (e->start_row == 255) fail();
                    }
                    continue;
                }
                // A control code with its value, attached to the listed pins.
                if (code < 0 || code > 255) fail();
                const std::int16_t value = static_cast<std::int16_t>(pdf_read_int_value());
                // One value serves all the pins listed: "20 3 2 7 8" gives code 20 with value 3 to
                // pins 7 and 8. The code statement uses another order.
                const int n = read_count();
                for (int i = 0; i < n; ++i) attach_code(read_pin(), static_cast<std::uint8_t>(code), value);
            }
        }
    }
}

void pdf_plb_stmt() {
    pdf_module& m = pm();
    cpld_device_rec* d = m.device;
    if (m.plb_read) fail(); // one group of switch blocks per device
    m.plb_read = true;
    bool group_read = false;
    for (;;) {
        const int count = pdf_read_int_value();
        if (count == -9) return;
        if (group_read || count < 0 || count > 255) fail();
        group_read = true;
        check_block_count(count, "PDF ERROR: PLB STATEMENT\n");
        for (int b = 0; b < count; ++b) {
            cpld_plb_rec* plb = new_plb_rec();
            append(d->plbs, plb);
            plb->id = read_byte();
            plb->input_count = read_byte();
            plb->fuse_count = static_cast<std::int16_t>(pdf_read_int_value());
            plb->first_fuse = static_cast<std::int16_t>(pdf_read_int_value());
            plb->last_fuse = static_cast<std::int16_t>(pdf_read_int_value());
            for (int i = 0; i < plb->input_count; ++i) {
                cpld_plb_input* in = new_plb_input();
                append(plb->inputs, in);
                // Usage bits index the 5-byte usage mask; a column and its
                // complement column lie within a row.
                in->usage_bit = static_cast<std::uint8_t>(read_in(0, 39));
                // The bound leaves column + 1 at most cpld_row_limit - 1, the last index of a row.
                in->column = static_cast<std::uint8_t>(read_in(0, cpld_row_limit - 2));
                in->group_value = read_byte();
                // With a zero group value the file gives neither base fuse nor choice count: one
                // signal follows, and base_fuse keeps its -1.
                int choices = 1;
                if (in->group_value != 0) {
                    in->base_fuse = static_cast<std::int16_t>(pdf_read_int_value());
                    choices = read_byte();
                }
                in->choice_count = static_cast<std::uint8_t>(choices);
                for (int c = 0; c < choices; ++c) {
                    cpld_choice* ch = new_pair_node();
                    append(in->choices, ch);
                    // The position of the signal among the input's choices, from 0.
                    ch->index = static_cast<std::uint8_t>(c);
                    ch->signal = read_signal();
                }
            }
        }
    }
}

// Each pin has its own value here: "20 2 3 7 5 8" gives code 20 with value 3 to pin 7 and value 5
// to pin 8.
void pdf_code_stmt() {
    cpld_device_rec* d = pm().device;
    if (!d->pin_codes) d->pin_codes = new_pin_codes();
    for (;;) {
        const int code = pdf_read_int_value();
        if (code == -9) return;
        if (code < 0 || code > 255) fail();
        const int count = read_count();
        for (int i = 0; i < count; ++i) {
            // Read into a variable first, because the order in which call arguments are evaluated
            // is not fixed and the value precedes the pin in the file.
            const std::int16_t value = static_cast<std::int16_t>(pdf_read_int_value());
            attach_code(read_pin(), static_cast<std::uint8_t>(code), value);
        }
    }
}

// Runs after the last statement, since codes and pins may come later in the file than the outputs
// they describe. Errors do not stop the walk, so every mismatch is reported. Codes given to pins
// that are no outputs are not looked at.
void assign_out_lis() {
    cpld_device_rec* d = pm().device;
    for (cpld_pterm_block* b = d->blocks; b; b = b->next) {
        for (cpld_output_entry* e = b->outputs; e; e = e->next) {
            cpld_pin_codes* node = d->pin_codes;
            while (node && !(node->used && node->pin == e->pin)) node = node->next;
            // An output needs at least one control code; having none is an error.
            if (!node) {
                d->status = pdf_status_error;
                complain("PDF ERROR: ASSIGN_OUT_LIS\n");
            } else {
                for (cpld_code_rec* r = node->codes; r; r = r->next) {
                    const int slot = cpld_code_slot(r->code);
                    if (slot < 0) {
                        d->status = pdf_status_error;
                        complain("PDF ERROR: ASSIGN_OUT_LIS1\n");
                    } else {
                        // The last value wins when a pin has the same code twice. Slots without a
                        // code keep the -1 from new_output_entry.
                        e->slots[slot] = r->value;
                    }
                }
            }
            cpld_pin_rec* p = d->pins;
            while (p && p->pin != e->pin) p = p->next;
            if (p) {
                // Stays 255 when no subcode 3 group gave the pin a node.
                e->node = p->node;
                e->pin_type = p->type;
                e->pin_index = p->index;
            } else {
                d->status = pdf_status_error;
                complain("PDF ERROR: ASSIGN_OUT_LIS2\n");
            }
        }
    }
}

// The position is the slot number: code 30 is slot 2 and code 20 is slot 3. The table is not
// sorted, and reordering it would renumber the slots of every output entry.
constexpr int slot_codes[cpld_code_slots] = {10, 11, 30, 20, 40, 110, 111, 120, 130, 140, 141, 150, 151, 160, 161, 170};

} // namespace

// Gives -1 for a code outside the table, which assign_out_lis reports as an error.
int cpld_code_slot(int code) {
    for (int i = 0; i < cpld_code_slots; ++i)
        if (slot_codes[i] == code) return i;
    return -1;
}

// The inverse of cpld_code_slot, with -1 for a slot out of range.
int cpld_slot_code(int slot) { return slot >= 0 && slot < cpld_code_slots ? slot_codes[slot] : -1; }

// Must be called before read_cpld_pdf, and the stream must stay open until that returns; it is not
// closed here.
void cpld_pdf_set_file(std::FILE* file) { pm().file = file; }

// Hands over a record on failure as well, possibly half filled. The caller owns it and releases it
// with free_device_rec.
cpld_device_rec* read_cpld_pdf(std::string_view name) {
    pdf_module& m = pm();
    m.device = new_device_rec();
    m.found = m.pterm_read = m.plb_read = false;
    m.output_count = 0;
    cpld_device_rec* d = m.device;
    load_text();
    try {
        for (;;) {
            const int code = pdf_read_int_value();
            if (code == -99) break;
            // Takes zero and negative codes too, which pdf_find_device answers with the not-found
            // status.
            if (code < 1000) pdf_find_device(name, code);
            else if (code == 1000) pdf_pin_stmt();
            else if (code == 2000) pdf_pterm_stmt();
            else if (code == 3000) pdf_plb_stmt();
            else if (code == 4000) pdf_code_stmt();
            if (d->status != pdf_status_good) break;
        }
        // Statements with no device section before them describe nothing.
        if (d->status == pdf_status_good && !m.found) d->status = pdf_status_not_found;
        // Skipped after any error, as the lists it joins may be incomplete.
        if (d->status == pdf_status_good) assign_out_lis();
    } catch (const pdf_failure&) {
        d->status = pdf_status_error;
    }
    m.text.clear();
    // The module lives as long as the program, and clear alone would normally keep the file's
    // memory.
    m.text.shrink_to_fit();
    // The caller may free the record from here on, so no pointer to it is kept.
    m.device = nullptr;
    return d;
}

cpld_device_rec* new_device_rec() {
    cpld_device_rec* d = znew<cpld_device_rec>();
    d->status = pdf_status_good;
    return d;
}

// 255 marks a byte field as unset; new records elsewhere use it the same way, with -1 for 16-bit
// fields.
cpld_pin_rec* new_pin_rec() {
    cpld_pin_rec* r = znew<cpld_pin_rec>();
    r->index = r->pin = r->node = r->type = 255;
    return r;
}

// Does not mark the node as used, which lets codes_of_pin take it for the first pin that needs
// one.
cpld_pin_codes* new_pin_codes() {
    cpld_pin_codes* n = znew<cpld_pin_codes>();
    n->pin = 255;
    return n;
}

cpld_code_rec* new_code_rec() { return znew<cpld_code_rec>(); }

cpld_byte_node* new_byte_node() {
    cpld_byte_node* n = znew<cpld_byte_node>();
    n->value = 255;
    return n;
}

cpld_pterm_block* new_pterm_block() {
    cpld_pterm_block* b = znew<cpld_pterm_block>();
    b->id = 255;
    b->rows = b->first_row = b->normal_rows = b->first_normal_row = b->first_fuse = -1;
    return b;
}

cpld_output_entry* new_output_entry() {
    cpld_output_entry* e = znew<cpld_output_entry>();
    e->pin = e->node = e->pin_type = e->pin_index = e->max_pterms = 255;
    e->start_row = -1;
    for (std::int16_t& s : e->slots) s = -1;
    return e;
}

cpld_plb_rec* new_plb_rec() {
    cpld_plb_rec* p = znew<cpld_plb_rec>();
    p->fuse_count = p->first_fuse = p->last_fuse = -1;
    p->id = 255;
    return p;
}

cpld_plb_input* new_plb_input() {
    cpld_plb_input* in = znew<cpld_plb_input>();
    in->base_fuse = -1;
    in->usage_bit = in->group_value = in->choice_count = in->column = 255;
    in->selection = 0;
    return in;
}

cpld_choice* new_pair_node() { return znew<cpld_choice>(); }

void free_pin_codes(cpld_device_rec* device) {
    if (device) free_codes(device->pin_codes);
}

void free_pin_list(cpld_device_rec* device) {
    if (device) free_list(device->pins);
}

// Leaves the blocks in place with empty output lists, so free_device_rec can still walk them.
void free_output_entries(cpld_device_rec* device) {
    if (!device) return;
    for (cpld_pterm_block* b = device->blocks; b; b = b->next) free_list(b->outputs);
}

// Works from the inside out: the outputs go before the blocks, and the choices before their
// inputs, since the outer node holds the pointer to them. The caller's pointer ends up null, so a
// second call does nothing.
void free_device_rec(cpld_device_rec*& device) {
    if (!device) return;
    free_pin_codes(device);
    free_pin_list(device);
    free_output_entries(device);
    free_list(device->input_pins);
    free_list(device->vcc_pins);
    free_list(device->gnd_pins);
    free_list(device->clock_pins);
    while (device->plbs) {
        cpld_plb_rec* next = device->plbs->next;
        while (device->plbs->inputs) {
            cpld_plb_input* in = device->plbs->inputs;
            device->plbs->inputs = in->next;
            free_list(in->choices);
            zfree(in);
        }
        zfree(device->plbs);
        device->plbs = next;
    }
    free_list(device->blocks);
    zfree(device);
    device = nullptr;
}
