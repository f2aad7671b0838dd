/*
 * Turns the fuse map of one device, fuse by fuse, into the records the design writer works from.
 * init_fuse_tables clears the shared state, counts fuses and builds the output records;
 * decode_fuse then classifies each address and passes it to the switch, row or architecture
 * decoder. Results gather in the single decoder_state and in the selection and usage_mask fields
 * of the device record. Rows and architecture runs are built up across calls, which is why the
 * ascending order matters. After the last fuse, map_plb_inputs joins switch selections with block
 * usage.
 */
#include "unburnx/decode.h"

#include <algorithm>

#include "common/msg.h"

namespace {

// The architecture codes in the order of the code minimums; their slots in
// an output entry follow the five control-term slots.
constexpr int arch_codes[arch_code_count] = {110, 111, 120, 130, 140, 141, 150, 151, 160, 161, 170};
// Code 130 is entry 3 of arch_codes, so its address is found in slot 5 + 3 = 8.
constexpr int first_arch_slot = 5;

int arch_index(int code) {
    for (int i = 0; i < arch_code_count; ++i)
        if (arch_codes[i] == code) return i;
    return -1;
}

// Addresses and rows sit in signed 16-bit fields; the cast recovers the upper half, so a stored
// -25536 is address 40000 again.
std::uint16_t u16(long v) { return static_cast<std::uint16_t>(v); }

const cpld_pterm_block* block_by_id(std::uint8_t id) {
    for (const cpld_pterm_block* b = decoder().device->blocks; b; b = b->next)
        if (b->id == id) return b;
    return nullptr;
}

// The first output record of a pin, among those of the types 1 to 3 when
// asked.
out_rec* record_of_pin(std::uint8_t pin, bool typed_only) {
    for (out_rec& r : decoder().lis_out_eqn) {
        if (r.pin_num != pin) continue;
        if (typed_only && (r.out_type < 1 || r.out_type > 3)) continue;
        return &r;
    }
    return nullptr;
}

// True on the block's last fuse: 10 rows of 40 from address 400 give 800, which matches address
// 799.
bool ends_block(const cpld_pterm_block& b, std::uint16_t address) {
    const long last = static_cast<long>(b.rows) * decoder().device->row_length + u16(b.first_fuse);
    return last == static_cast<long>(address) + 1;
}

// A row fuse: the row's input mask and '0' count; a row that uses some
// but not all of its inputs adds its mask to the block's usage.
void decode_row_fuse(const cpld_pterm_block& b, std::uint16_t address, char state) {
    decoder_state& s = decoder();
    const int length = s.device->row_length;
    const int column = (address - u16(b.first_fuse)) % length;
    // The previous row's mask and count are dropped here, so column 0 has to arrive before the
    // rest of its row.
    if (column == 0) {
        std::fill(std::begin(s.row_mask), std::end(s.row_mask), 0);
        s.row_zeros = 0;
    }
    if (state == '0') {
        ++s.row_zeros;
        // Two neighbouring columns carry both forms of one input and share a bit: columns 36 and
        // 37 both set bit 2 of byte 2.
        s.row_mask[column / 16] |= static_cast<std::uint8_t>(1u << ((column / 2) % 8));
    }
    if (column != length - 1) return;
    // A row of all '0' or all '1' is a constant and says nothing about which inputs are in use.
    if (s.row_zeros > 0 && s.row_zeros < length)
        for (int i = 0; i < 5; ++i) s.usage[i] |= s.row_mask[i];
    if (ends_block(b, address)) {
        // The usage gathered so far belongs to this block alone, so it is stored and cleared
        // before the next block's first row.
        cpld_pterm_block& own = const_cast<cpld_pterm_block&>(b);
        for (int i = 0; i < 5; ++i) {
            own.usage_mask[i] = static_cast<std::uint8_t>(s.usage[i] & 0xFF);
            s.usage[i] = 0;
        }
    }
}

} // namespace

