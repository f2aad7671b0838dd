#include "zlmjoin/swap.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/text.h"
#include "platform/files.h"
#include "zlmjoin/textfile.h"

namespace {

std::string pad15(const std::string& s) {
    std::string r = s;
    if (r.size() < 15) r.append(15 - r.size(), ' ');
    return r;
}

std::string padded(const char* keyword, const std::string& value) {
    std::string r = keyword;
    if (r.size() < 9) r.append(9 - r.size(), ' ');
    return r + value;
}

int flag(bool b) { return b ? 1 : 0; }

// A decimal 16-bit number; anything else reads 0.
int number16(std::string_view w) {
    if (w.empty()) return 0;
    std::string s(w);
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno || !end || *end || v < INT16_MIN || v > INT16_MAX) return 0;
    return static_cast<int>(v);
}

// What the reader keeps between lines.
struct reader_state {
    item* last_ref = nullptr;
    item* equ_ref = nullptr;
    item* last_pin = nullptr;
};
reader_state rd;

// Word 2 of a value line; the closing ";" of an empty value is no value.
std::string value_word(const std::vector<std::string_view>& w) {
    if (w.size() < 2 || w[1] == ";") return {};
    return std::string(w[1]);
}

std::string rest_from9(std::string_view line) {
    if (line.size() < 10) return {};
    return std::string(line.substr(9));
}

bool unknown_text(const std::string& s) { return s.empty() || s == "(null)"; }

} // namespace

std::string swap_text(zj_state& s) {
    std::string t;
    auto line = [&t](const std::string& l) { t += l + "\n"; };
    line(";zlmjoin swap file.  Do not edit");
    line(std::string("; ") + zlmjoin_swap_date + " " + zlmjoin_version);
    if (s.opt.retc_known) line("OPTFIRSTSTR " + s.opt.retc + " ;");
    line("OUTPUTFILE " + s.opt.output + " ;");
    line("INPUTFILE " + s.input_name + " ;");
    line("EDITOR " + s.opt.editor + " ;");
    line("FILETEMPLATE " + pad15(s.file_template) + " ;");
    line("EDITTEMPLATE " + pad15(s.edit_template) + " ;");
    if (!s.paths.work_dir.empty()) line("WORK_DIR " + s.paths.work_dir);
    line("NEWNAMETEMPLATE " + pad15(s.name_template) + " ;");
    for (const item* it = s.combined.first; it; it = it->next) line("DUPFILE " + it->text2 + " ; test");
    char buf[256];
    const zj_counters& m = s.m1;
    std::snprintf(buf, sizeof buf, "M1_STATS1 %d %d %d %d %d %d %d %d %d %d %d %d ;", m.files_combined, m.state,
                  m.pins_nodes, m.strings, m.vectors, m.conditions, m.architecture, m.input_pins, m.output_pins,
                  m.output_nodes, m.output_floating, m.output_unref);
    line(buf);
    std::snprintf(buf, sizeof buf, "M1_STATS2 %d %d %d %d %d ;", m.input_nodes, m.input_floating, m.input_unref,
                  m.unused_pins, m.unused_nodes);
    line(buf);
    std::snprintf(buf, sizeof buf, "DEBUG %d %d %d %d ; debug vexadebug bell kludge", s.opt.debug,
                  flag(s.opt.vexadebug), s.opt.bell, flag(s.opt.kludge));
    line(buf);
    std::snprintf(buf, sizeof buf, "XX_STATS %d %d %d %d %d %d %d %d %d %d ;", s.screen_rows, s.screen_cols,
                  flag(s.flags.header_present), flag(s.flags.output_changed), flag(s.opt.null_flag),
                  flag(s.opt.restart), s.sort_order, s.float_pins, s.reuse_inputs,
                  flag(s.flags.changed_since_save));
    line(buf);
    if (s.flags.header_present) {
        const zj_header& h = s.header;
        line(padded("TITLE", h.title));
        line(padded("PATTERN", h.pattern));
        line(padded("REVISION", h.revision));
        line(padded("AUTHOR", h.author));
        line(padded("COMPANY", h.company));
        line(padded("DATE", h.date));
        if (!trim_blanks(h.chip).empty()) line("CHIP " + h.chip + " ;");
        if (!trim_blanks(h.device).empty()) line("DEVICE " + h.device + " ;");
    }
    int position = 0;
    for (item* it = s.out_pins.first; it; it = it->next) {
        if (it->kind != item_pin) continue;
        std::snprintf(buf, sizeof buf, " %d %d %d %d ;", pin_number(it, view_effective),
                      pin_isnode(it, view_effective) ? 4 : 0, pin_low(it, view_effective) ? 32 : 0,
                      pin_storage(it, view_effective));
        line("PIN " + std::to_string(position++) + " " + get_name_str(it, view_effective) + buf);
        const std::string comment = get_comment_str(it, view_effective);
        if (!comment.empty()) line(padded("COMMENT", comment));
    }
    for (item* it = s.out_pins.first; it; it = it->next) {
        if (it->kind != item_pin || !it->a) continue;
        bool first = true; // the link once, from the pin that comes first
        for (item* q = s.out_pins.first; q != it; q = q->next)
            if (q == it->a) first = false;
        if (first) line("PAIR " + get_name_str(it, view_effective) + " " + get_name_str(it->a, view_effective) + " ;");
    }
    for (item* it = s.out_items.first; it; it = it->next) {
        switch (it->kind) {
        case item_pinref:
            std::snprintf(buf, sizeof buf, "ITEM_PINREF %d %d ", it->flags, it->suffix);
            line(buf + get_name_str(it->a, view_effective) + " ;");
            break;
        case item_lit: line("ITEM_LIT " + it->text1 + " ;"); break;
        case item_run: line("ITEM_RUN " + std::to_string(it->code) + " ;"); break;
        case item_equ:
            line("ITEM_EQU " + std::to_string(it->code) + " " +
                 (it->a ? get_name_str(it->a->a, view_effective) : std::string()) + " ;");
            break;
        default: break;
        }
    }
    line(";zlmjoin -- end of swap file.");
    return t;
}

