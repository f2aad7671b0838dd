/*
 * Reads the rows of a PLA into the F, D and R covers of a record and keeps the record's type
 * flags, labels and output phases. pla_read_cube takes one row at a time: it gathers the whole row
 * first and adds cubes only when every character was good, so a truncated or dropped row leaves
 * the cubes already held as they were. The type flags decide which of the three covers an output
 * character may reach.
 */
#include "condense/kit/pla.h"

// The flags are bits that add up: fd is 1 + 2 = 3, and the c in fdc adds 256 to make 259.
const std::array<pla_type_entry, 20> pla_types = {{
    {"f", 1},     {"r", 4},      {"d", 2},        {"fd", 3},   {"fr", 5},    {"dr", 6},    {"fdr", 7},
    {"fc", 257},  {"rc", 260},   {"dc", 258},     {"fdc", 259}, {"frc", 261}, {"drc", 262}, {"fdrc", 263},
    {"pleasure", 8}, {"eqn", 16}, {"eqntott", 16}, {"kiss", 128}, {"cons", 256}, {"scons", 512},
}};

int pla_type_of(std::string_view word) {
    // The match is exact, case included; an unknown word gives -1, which is no entry's value.
    for (const pla_type_entry& e : pla_types)
        if (word == e.word) return e.flags;
    return -1;
}

pla_ptr pla_new(int type_flags) {
    pla_ptr pla(new pla_record);
    pla->pla_type = type_flags;
    return pla;
}

void pla_set_labels(pla_record& pla, const cube_desc& d) { kit_get_hooks().labels(pla, d.size); }

void pla_phase_init(pla_record& pla, const cube_desc& d) {
    // A phase already there is kept, so repeated calls do not undo earlier settings.
    if (pla.phase) return;
    pla.phase = set_new(d);
    cube_fill(d, pla.phase.get());
}

bool pla_phase(const pla_record& pla, const cube_desc& d, int output) {
    // Without a phase set every output counts as positive, the same answer a fresh one from
    // pla_phase_init gives.
    return !pla.phase || cube_output(d, pla.phase.get(), output);
}

void pla_set_phase(pla_record& pla, const cube_desc& d, int output, bool positive) {
    pla_phase_init(pla, d);
    cube_set_output(d, pla.phase.get(), output, positive);
}

namespace {

constexpr int ctrl_z = 0x1a;

// The next character of the row, past the separators; a newline counts a
// line and marks the row split.
int row_char(std::FILE* in, int& line, row_outcome& out) {
    for (;;) {
        const int ch = kit_get_hooks().read_char(in);
        switch (ch) {
        case ' ':
        case '\t':
        case '\r':
        case '|':
            continue;
        case '\n':
            // A newline before the first character counts as a split too, and the one that ends a
            // complete row is left unread for the caller.
            ++line;
            out.split = true;
            continue;
        default:
            return ch;
        }
    }
}

void drop_row(std::FILE* in, int ch, int& line, row_outcome& out) {
    out.status = row_status::dropped;
    out.bad_char = ch;
    out.bad_line = line;
    const kit_hooks& h = kit_get_hooks();
    for (int c = h.read_char(in); c != EOF; c = h.read_char(in)) {
        if (c == ctrl_z) {
            // Put back so that the caller meets the end mark itself.
            h.unread_char(c, in);
            break;
        }
        out.rest += static_cast<char>(c);
        if (c == '\n') {
            ++line;
            break;
        }
    }
}

cover& cover_for(cover_ptr& c, const cube_desc& d) {
    if (!c) c = cover_new(d, 10);
    if (c->set_size != d.size) kit_fatal_set_size("pla_read_cube", d.size, c->set_size);
    return *c;
}

} // namespace

row_outcome pla_read_cube(std::FILE* in, const cube_desc& d, pla_record& pla, int& line) {
    row_outcome out;
    // All three covers are made or checked before a character is read. The references stay good
    // while cubes are added, since growth replaces a cover's block and not its record.
    cover& f = cover_for(pla.F, d);
    cover& dc = cover_for(pla.D, d);
    cover& r = cover_for(pla.R, d);
    set_ptr cube = set_new(d);
    set_word* c = cube.get();
    const auto end_of_row = [&](int ch) {
        if (ch == ctrl_z) kit_get_hooks().unread_char(ch, in);
        out.status = row_status::truncated;
        return out;
    };
    for (int k = 0; k < d.inputs; ++k) {
        const int ch = row_char(in, line, out);
        switch (ch) {
        case '0': cube_set_var(c, k, 1); break;
        case '1': cube_set_var(c, k, 2); break;
        case '-':
        case '2': cube_set_var(c, k, 3); break;
        // A void input does not reject the row; its cube is added with the empty field.
        case '?': cube_set_var(c, k, 0); break;
        case EOF:
        case ctrl_z: return end_of_row(ch);
        default: drop_row(in, ch, line, out); return out;
        }
    }
    // Output parts of the F, D and R cubes.
    std::vector<char> in_f(static_cast<std::size_t>(d.outputs)), in_d(in_f), in_r(in_f);
    bool any_f = false, any_d = false, any_r = false;
    for (int j = 0; j < d.outputs; ++j) {
        const int ch = row_char(in, line, out);
        switch (ch) {
        case '1':
        case '4':
            // A character whose cover is not in the type is accepted and ignored. With type fd,
            // outputs "1-0" put part 0 in F and part 1 in D, and the 0 goes nowhere.
            if (pla.pla_type & pla_type_f) in_f[j] = any_f = true;
            break;
        case '0':
        case '3':
            if (pla.pla_type & pla_type_r) in_r[j] = any_r = true;
            break;
        case '-':
        case '2':
            if (pla.pla_type & pla_type_d) in_d[j] = any_d = true;
            break;
        case '~': break;
        case EOF:
        case ctrl_z: return end_of_row(ch);
        default: drop_row(in, ch, line, out); return out;
        }
    }
    const auto add = [&](cover& to, const std::vector<char>& parts) {
        // The gathered cube has only its inputs set, so each cover gets the same inputs with its
        // own output parts.
        set_word* added = cover_add(to, c);
        for (int j = 0; j < d.outputs; ++j)
            if (parts[j]) cube_set_output(d, added, j, true);
    };
    if (any_f) add(f, in_f);
    if (any_d) add(dc, in_d);
    if (any_r) add(r, in_r);
    return out;
}