decoder_state& decoder() {
    static decoder_state s;
    return s;
}

void decoder_reset() { decoder() = decoder_state{}; }

// Flattens the output entries of all blocks into one list, sorts it downwards and builds the
// records front first, so the result ascends. Entries with equal start rows end up in reverse
// order.
void collect_outputs() {
    decoder_state& s = decoder();
    struct slot {
        std::uint16_t start;
        const cpld_output_entry* entry;
        std::uint8_t kind;
    };
    std::vector<slot> slots;
    for (const cpld_pterm_block* b = s.device->blocks; b; b = b->next)
        for (const cpld_output_entry* e = b->outputs; e; e = e->next)
            slots.push_back({u16(e->start_row), e, 1});
    // Largest start row first, ties in their order.
    std::stable_sort(slots.begin(), slots.end(), [](const slot& a, const slot& b) { return a.start > b.start; });
    for (slot& sl : slots)
        if (sl.start == 255) sl.kind = 0;

    s.lis_out_eqn.clear();
    for (const slot& sl : slots) {
        if (sl.kind == 0) break;
        const cpld_output_entry& e = *sl.entry;
        const cpld_pterm_block* block = nullptr;
        // The unsigned difference checks both ends at once: start row 5 against first row 10 wraps
        // to 65531, which is not below the row count.
        for (const cpld_pterm_block* b = s.device->blocks; b && !block; b = b->next)
            if (u16(sl.start - b->first_row) < u16(b->rows)) block = b;
        fatal_if(!block, 1400);
        out_rec r;
        r.block_id = block->id;
        r.pin_num = e.pin;
        r.node_num = e.node;
        r.out_type = sl.kind;
        r.pin_type = e.pin_type;
        r.max_pterms = e.max_pterms;
        r.out_index = e.pin_index;
        r.trst_pterm1 = u16(e.slots[0]);
        r.trst_pterm2 = u16(e.slots[1]);
        r.preset_pterm1 = u16(e.slots[2]);
        r.reset_pterm1 = u16(e.slots[3]);
        r.clock_pterm1 = u16(e.slots[4]);
        r.start_pterm = u16(e.start_row);
        r.written_pin = 0;
        if (s.device_name == "VEXA110") {
            // 15 presets bits 0 to 3, and 65 bits 0 and 6. Architecture fuses change single bits
            // later, so a bit without a fuse keeps its preset.
            r.sp_fuse1_flag = 15;
            r.sp_fuse2_flag = 0;
        } else if (s.device_name == "VEXA210") {
            r.sp_fuse1_flag = 15;
            r.sp_fuse2_flag = 65;
        }
        // Each record goes in front, so the list ascends by start row.
        s.lis_out_eqn.insert(s.lis_out_eqn.begin(), r);
    }
}

void build_out_list() { collect_outputs(); }

void init_fuse_tables(cpld_device_rec* device, const std::string& device_name) {
    decoder_state& s = decoder();
    s = decoder_state{};
    s.device = device;
    s.device_name = device_name;
    // Switch fuses, plus rows times row length, plus one per architecture slot in use: 600 switch
    // fuses, 80 rows of 40 and 20 slots give 600 + 3200 + 20 = 3820.
    long count = 0;
    for (const cpld_plb_rec* p = device->plbs; p; p = p->next) count += p->fuse_count;
    long rows = 0;
    for (const cpld_pterm_block* b = device->blocks; b; b = b->next) rows += b->rows;
    count += rows * device->row_length;
    for (const cpld_pterm_block* b = device->blocks; b; b = b->next)
        for (const cpld_output_entry* e = b->outputs; e; e = e->next)
            for (int k = 0; k < arch_code_count; ++k) {
                const std::int16_t v = e->slots[first_arch_slot + k];
                if (v == -1) continue;
                ++count;
                if (s.code_min[k] == 0 || u16(v) < s.code_min[k]) s.code_min[k] = u16(v);
            }
    s.fuse_count = u16(count);
    s.signal_class.fill('-');
    build_out_list();
}

