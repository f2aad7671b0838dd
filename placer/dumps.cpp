/*
 * Formats the run state R as text, with rpt for the report and con for the console. The signal,
 * group and name listings are built line by line from the records. Pictures go through a character
 * canvas instead: Clr_canvas empties it, the Drw_ functions mark cells by way of put, and
 * Prt_canvas or Con_canvas prints the part that was used.
 */
#include "placer/dumps.h"

#include "placer/reports.h"
#include "placer/symtab.h"

namespace placer {

namespace {

std::string bit_row(const input_set& s) {
    std::string row;
    // Symbols count from 1, and a blank follows each fifth digit: with last_sym at 7 and only
    // symbol 2 in the set the row is "01000 00".
    for (int i = 1; i <= R.last_sym; ++i) {
        row += s.has(i) ? '1' : '0';
        if (i % 5 == 0) row += ' ';
    }
    return row;
}

std::string letter_of(const sym* s) {
    if (!s || s->block < 1 || s->block > 8) return " ";
    return std::string(1, block_letter(s->block));
}

void put(int x, int y, char c) {
    // Marks outside the canvas are dropped, so the drawing code need not clip. Column 0 stays
    // unused, and 119 is the last of the 120 characters Clr_canvas gives a row.
    if (x < 1 || x > 119 || y < 1 || y > 70) return;
    R.canvas[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c;
    R.canvas_cols = std::max(R.canvas_cols, x);
    R.canvas_rows = std::max(R.canvas_rows, y);
}

std::string canvas_text() {
    std::string out;
    for (int y = 1; y <= R.canvas_rows && y <= 70; ++y)
        out += R.canvas[static_cast<std::size_t>(y)].substr(1, static_cast<std::size_t>(std::min(R.canvas_cols, 119))) + "\n";
    return out;
}

}  // namespace

void Prt_bits(const sym_set& set) {
    std::string row;
    for (int i = 1; i <= R.last_sym; ++i) {
        row += set.has(i) ? '1' : '0';
        if (i % 5 == 0) row += ' ';
    }
    rpt(row + "\n");
}

void Prt_names(sym* list) {
    int k = 0, guard = 0;
    // The guard ends the walk after 32768 names, so a list that loops back on itself cannot hang
    // the run.
    for (sym* s = list; s && guard++ < 32768; s = s->attached) {
        rpt(rj(sym_name(*s), 15) + " ");
        con(rj(sym_name(*s), 15));
        if (++k % 4 == 0) {
            rpt("\n");
            con("\n");
        }
    }
    if (k % 4 != 0) rpt("\n");
    rpt("\n");
    con("\n");
}

void Prt_grp_tbl() {
    rpt("\n");
    for (int g = 0; g < R.group_count && g < 84; ++g) {
        const group_rec& r = R.groups[static_cast<std::size_t>(g)];
        std::string row = rj(g, 4) + rj(r.num[0], 6) + rj(r.num[1], 3) + rj(r.num[2], 6) + rj(r.num[3], 3) + rj(r.num[4], 3) + "    ";
        for (int m = std::min<int>(r.count, 84) - 1; m >= 0; --m) row += rj(r.member[static_cast<std::size_t>(m)], 3);
        rpt(row + "\n");
    }
}

void Prt_grp_mtx() {
    rpt("\n");
    std::string head = rj("*", 4) + std::string(10, ' ');
    // A negative column count becomes 0 and leaves a table without columns.
    int cols = std::min<int>(std::max<int>(R.column_count, 0), 84);
    for (int c = 0; c < cols; ++c) head += rj(c, 3);
    rpt(head + "\n");
    for (int g = 0; g < R.group_count && g < 84; ++g) {
        std::string row = rj(g, 4) + std::string(10, ' ');
        for (int c = 0; c < cols; ++c) row += rj(R.member_mtx[static_cast<std::size_t>(g)][static_cast<std::size_t>(c)], 3);
        rpt(row + "\n");
    }
    rpt("\n");
}

void Prt_covr() {
    rpt("\n");
    std::string head = rj("*", 4) + std::string(10, ' ');
    int cols = std::min<int>(std::max<int>(R.column_count, 0), 84);
    for (int c = 0; c < cols; ++c) head += rj(c, 3);
    rpt(head + rj("covr", 8) + rj("who", 4) + "    Links\n\n\n");
    for (int g = 0; g < R.group_count && g < 84; ++g) {
        const group_rec& r = R.groups[static_cast<std::size_t>(g)];
        std::string row = "#" + rj(g, 4) + std::string(10, ' ');
        for (int c = 0; c < cols; ++c) row += rj(R.cover_mtx[static_cast<std::size_t>(g)][static_cast<std::size_t>(c)], 3);
        row += rj("*", 3) + rj(r.num[0], 8) + rj(r.num[1], 4) + "    ";
        for (int m = std::min<int>(r.count, 84) - 1; m >= 0; --m) row += rj(r.member[static_cast<std::size_t>(m)], 3);
        rpt(row + "\n");
    }
    rpt("\n");
}

void Disp_sdb() {
    con("Disp_sdb ");
    rpt("\ntalization Partitioning Demo - Signal DB\n\n\n");
    std::string head = rj("Logic Eq", 10) + rj("L#", 4) + rj("PT", 3) + rj("IO", 3) + rj("B", 2) + rj("M#", 3) + " ";
    input_set all;
    rpt(head + bit_row(all) + "\n");
    for (int i = 1; i <= R.sig_count; ++i) {
        const sig_rec& r = R.sig_array[static_cast<std::size_t>(i)];
        const sym* s = r.symbol;
        if (!s) continue;
        int guard = 0;
        // A signal may have a chain of records; each gets a line under the same name, number,
        // block letter and cell. The cell is printed one lower than stored, so cell 1 shows as 0.
        for (const sig_rec* p = &r; p && guard++ < 32768; p = p->next)
            rpt(rj(sym_name(*s), 15) + rj(i, 4) + rj(p->pt, 3) + rj(p->io, 3) + rj(letter_of(s), 2) + rj(s->cell - 1, 3) + " " + bit_row(p->inputs) + "\n");
    }
    if (trace_on(6)) {
        std::string h = "Sig->" + rj("# ", 4) + rj("Scnt", 4) + rj("T/S", 4);
        con(h + "\n");
        rpt("->" + rj("# ", 4) + rj("Scnt", 4) + rj("T/S", 4) + "\n");
        for (int i = 1; i <= R.sig_count; ++i) {
            const sig_rec& r = R.sig_array[static_cast<std::size_t>(i)];
            if (!r.symbol || r.links_used == 0) continue;
            rpt(">" + rj(sym_name(*r.symbol), 9) + rj(i, 3) + rj(r.links_used, 3) + rj(r.sig_aux_1, 3) + " " + bit_row(r.inputs) + "\n");
            for (int k = 0; k < 6 && k < r.links_used; ++k) {
                int n = r.links[static_cast<std::size_t>(k)].sig;
                // A number outside 1 to sig_count has no record to show. A linked signal without a
                // symbol is still printed, with a blank name.
                if (n < 1 || n > R.sig_count) continue;
                const sig_rec& o = R.sig_array[static_cast<std::size_t>(n)];
                std::string nm = o.symbol ? std::string(sym_name(*o.symbol)) : std::string();
                rpt(rj(nm, 15) + rj(n, 3) + "   " + rj(r.links[static_cast<std::size_t>(k)].link, 3) + " " + bit_row(o.inputs) + "\n");
            }
        }
    }
    Progress(false);
}

void Clr_canvas() {
    R.canvas_rows = R.canvas_cols = 0;
    for (auto& row : R.canvas) row.assign(120, ' ');
}

void Drw_line(const canvas_item& b) {
    for (int x = b.x1; x <= b.x2; ++x) {
        put(x, b.y1, '-');
        put(x, b.y2, '-');
    }
    for (int y = b.y1; y <= b.y2; ++y) {
        put(b.x1, y, '|');
        put(b.x2, y, '|');
    }
    // Corners come last, because both loops above also mark them. A box from (1,1) to (4,3) has
    // .--. as its top row and '--' as its bottom row.
    put(b.x1, b.y1, '.');
    put(b.x2, b.y1, '.');
    put(b.x1, b.y2, '\'');
    put(b.x2, b.y2, '\'');
}

void Drw_num(const canvas_item& s) {
    int off = 0;
    // A step other than 0 sets the numbers along a row, each with its two digits stacked; step 0
    // sets them down a column, digits side by side. From 8 to 10 with step 3 at x 5, they stand in
    // columns 5, 8 and 11.
    int move = s.step != 0 ? s.step : 1;
    if (s.last - s.first > 10000) return;
    for (int v = s.first; v <= s.last; ++v) {
        std::string t = rj(v, 2);
        // Two cells hold a number, so 123 shows as 23.
        if (t.size() > 2) t = t.substr(t.size() - 2);
        if (s.step != 0) {
            put(s.x + off, s.y, t[0]);
            put(s.x + off, s.y + 1, t[1]);
        } else {
            put(s.x, s.y + off, t[0]);
            put(s.x + 1, s.y + off, t[1]);
        }
        off += s.reverse ? -move : move;
    }
}

void Drw_text(const canvas_item& t) {
    int n = static_cast<int>(t.text.size());
    for (int i = 0; i < n; ++i) {
        // In reverse the last character stands at the anchor and the others run back from it, so
        // the text still reads forward: AB at x 10 puts B in column 10 and A in column 9.
        char c = t.text[static_cast<std::size_t>(t.reverse ? n - 1 - i : i)];
        if (c == '`') c = ' ';
        int d = t.reverse ? -i : i;
        if (t.horizontal) put(t.x + d, t.y, c);
        else put(t.x, t.y + d, c);
    }
}

void Drw_list(const canvas_item* items) {
    int guard = 0;
    // Items are drawn in list order, so a later one covers an earlier one where they meet; other
    // kinds are passed over.
    for (const canvas_item* p = items; p && guard++ < 100000; p = p->next.get()) {
        if (p->kind == 1) Drw_line(*p);
        else if (p->kind == 2) Drw_num(*p);
        else if (p->kind == 3) Drw_text(*p);
    }
}

void Prt_canvas() {
    if (R.verbosity > 3) rpt(rj(R.canvas_rows, 5) + "\n");
    rpt(canvas_text());
}

void Con_canvas() { con(canvas_text()); }

}  // namespace placer