int write_swap(zj_state& s, const std::string& path) {
    return write_text_beside(path, swap_text(s)) ? 0 : 1;
}

void swap_line(zj_state& s, std::string_view line) {
    if (line.empty() || line[0] == ';') return;
    const std::vector<std::string_view> w = split_words(line, 15);
    if (w.empty()) return;
    auto word = [&w](std::size_t i) { return i < w.size() ? w[i] : std::string_view(); };
    auto num = [&](std::size_t i) { return number16(word(i)); };
    const std::string key = lower_text(w[0]);
    zj_header& h = s.header;
    if (key == "work_dir") {
        const std::string v = rest_from9(line);
        s.paths.work_dir = unknown_text(v) ? std::string() : v;
    } else if (key == "title") {
        h.title = rest_from9(line);
    } else if (key == "pattern") {
        h.pattern = rest_from9(line);
    } else if (key == "revision") {
        h.revision = rest_from9(line);
    } else if (key == "author") {
        h.author = rest_from9(line);
    } else if (key == "company") {
        h.company = rest_from9(line);
    } else if (key == "date") {
        h.date = rest_from9(line);
    } else if (key == "comment") {
        if (rd.last_pin) rd.last_pin->pin->comment_read = rest_from9(line);
    } else if (key == "chip") {
        h.chip = value_word(w);
    } else if (key == "device") {
        h.device = value_word(w);
    } else if (key == "optfirststr") {
        const std::string v = value_word(w);
        s.opt.retc_known = !unknown_text(v);
        s.opt.retc = s.opt.retc_known ? v : std::string();
    } else if (key == "outputfile") {
        if (const std::string v = value_word(w); !v.empty()) s.opt.output = v;
    } else if (key == "inputfile") {
        s.input_name = value_word(w);
    } else if (key == "editor") {
        if (const std::string v = value_word(w); !v.empty()) s.opt.editor = v;
    } else if (key == "filetemplate") {
        if (const std::string v = value_word(w); !v.empty()) s.file_template = v.substr(0, 15);
    } else if (key == "edittemplate") {
        if (const std::string v = value_word(w); !v.empty()) s.edit_template = v.substr(0, 15);
    } else if (key == "newnametemplate") {
        if (const std::string v = value_word(w); !v.empty()) s.name_template = v.substr(0, 15);
    } else if (key == "dupfile") {
        if (const std::string v = value_word(w); !v.empty()) add_combined(s, v);
    } else if (key == "m1_stats1") {
        zj_counters& m = s.m1;
        std::int16_t* f[] = {&m.files_combined, &m.state,       &m.pins_nodes,     &m.strings,
                             &m.vectors,        &m.conditions,  &m.architecture,   &m.input_pins,
                             &m.output_pins,    &m.output_nodes, &m.output_floating, &m.output_unref};
        for (std::size_t i = 0; i < 12; ++i) *f[i] = static_cast<std::int16_t>(num(i + 1));
    } else if (key == "m1_stats2") {
        zj_counters& m = s.m1;
        std::int16_t* f[] = {&m.input_nodes, &m.input_floating, &m.input_unref, &m.unused_pins, &m.unused_nodes};
        for (std::size_t i = 0; i < 5; ++i) *f[i] = static_cast<std::int16_t>(num(i + 1));
    } else if (key == "debug") {
        s.opt.debug |= num(1);
        s.opt.vexadebug = s.opt.vexadebug || num(2) != 0;
        s.opt.bell |= num(3);
        s.opt.kludge = s.opt.kludge || num(4) != 0;
    } else if (key == "xx_stats") {
        const int rows = num(1), cols = num(2);
        if (rows >= 2 && rows <= 25) s.screen_rows = rows;
        if (cols >= 40 && cols <= 80) s.screen_cols = cols;
        s.flags.header_present = num(3) != 0;
        s.flags.output_changed = num(4) != 0;
        s.opt.null_flag = s.opt.null_flag || num(5) != 0;
        s.opt.restart = num(6) != 0;
        if (num(7) >= 1 && num(7) <= 4) s.sort_order = num(7);
        if (num(8) >= 1 && num(8) <= 2) s.float_pins = num(8);
        if (num(9) >= 1 && num(9) <= 2) s.reuse_inputs = num(9);
        s.flags.changed_since_save = num(10) != 0;
    } else if (key == "pin") {
        item* p = new_pin_item();
        pin_rec& r = *p->pin;
        r.name_read = std::string(word(2));
        r.number_read = static_cast<std::int16_t>(num(3));
        r.kind_read = num(4) == 4 ? kind_node : kind_pin;
        r.pol_read = num(5) == 32 ? pol_low : pol_high;
        const int st = num(6);
        r.storage_read = static_cast<std::int16_t>(st >= 1 && st <= 4 ? st : st_none);
        list_insert(s.out_pins, p);
        rd.last_pin = p;
    } else if (key == "pair") {
        item* p = new_item(item_pair);
        p->text1 = std::string(word(1));
        p->text2 = std::string(word(2));
        list_insert(s.pairs, p);
        settle_pairs(s.pairs, s.out_pins);
    } else if (key == "item_pinref") {
        item* pin = find_pin(s.out_pins, word(3), view_effective);
        if (!pin) throw swap_damaged{"a pin reference names no output pin: " + std::string(word(3))};
        item* r = new_item(item_pinref);
        r->flags = static_cast<std::int16_t>(num(1));
        r->suffix = static_cast<std::int16_t>(num(2));
        r->a = pin;
        pin->pin->refs = static_cast<std::int16_t>(pin->pin->refs + 1);
        list_insert(s.out_items, r);
        rd.last_ref = r;
    } else if (key == "item_lit") {
        item* l = new_item(item_lit);
        l->text1 = std::string(word(1));
        list_insert(s.out_items, l);
    } else if (key == "item_run") {
        item* r = new_item(item_run);
        r->code = static_cast<std::int16_t>(num(1));
        list_insert(s.out_items, r);
    } else if (key == "item_equ") {
        const int code = num(1);
        if (code == 12) rd.equ_ref = rd.last_ref;
        if (!rd.equ_ref) throw swap_damaged{"an equation mark comes before any pin reference"};
        item* e = new_item(item_equ);
        e->code = static_cast<std::int16_t>(code);
        e->a = rd.equ_ref;
        list_insert(s.out_items, e);
    }
}

void read_swap_text(zj_state& s, std::string_view text) {
    rd = reader_state{};
    for_each_line(text, [&s](std::string_view line) { swap_line(s, line); });
    rd = reader_state{};
    remove_items(s.pairs, 0xFFFF);
}

bool read_swap(zj_state& s, const std::string& path) {
    std::string text;
    if (!read_text_file(path, text)) return false;
    read_swap_text(s, text);
    return true;
}