int fuse_class(std::uint16_t address, const cpld_pterm_block** block) {
    const decoder_state& s = decoder();
    if (!s.device) return fuse_none;
    for (const cpld_plb_rec* p = s.device->plbs; p; p = p->next)
        if (u16(p->first_fuse) <= address && address <= u16(p->last_fuse)) return fuse_switch;
    const bool is_215 = s.device_name == "VEXA215";
    for (const cpld_pterm_block* b = s.device->blocks; b; b = b->next) {
        if (address < u16(b->first_fuse)) continue;
        const long r = b->first_row + (address - u16(b->first_fuse)) / s.device->row_length;
        if (r < b->first_row || r > b->first_row + b->rows - 1) continue;
        if (block) *block = b;
        // On the VEXA215 the first four rows of each eight are special: offsets 8 to 11 are
        // special, 12 to 15 normal.
        const bool normal = r >= b->first_normal_row && r <= b->first_normal_row + b->normal_rows - 1 &&
                            (!is_215 || (r - b->first_normal_row) % 8 >= 4);
        return normal ? fuse_normal : fuse_special;
    }
    return fuse_arch;
}

// Every class but architecture clears arch_run_start, so the next architecture fuse opens a new
// run. The start is set before decode_arch_fuse is called, since positions are measured from it.
void decode_fuse(std::uint16_t address, char state) {
    decoder_state& s = decoder();
    const cpld_pterm_block* block = nullptr;
    switch (fuse_class(address, &block)) {
    case fuse_switch:
        s.arch_run_start = 0;
        decode_switch_fuse(address, state);
        break;
    case fuse_special:
        s.arch_run_start = 0;
        // A special row is stored for the control equations and also counts towards input usage,
        // so an input used by a clock or enable term alone is still seen as used.
        decode_special_pterm(address, state);
        decode_row_fuse(*block, address, state);
        break;
    case fuse_normal:
        s.arch_run_start = 0;
        decode_row_fuse(*block, address, state);
        break;
    case fuse_arch:
        if (s.arch_run_start == 0) s.arch_run_start = address;
        decode_arch_fuse(address, state);
        break;
    default: break;
    }
}

void fill_default_range(std::uint16_t first, std::uint16_t last, char state) {
    if (first > last) return;
    // The counter is wider than an address: with last at 65535 a 16-bit counter would wrap to 0
    // and the loop would not end.
    for (long a = first; a <= last; ++a) decode_fuse(u16(a), state);
}

// An input's selection fuses lie in group_value / 2 pairs, each pair one row length after the
// last. Pair i gives selection bits 2i and 2i + 1. The first input's group value sets the pair
// count for the whole switch block.
void decode_switch_fuse(std::uint16_t address, char state) {
    const decoder_state& s = decoder();
    for (cpld_plb_rec* p = s.device->plbs; p; p = p->next) {
        if (!(u16(p->first_fuse) <= address && address <= u16(p->last_fuse))) continue;
        if (!p->inputs) return;
        const int g = p->inputs->group_value / 2;
        for (int i = 0; i < g; ++i) {
            for (cpld_plb_input* in = p->inputs; in; in = in->next) {
                const long base = static_cast<long>(s.device->row_length) * i + u16(in->base_fuse);
                const long width = g == 1 ? in->group_value : 2;
                if (base <= address && address < base + width) {
                    // With group value 6, the second fuse of the third pair is bit 2 * 2 + 1 = 5,
                    // and a '1' adds 32. Because the bit is added, decoding an address twice would
                    // spoil the selection.
                    const long bit = 2L * i + (address - base);
                    if (state == '1' && bit < 8) in->selection = static_cast<std::uint8_t>(in->selection + (1u << bit));
                    return;
                }
            }
        }
        return;
    }
}

void decode_special_pterm(std::uint16_t address, char state) {
    decoder_state& s = decoder();
    const int length = s.device->row_length;
    for (const cpld_pterm_block* b = s.device->blocks; b; b = b->next) {
        if (address < u16(b->first_fuse)) continue;
        const long row = (address - u16(b->first_fuse)) / length;
        if (row >= u16(b->rows)) continue;
        const std::int16_t number = static_cast<std::int16_t>(row + b->first_row);
        const int column = (address - u16(b->first_fuse)) % length;
        spterm_row* rec = nullptr;
        // Column 0 opens the row's record and later columns look it up by number; a row whose
        // first fuse is not decoded is not recorded.
        if (column == 0) {
            s.lis_spterm_eqn.emplace_back();
            rec = &s.lis_spterm_eqn.back();
            rec->pterm_num = number;
        } else {
            for (spterm_row& r : s.lis_spterm_eqn)
                if (r.pterm_num == number) {
                    rec = &r;
                    break;
                }
        }
        if (rec) rec->fuses[column] = state == '1' ? 1 : 0;
        return;
    }
}

// 255 means that no output owns the address. Empty slots are ruled out first, as -1 would
// otherwise match address 65535.
std::uint8_t find_special_fuse_pin(int code, std::uint16_t address) {
    const int slot = cpld_code_slot(code);
    if (slot < 0) return 255;
    for (const cpld_pterm_block* b = decoder().device->blocks; b; b = b->next)
        for (const cpld_output_entry* e = b->outputs; e; e = e->next)
            if (e->slots[slot] != -1 && u16(e->slots[slot]) == address) return e->pin;
    return 255;
}

// Finds the code and pin an architecture fuse belongs to and updates that output's flags. A code
// is a candidate when the address, less the code's minimum and a device-specific shift d, is a
// multiple of arch_modulus; find_special_fuse_pin then confirms it. The modulus is a divisor, so
// it must not be 0.
void decode_arch_fuse(std::uint16_t address, char state) {
    decoder_state& s = decoder();
    const int a = s.device->arch_modulus;
    const int b = (address - s.arch_run_start) % a;
    std::uint16_t d = 0;
    const std::string& n = s.device_name;
    if (n == "VEXA220" || n == "VEXA230") {
        d = b >= 9 ? 9 : 0;
        if (b == 11) d = 0;
        if (b == 15) d = 7;
        if (address >= u16(s.device->block_divisor)) d = u16(d + s.arch_run_start - s.code_min[arch_index(110)]);
    } else if (n == "VEXA120") {
        d = address >= 9060 ? 9060 : address >= 6040 ? 6040 : address >= 3020 ? 3020 : 0;
    } else if (n == "VEXA215") {
        d = address >= 8952 ? 8952 : address >= 5968 ? 5968 : address >= 2984 ? 2984 : 0;
        if (b == 7) d = u16(d + 7);
        if (b == 8 || b == 9) d = u16(d + 6);
    }
    // The order matters where several codes pass the modulus test: the first one with a pin at
    // this address takes the fuse.
    static constexpr int order[arch_code_count] = {110, 111, 140, 141, 130, 120, 160, 161, 150, 151, 170};
    for (int code : order) {
        const std::uint16_t min = s.code_min[arch_index(code)];
        if (u16(address - min - d) % a != 0) continue;
        const std::uint8_t pin = find_special_fuse_pin(code, address);
        if (pin == 255) continue;
        const bool typed = code == 110 || code == 111 || code == 140 || code == 141 || code == 130 || code == 120;
        out_rec* r = record_of_pin(pin, typed);
        if (!r) return;
        const bool on = state == '1';
        auto set = [on](std::uint8_t& flags, int bit) {
            if (on) flags = static_cast<std::uint8_t>(flags | (1u << bit));
            else flags = static_cast<std::uint8_t>(flags & ~(1u << bit));
        };
        // Codes 110 and 111 give the type together, in whichever order they arrive: 111 at '0' is
        // registered, both at '1' combinatorial, 110 at '0' with 111 at '1' latched.
        switch (code) {
        case 110:
            set(r->sp_fuse1_flag, 0);
            if (on) r->out_type = (r->sp_fuse2_flag & 1) ? 1 : 2;
            else r->out_type = (r->sp_fuse2_flag & 1) ? 3 : 2;
            break;
        case 111:
            set(r->sp_fuse2_flag, 0);
            r->out_type = on ? ((r->sp_fuse1_flag & 1) ? 1 : 3) : 2;
            break;
        case 140: set(r->sp_fuse1_flag, 3); break;
        case 141: set(r->sp_fuse2_flag, 3); break;
        case 130: set(r->sp_fuse1_flag, 2); break;
        case 120:
            set(r->sp_fuse1_flag, 1);
            r->out_type = on ? 1 : 2;
            break;
        case 160: set(r->sp_fuse1_flag, 5); break;
        case 161: set(r->sp_fuse2_flag, 5); break;
        case 150: set(r->sp_fuse1_flag, 4); break;
        case 151: set(r->sp_fuse2_flag, 4); break;
        case 170: set(r->sp_fuse1_flag, 6); break;
        default: break;
        }
        return;
    }
}

void default_s4_flags() {
    decoder_state& s = decoder();
    if (s.device_name != "VEXA110" && s.device_name != "VEXA215") return;
    // With bit 4 clear in both flags the design writer's st() gives 4; setting it in the first
    // flag makes that 1, so the output keeps its own terms.
    for (out_rec& r : s.lis_out_eqn)
        if (!(r.sp_fuse1_flag & 0x10) && !(r.sp_fuse2_flag & 0x10)) r.sp_fuse1_flag |= 0x10;
}

void map_plb_inputs() {
    decoder_state& s = decoder();
    const cpld_plb_rec* first = s.device->plbs;
    for (cpld_plb_rec* p = s.device->plbs; p; p = p->next) {
        const cpld_pterm_block* block = block_by_id(p->id);
        fatal_if(!block, 1401);
        const cpld_plb_input* shared = first ? first->inputs : nullptr;
        for (const cpld_plb_input* in = p->inputs; in; in = in->next) {
            // A first block with fewer inputs lends its lists only as far
            // as they go.
            const cpld_plb_input* from = s.device->shared_choice && shared ? shared : in;
            for (const cpld_choice* c = from->choices; c; c = c->next) {
                if (c->index != in->selection) continue;
                const int n = c->signal;
                // The two columns take the two forms of the signal: signal 12 on column 6 stores
                // 12 there and 12 + 215 = 227 in column 7. write_literal undoes this with the same
                // limit.
                p->signals[in->column] = static_cast<std::int16_t>(n);
                p->signals[in->column + 1] = static_cast<std::int16_t>(n + cpld_signal_limit);
                if (block->usage_mask[in->usage_bit / 8] & (1u << (in->usage_bit % 8))) s.signal_class[n] = '+';
                break;
            }
            if (shared) shared = shared->next;
        }
    }
}

// Copies the record's first output-enable row to row_a. A single '1' fuse sets bit 5 and returns
// 1; a row of all '0' leaves the flags alone and returns 0.
int load_spterm_row(out_rec& record) {
    decoder_state& s = decoder();
    const spterm_row* row = nullptr;
    for (const spterm_row& r : s.lis_spterm_eqn)
        if (u16(r.pterm_num) == record.trst_pterm1) {
            row = &r;
            break;
        }
    fatal_if(!row, 1403);
    s.row_a = row->fuses;
    for (int i = 0; i < s.device->row_length; ++i)
        if (row->fuses[i]) {
            record.sp_fuse1_flag |= 0x20;
            return 1;
        }
    return 0;
}
