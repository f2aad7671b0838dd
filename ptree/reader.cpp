// Reader core: binds the file name, indexes the whole file in one pass
// (the design index), finds each section by its head and loads the
// records of one section, or of one equation, into the token table.
//
// The file is read line by line. A record is a level, a token and the
// rest of the line as its text. Reading continues at the line counter;
// a search that finds nothing puts the reading position back where it
// was, and reopening the file returns to it.
#include <cstdio>
#include <cstring>

#include "common/zalloc.h"
#include "ptree/internal.h"

namespace ptre_impl {

namespace {

constexpr std::size_t line_cap = 1024;     // longer lines are outside the format
constexpr std::size_t text_limit = 79;     // what a record's 80-byte text buffer holds
constexpr long part_limit = 1000000;       // records of one part
constexpr int ctrl_z = 0x1A;

// The newline is missing here because read_line has already taken it off.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// One signed decimal integer, the way "%d" reads it, kept when it fits
// 16 bits.
bool parse_int(const std::string& s, std::size_t& i, int& value) {
    while (i < s.size() && is_blank(s[i])) ++i;
    // i moves past what was read, also on failure, so a second call goes on with the next number
    // of the line.
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    const std::size_t first = i;
    long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Further digits are still passed but no longer added, so a long run cannot overflow: v
        // stops at 1000009 at most, which the range test below refuses.
        if (v <= 100000) v = v * 10 + (s[i] - '0');
        ++i;
    }
    // A sign alone, or no digit at all, is no number.
    if (i == first) return false;
    if (negative) v = -v;
    if (v < INT16_MIN || v > INT16_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

// Both integers must be there; the text may be empty. "3 60 ABC" gives level 3, token 60 and text
// "ABC". A text of 80 characters or more makes the whole record bad instead of being cut.
bool parse_record(const std::string& line, tre_record& rec) {
    std::size_t i = 0;
    if (!parse_int(line, i, rec.level) || !parse_int(line, i, rec.token)) return false;
    // ptre_read_text: blanks and tabs skipped, each further tab a blank.
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    rec.text.assign(line, i, std::string::npos);
    for (char& c : rec.text)
        if (c == '\t') c = ' ';
    return rec.text.size() <= text_limit;
}

bool blank_line(const std::string& line) {
    for (char c : line)
        if (!is_blank(c)) return false;
    return true;
}

// Record counting of the prescan: one counter per part of the file.
struct scanner {
    tre_record rec;
    long part_count = 0;
    long reads = 0;
    int fail = 0;

    // Steps to the next record. After false the caller returns fail; as a section without its end
    // record runs into the end of the file, that is how it is noticed.
    bool next() {
        if (++part_count > part_limit) {
            fail = 29;
            return false;
        }
        if (read_record(rec) != read_result::ok) {
            fail = 29; // the end of the file, or a line that is no record
            return false;
        }
        // Counts good records over all parts; prescan_body takes the totals of a block and of the
        // file from it.
        ++reads;
        return true;
    }
    // Starts the record limit afresh, so it bounds one part and not the file.
    void part() { part_count = 0; }
    int token() const { return rec.token; }
    int level() const { return rec.level; }
};

// Counts of one scope (the file, or one block) while it is indexed.
struct scope_index {
    ptre_block_index c{};
    // eq_counts, eq_marks and eq_offsets grow together: the same position in all three describes
    // the same equation.
    std::vector<std::int32_t> eq_counts, eq_marks;
    std::vector<std::uint32_t> eq_offsets;
    // One entry per item, holding the number of its records.
    std::vector<std::int32_t> c81, c81b, c71;
    std::vector<eq_section_info> sections;
};

bool is_pin_start(int token) {
    return token == 1 || token == 18 || token == 73 || token == 74 || token == 75 || token == 77;
}

// Counts records from the current one through the first at end_level.
int count_through(scanner& sc, int end_level, std::int32_t& counter) {
    sc.part();
    for (;;) {
        // The first and the end record are both counted, and the counter is not reset, so several
        // sections of a kind add up. The end record stays current; the caller steps past it.
        ++counter;
        if (sc.level() == end_level) return 0;
        if (!sc.next()) return sc.fail;
    }
}

// Starts on the section head and stops on the record at level -5. The head is counted in
// info.records and the end record is not, which is why ptre_find_group adds one when it loads a
// whole section.
int index_equations(scanner& sc, scope_index& s, int slot) {
    s.c.equation_sections++;
    eq_section_info info;
    info.first = static_cast<int>(s.eq_counts.size());
    const int head_level = sc.level();
    // Marks wait here until their statement comes. Two marks, a statement and three records below
    // it give a count of 6 with 2 marks, and the offset is that of the statement and not of the
    // first mark.
    int pending_marks = 0;
    long current = -1;
    bool head = true;
    while (sc.level() != -5) {
        s.c.section_sizes[slot]++;
        s.c.equation_records++;
        info.records++;
        // The head stands at head_level itself and must not be taken for a statement or a mark.
        if (!head) {
            const int t = sc.token();
            if (sc.level() == head_level && is_statement(t)) {
                // An equation: the state marks just before it, its own
                // record and, below, its subtree.
                s.c.equations++;
                s.eq_counts.push_back(1 + pending_marks);
                s.eq_marks.push_back(pending_marks);
                // Offsets are kept in 32 bits; an unknown one or one beyond that range fails the
                // whole prescan.
                if (sc.rec.at.offset < 0 || sc.rec.at.offset > INT64_C(0xFFFFFFFF)) return 29;
                s.eq_offsets.push_back(static_cast<std::uint32_t>(sc.rec.at.offset));
                current = static_cast<long>(s.eq_counts.size()) - 1;
                pending_marks = 0;
            } else if (sc.level() == head_level && is_mark(t)) {
                ++pending_marks; // belongs to the statement after it
            } else if (current >= 0) {
                // Records that come before the first equation belong to none and count for the
                // section alone.
                s.eq_counts[static_cast<std::size_t>(current)]++;
            }
        }
        head = false;
        if (!sc.next()) return sc.fail;
    }
    info.count = static_cast<int>(s.eq_counts.size()) - info.first;
    s.sections.push_back(info);
    return 0;
}

// A record at the head's level opens an item and deeper ones add to it, so the head opens the
// first item itself. Level -4 ends the section.
int index_81(scanner& sc, scope_index& s, int slot) {
    s.c.sections_81++;
    const int head_level = sc.level();
    bool second = false;
    bool watch = false;
    std::vector<std::int32_t>* current = nullptr;
    while (sc.level() != -4) {
        s.c.section_sizes[slot]++;
        s.c.records_81++;
        const int t = sc.token();
        // Token 82 turns the rest of the section over to the second list. It is tested before the
        // item is opened, so an 82 at head level is already the first item there.
        if (t == 82) second = true;
        // Looks for the first record one level below the head after a trigger token. The test
        // comes before the trigger is set at the end of the round, so a trigger record is not
        // taken as its own signal.
        if (watch && sc.level() == head_level + 1) {
            if (t == 2) gather_signal(1, sc.rec.text);
            else if (t == 3) gather_signal(2, sc.rec.text);
            watch = false;
        }
        if (sc.level() == head_level) {
            current = second ? &s.c81b : &s.c81;
            current->push_back(1);
            (second ? s.c.items_81_second : s.c.items_81)++;
        } else if (current) {
            current->back()++;
        }
        if (is_storage(t)) s.c.assignments_81++;
        if (one_eqn_active() && (t == 10 || t == 700 || (second && t == 24))) watch = true;
        if (!sc.next()) return sc.fail;
    }
    return 0;
}

// Unlike index_81, the head is no item here: the first item is the next record at the head's
// level. Level -6 ends the section.
int index_71(scanner& sc, scope_index& s, int slot) {
    s.c.sections_71++;
    const int head_level = sc.level();
    bool head = true;
    bool have_item = false;
    while (sc.level() != -6) {
        s.c.section_sizes[slot]++;
        s.c.records_71++;
        if (!head && sc.level() == head_level) {
            s.c71.push_back(1);
            s.c.items_71++;
            have_item = true;
        } else if (have_item) {
            s.c71.back()++;
        }
        head = false;
        if (!sc.next()) return sc.fail;
    }
    return 0;
}

// The declarations and the statement part of a scope, from its first
// CHIP statement on; leaves the record that ended the statement part.
int index_scope(scanner& sc, scope_index& s) {
    // CHIP statements and pin list 1.
    while (sc.token() == 60) {
        s.c.chips++;
        s.c.pin_list_parts++;
        sc.part();
        if (!sc.next()) return sc.fail; // chip name
        const int name_level = sc.level();
        if (!sc.next()) return sc.fail; // device
        // Set and not added up: the name and the device are two records for any chip, while
        // pin_records below sums over the chips.
        s.c.chip_records = 2;
        if (!sc.next()) return sc.fail; // first pin record
        // The list normally ends at level -3. Falling below the name's level in another way leaves
        // the loop as well, and the test after it turns that into 29.
        while (sc.level() >= name_level && sc.level() != -3) {
            s.c.pin_records++;
            if (sc.token() == 1 && !sc.rec.text.empty()) s.c.named_pins++;
            if (!sc.next()) return sc.fail;
        }
        if (sc.level() != -3) return 29;
        s.c.pin_records++;
        if (!sc.next()) return sc.fail;
    }
    // The added pin list and the added node list.
    if (sc.level() == -3 || is_pin_start(sc.token())) {
        s.c.pin_list_parts++;
        sc.part();
        int ends = 0;
        for (;;) {
            s.c.pin_records++;
            if (sc.level() == -3 && ++ends == 2) break;
            if (!sc.next()) return sc.fail;
        }
        if (!sc.next()) return sc.fail;
    }
    while (sc.token() == 512) {
        s.c.groups++;
        if (int rc = count_through(sc, -200, s.c.group_records)) return rc;
        if (!sc.next()) return sc.fail;
    }
    while (sc.token() == 703) {
        s.c.sections_703++;
        if (int rc = count_through(sc, -102, s.c.records_703)) return rc;
        if (!sc.next()) return sc.fail;
    }
    if (sc.token() == 801) {
        s.c.sections_801++;
        if (int rc = count_through(sc, -103, s.c.records_801)) return rc;
        if (!sc.next()) return sc.fail;
    }
    if (sc.token() == 802) {
        s.c.sections_802++;
        if (int rc = count_through(sc, -104, s.c.records_802)) return rc;
        if (!sc.next()) return sc.fail;
    }
    // The statement part.
    for (;;) {
        const int t = sc.token();
        if (t != 65 && t != 71 && t != 81 && t != 523 && t != 524) break;
        // section_heads and section_sizes have fixed room, so one section too many must fail
        // before the slot is used.
        if (s.c.statement_sections >= ptre_max_sections) return 29;
        const int slot = s.c.statement_sections++;
        s.c.section_heads[slot] = static_cast<std::int16_t>(t);
        s.c.section_sizes[slot] = 0;
        sc.part();
        int rc = 0;
        if (t == 65) rc = index_equations(sc, s, slot);
        else if (t == 81) rc = index_81(sc, s, slot);
        else if (t == 71) rc = index_71(sc, s, slot);
        else s.c.section_sizes[slot] = 1;
        if (rc) return rc;
        // Steps past the section's end record, or past the single record of a 523 or 524.
        if (!sc.next()) return sc.fail;
    }
    return 0;
}

template <class T> T* counted_copy(const std::vector<T>& v) {
    // An empty list becomes a null pointer, so readers of the index test the pointer before they
    // use it. The copy belongs to the index and free_index_arrays frees it.
    if (v.empty()) return nullptr;
    T* p = znew<T>(v.size());
    std::memcpy(p, v.data(), v.size() * sizeof(T));
    return p;
}

// Counts into the caller's scopes and fills the index after the end record at level -9 was
// reached. A file that breaks off earlier gives 29 and no half-filled index.
int prescan_body(ptre_index& index, std::vector<scope_index>& blocks, scope_index& file) {
    reader_state& r = rd();
    std::string line;
    bool too_long = false;
    if (!read_line(line, too_long) || too_long) return 29;
    if (line.compare(0, 5, "ERROR") == 0) return 29;
    // The header-number line: two integers, the rest ignored.
    if (!read_line(line, too_long) || too_long) return 29;
    {
        std::size_t i = 0;
        int a = 0, b = 0;
        if (!parse_int(line, i, a) || !parse_int(line, i, b)) return 29;
    }
    scanner sc;
    do {
        if (!sc.next()) return sc.fail;
    } while (sc.level() != -2);
    // The header records do not count: reads starts again here, and total_records adds a fixed 7
    // for them.
    sc.reads = 0;
    if (!sc.next()) return sc.fail;

    // The place of the first block's own record. With blocks_end, the first record after the last
    // block, it forms the range that skip_blocks jumps over.
    if (sc.token() == 500) r.blocks_begin = sc.rec.at;
    while (sc.token() == 500) {
        // The index has room for ptre_max_blocks blocks, so one more fails before it is stored.
        if (static_cast<int>(blocks.size()) >= ptre_max_blocks) return 29;
        blocks.emplace_back();
        scope_index& b = blocks.back();
        // The block's own record has been read by now, so the total below needs the + 1: if it was
        // read 1 and the closing record is read 10, the block has 10 records.
        const long first = sc.reads;
        b.c.present = 1;
        sc.part();
        // Passes the two records before the pins. A block's pin list is read here, so index_scope
        // starts behind it.
        if (!sc.next() || !sc.next()) return sc.fail;
        b.c.chip_records = 2;
        b.c.pin_list_parts = 1;
        do {
            if (!sc.next()) return sc.fail;
            b.c.pin_records++;
        } while (sc.level() != -3);
        if (!sc.next()) return sc.fail;
        if (int rc = index_scope(sc, b)) return rc;
        // The record that ended the block's statement part closes it.
        b.c.total_records = static_cast<std::int32_t>(sc.reads - first + 1);
        if (!sc.next()) return sc.fail;
    }
    if (!blocks.empty()) r.blocks_end = sc.rec.at;

    if (int rc = index_scope(sc, file)) return rc;
    sc.part();
    // What is left up to level -9 is read but not indexed; a file without that record fails.
    while (sc.level() != -9)
        if (!sc.next()) return sc.fail;

    // All read: fill the index.
    const ptre_block_index& c = file.c;
    index = ptre_index{};
    index.present = 1;
    index.blocks = static_cast<std::int32_t>(blocks.size());
    index.chips = c.chips;
    index.pin_list_parts = c.pin_list_parts;
    index.groups = c.groups;
    index.sections_703 = c.sections_703;
    index.sections_801 = c.sections_801;
    index.sections_802 = c.sections_802;
    index.equation_sections = c.equation_sections;
    index.equations = c.equations;
    index.equation_counts = counted_copy(file.eq_counts);
    index.equation_marks = counted_copy(file.eq_marks);
    // Without the offsets ptre_read_eqn_records answers 17, so with this profile no equation can
    // be reached by number.
    if (!zlmjoin_profile()) index.equation_offsets = counted_copy(file.eq_offsets);
    index.assignments_81 = c.assignments_81;
    index.sections_81 = c.sections_81;
    index.items_81 = c.items_81;
    index.items_81_second = c.items_81_second;
    index.counts_81 = counted_copy(file.c81);
    index.counts_81_second = counted_copy(file.c81b);
    index.sections_71 = c.sections_71;
    index.items_71 = c.items_71;
    index.counts_71 = counted_copy(file.c71);
    index.header_items = 6;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Each block gets its own allocation, since the scopes go away when ptre_prescan returns.
        ptre_block_index* b = znew<ptre_block_index>();
        *b = blocks[i].c;
        index.block_indexes[i] = b;
    }
    index.chip_records = c.chip_records;
    index.pin_records = c.pin_records;
    index.named_pins = c.named_pins;
    index.group_records = c.group_records;
    index.records_703 = c.records_703;
    index.records_801 = c.records_801;
    index.records_802 = c.records_802;
    index.equation_records = c.equation_records;
    index.records_81 = c.records_81;
    index.records_71 = c.records_71;
    index.total_records = static_cast<std::int32_t>(7 + sc.reads);
    std::memcpy(index.section_heads, c.section_heads, sizeof index.section_heads);
    std::memcpy(index.section_sizes, c.section_sizes, sizeof index.section_sizes);
    index.statement_sections = c.statement_sections;
    return 0;
}

void free_index_arrays(ptre_index& index) {
    zfree(index.equation_counts);
    zfree(index.equation_marks);
    zfree(index.equation_offsets);
    zfree(index.counts_81);
    zfree(index.counts_81_second);
    zfree(index.counts_71);
    for (ptre_block_index*& b : index.block_indexes) {
        zfree(b);
        b = nullptr;
    }
    // Leaves a blank index, so no freed pointer stays in it and it can be filled again.
    index = ptre_index{};
}

// The design root's counts of section heads after pin list 1, and the
// records that hold them.
int build_root_body() {
    reader_state& r = rd();
    std::string line;
    bool too_long = false;
    // The two opening lines are no records and are passed unread. A file that ends here shows at
    // the first read_record.
    read_line(line, too_long);
    read_line(line, too_long);
    tre_record rec;
    // The header part is passed up to its end record.
    do {
        if (read_record(rec) != read_result::ok) return 29;
    } while (rec.level != -2);
    if (read_record(rec) != read_result::ok) return 29;
    // Jumps over the blocks, whose sections would otherwise be counted as the file's own. The
    // record read next is the first one after them.
    if (r.has_blocks && rec.token == 500) {
        seek_to(r.blocks_end);
        if (read_record(rec) != read_result::ok) return 29;
    }
    const bool chip = rec.token == 60;
    if (chip) {
        // Pin list 1 is passed up to its end, so the counts start behind it.
        while (rec.level != -3)
            if (read_record(rec) != read_result::ok) return 29;
        if (read_record(rec) != read_result::ok) return 29;
    }
    std::int32_t c512 = 0, c703 = 0, c65 = 0, c81 = 0, c71 = 0;
    while (rec.level != -9) {
        switch (rec.token) {
        case 512: ++c512; break;
        case 703: ++c703; break;
        case 65: ++c65; break;
        case 81: ++c81; break;
        case 71: ++c71; break;
        default: break;
        }
        if (read_record(rec) != read_result::ok) return 29;
    }
    if (!r.root) r.root = znew<ptre_root>();
    if (!r.root) return 3;
    // Parts that exist are kept with their counts; only missing ones are made. Without a chip, or
    // without any counted section, that part stays null and the result is still 0.
    if (chip && !r.root->decl) {
        r.root->decl = znew<ptre_decl>();
        if (!r.root->decl) return 3;
        r.root->decl->group_count = c512;
    }
    if ((c512 || c703 || c65 || c81 || c71) && !r.root->stmt) {
        r.root->stmt = znew<ptre_stmt>();
        if (!r.root->stmt) return 3;
        r.root->stmt->section_count = c65;
        r.root->stmt->count_81 = c81;
        r.root->stmt->count_71 = c71;
        r.root->stmt->count_703 = c703;
    }
    return 0;
}

const int pin_heads[] = {1, 18, 26, 31, 37, 73, 74, 75, 77, 351, 600};

bool is_pin_head(int token) {
    for (int t : pin_heads)
        if (t == token) return true;
    return false;
}

// Declarations are looked for after the header, since tokens alone do not tell the two apart.
// Either the header was loaded or a search has passed its end record.
bool header_end_passed() {
    const reader_state& r = rd();
    return r.loaded0 || r.header_end;
}

bool decl_untouched() {
    const reader_state& r = rd();
    return !r.loaded15 && !r.loaded17 && !r.loaded18;
}

// Keeps a search out of the blocks. The range includes blocks_begin and excludes blocks_end, so a
// position already behind the blocks does not move.
void skip_blocks() {
    reader_state& r = rd();
    if (r.has_blocks && r.pos.offset >= r.blocks_begin.offset && r.pos.offset < r.blocks_end.offset)
        seek_to(r.blocks_end);
}

// Fills the token table with the records to load: the head when one is
// given, then records read on. With bounded, a record whose level lies
// below the first record's (the end of its section) is left unread.
int load_table(const tre_record* head, bool bounded, int fail_code) {
    reader_state& r = rd();
    if (int rc = ptre_alloc_table()) return rc;
    const int n = r.to_load;
    int stored = 0;
    int bound = 0;
    tre_record rec;
    while (stored < n) {
        // The search has read the head already, so it goes into slot 0 as it is and reading
        // continues with the record after it.
        if (stored == 0 && head) {
            rec = *head;
        } else {
            // Remembered so that the first record beyond the section can be given back and the
            // next search sees it.
            const file_pos before = r.pos;
            if (read_record(rec) != read_result::ok) {
                table_truncate(stored);
                return fail_code;
            }
            if (bounded && stored > 0 && rec.level < bound) {
                seek_to(before);
                break;
            }
        }
        // The first record sets the level that the rest may not fall below.
        if (stored == 0) bound = rec.level;
        char* text = nullptr;
        // A text is a C string: a zero byte ends it, and one that starts
        // with it is no text (the table would not take it).
        const std::string_view kept(rec.text.c_str());
        if (!kept.empty()) {
            text = strsave(kept);
            if (!text) {
                table_truncate(stored);
                return 3;
            }
        }
        ptre_put_token(stored, static_cast<std::int16_t>(rec.level), static_cast<std::int16_t>(rec.token), text);
        ++stored;
    }
    table_truncate(stored);
    ptre_set_current(0);
    return 0;
}

} // namespace

// The one state of the reader, shared with the query functions. ptre_finish resets it but leaves
// the file name and the one-equation switch as they were set.
reader_state& rd() {
    static reader_state s;
    return s;
}

// The switch has no effect under the zlmjoin profile, so callers ask here instead of reading the
// flag.
bool one_eqn_active() { return rd().one_eqn && !zlmjoin_profile(); }

// False means nothing was left to read. A last line without a newline is still returned with true,
// and the call after it gives false.
bool read_line(std::string& out, bool& too_long) {
    reader_state& r = rd();
    out.clear();
    too_long = false;
    if (!r.file || r.at_end) return false;
    std::FILE* f = r.file.get();
    int c = std::getc(f);
    if (c == EOF || c == ctrl_z) {
        r.at_end = true; // DOS text: a Ctrl-Z ends the file
        return false;
    }
    std::int64_t consumed = 0;
    while (c != EOF && c != '\n' && c != ctrl_z) {
        ++consumed;
        // 1024 characters are still accepted; the next one stops the reading.
        if (out.size() >= line_cap) {
            // A line this long is outside the format, and an endless one
            // (a device) never ends: the file is read no further.
            too_long = true;
            r.at_end = true;
            r.pos.line++;
            return true;
        }
        out.push_back(static_cast<char>(c));
        c = std::getc(f);
    }
    if (c == '\n') {
        ++consumed;
        // A carriage return is dropped from the line but stays in consumed, because offsets count
        // bytes: "ab" with CR and LF gives two characters and moves the offset by 4.
        if (!out.empty() && out.back() == '\r' && !too_long) out.pop_back();
    } else {
        r.at_end = true;
    }
    r.pos.line++;
    // A negative offset means unknown and stays so; seek_to then goes by the line number.
    if (r.pos.offset >= 0) r.pos.offset += consumed;
    return true;
}

read_result read_record(tre_record& rec) {
    reader_state& r = rd();
    std::string line;
    bool too_long = false;
    for (;;) {
        // Taken anew for each line, so rec.at is the start of the record's own line and not of
        // empty lines before it.
        const file_pos at = r.pos;
        if (!read_line(line, too_long)) return read_result::end;
        if (too_long) return read_result::bad;
        if (blank_line(line)) continue; // "%d" passes over empty lines
        rec.at = at;
        return parse_record(line, rec) ? read_result::ok : read_result::bad;
    }
}

void seek_start() {
    reader_state& r = rd();
    r.pos = file_pos{1, 0};
    r.at_end = false;
    if (r.file) std::fseek(r.file.get(), 0, SEEK_SET);
}

// Goes by the offset when it is known and otherwise reads lines from the start until the line
// number is reached.
void seek_to(const file_pos& p) {
    reader_state& r = rd();
    // Without an open file the position is just noted; ptre_fopen goes there when it opens the
    // file.
    if (!r.file) {
        r.pos = p;
        return;
    }
    if (p.offset >= 0) {
        // Cleared before the seek, as an earlier read may have met the end; a seek that fails sets
        // it again and later reads find nothing.
        r.at_end = false;
        if (std::fseek(r.file.get(), static_cast<long>(p.offset), SEEK_SET) != 0) r.at_end = true;
        r.pos = p;
        return;
    }
    seek_start();
    std::string line;
    bool too_long = false;
    while (r.pos.line < p.line && read_line(line, too_long)) {
    }
    r.pos.line = p.line;
}

// Leaves the reading position alone, so ptre_fopen can continue where reading stopped. With no
// file open it is 0, and -1 when closing fails.
int close_file() {
    reader_state& r = rd();
    if (!r.file) return 0;
    const bool ok = os_close(r.file);
    r.file.reset();
    r.at_end = false;
    return ok ? 0 : -1;
}

void clear_section_flags() {
    reader_state& r = rd();
    r.loaded0 = r.loaded15 = r.loaded17 = r.loaded18 = false;
    r.loaded19 = r.loaded24 = r.loaded26 = r.loaded45 = r.loaded802 = false;
    // The hand-out cursors go with the flags: they count entries of sections that will be read
    // anew.
    dc() = decl_state{};
}

// The equation sections and the block range come from the same scan as the index. Kept for another
// file, they would send skip_blocks and ptre_find_group to wrong records.
void free_index() {
    reader_state& r = rd();
    free_index_arrays(r.index);
    r.indexed = false;
    r.eq_sections.clear();
    r.has_blocks = false;
    r.blocks_begin = r.blocks_end = file_pos{};
}

// The root goes once its items, declaration and statements are all gone; while one is left it
// stays.
void release_if_empty() {
    reader_state& r = rd();
    if (!r.root) return;
    if (r.root->items || r.root->decl || r.root->stmt) return;
    ptre_release();
}

} // namespace ptre_impl

using namespace ptre_impl;

// Takes names of up to 79 characters and answers 3 for longer ones. Setting the same name again
// keeps the index; a different one drops it, so the next ptre_build_root scans the new file. While
// a file is open the index is kept.
int ptre_set_file(std::string_view name) {
    reader_state& r = rd();
    if (name.size() >= 80) return 3;
    if (!r.file && (!r.name_set || r.name != name)) free_index();
    r.name.assign(name);
    r.name_set = true;
    return 0;
}

int ptre_fopen() {
    reader_state& r = rd();
    const std::string name = r.name_set ? r.name : std::string("KAVRIN2.TRE");
    if (name.size() >= 80) return 3;
    if (r.file) return 0;
    // Opened as binary so that the bytes read_line counts agree with the file offsets used for
    // seeking.
    r.file = os_open_input(os_dos_path(name), "rb");
    if (!r.file) return 2;
    r.at_end = false;
    // Reading continues at the line counter.
    const file_pos p = r.pos;
    seek_to(p);
    return 0;
}

// Can fill any index, but the section list, the block range and the indexed flag follow the
// reader's own index alone.
int ptre_prescan(ptre_index& index) {
    reader_state& r = rd();
    if (int rc = ptre_fopen()) return rc;
    const bool own = &index == &r.index;
    const file_pos saved = r.pos;
    if (own) free_index();
    else free_index_arrays(index);
    // index_81 gathers signals under 1 and 2 during the scan; the lists are emptied first so that
    // a second scan does not add to the first one's.
    clear_list(1);
    clear_list(2);
    seek_start();
    std::vector<scope_index> blocks;
    scope_index file;
    const int rc = prescan_body(index, blocks, file);
    // The position is put back before the result is looked at, so a failed scan does not disturb
    // reading either.
    seek_to(saved);
    if (rc) {
        free_index_arrays(index);
        return rc;
    }
    if (own) {
        r.eq_sections = file.sections;
        r.has_blocks = !blocks.empty();
        r.indexed = true;
    }
    return 0;
}

int ptre_build_root() {
    reader_state& r = rd();
    // The scan must come first: build_root_body needs the block range to jump over the blocks.
    if (!r.indexed)
        if (int rc = ptre_prescan(r.index)) return rc;
    if (int rc = ptre_fopen()) return rc;
    const file_pos saved = r.pos;
    seek_start();
    const int rc = build_root_body();
    seek_to(saved);
    return rc;
}

// Makes the file and the design root ready for one kind of section. 1 says that a declaration,
// chip or pin request was already used up.
int ptre_ready(int kind) {
    reader_state& r = rd();
    if (int rc = ptre_fopen()) return rc;
    if (!r.root)
        if (int rc = ptre_build_root()) return rc;
    // Builds again when just this part is missing from the root; parts that are still there are
    // not touched.
    auto need_decl = [&r]() { return r.root->decl ? 0 : ptre_build_root(); };
    auto need_stmt = [&r]() { return r.root->stmt ? 0 : ptre_build_root(); };
    switch (kind) {
    case ptre_kind_decl:
        if (!r.still_decl) return 1;
        r.still_decl = false;
        return need_decl();
    case ptre_kind_chip: {
        if (!r.still_chip) return 1;
        const int rc = need_decl();
        r.still_decl = r.still_chip = false;
        return rc;
    }
    case ptre_kind_pins: {
        if (!r.still_pins) return 1;
        const int rc = need_decl();
        // Each request uses up the narrower ones: pins close decl and chip as well, and chip
        // closes decl. So decl, chip, pins works in that order and not in reverse, until
        // ptre_finish opens all three again.
        r.still_decl = r.still_chip = r.still_pins = false;
        return rc;
    }
    case ptre_kind_groups:
    case ptre_kind_801: return need_decl();
    case ptre_kind_703:
    case ptre_kind_eqns: return need_stmt();
    default: return 0;
    }
}

// Reads on from the current position, so sections are found in file order. On success head and
// to_load are set and reading stands behind the head; on failure it stands wherever the search
// ended, and ptre_read_group puts it back.
bool ptre_find_group(int kind) {
    reader_state& r = rd();
    const ptre_index& ix = r.index;
    for (;;) {
        skip_blocks();
        tre_record rec;
        if (read_record(rec) != read_result::ok) return false;
        // Noted for whatever kind is searched, since the declaration kinds are refused until the
        // header's end has been passed.
        if (rec.level == -2 || rec.level == -100) r.header_end = true;
        if (kind == ptre_kind_next_eqn) {
            // The next equation of the current section.
            if (!r.head_passed || rec.level < r.head_level) return false;
            // Deeper records belong to an equation already passed. A mark may be the start,
            // because equation_counts includes the marks before a statement.
            if (rec.level != r.head_level || !(is_mark(rec.token) || is_statement(rec.token))) continue;
            if (r.current_section < 0 || r.current_section >= static_cast<int>(r.eq_sections.size()))
                return false;
            const eq_section_info& sec = r.eq_sections[static_cast<std::size_t>(r.current_section)];
            // From the place in the section to the place in the file's list: with first at 5 and
            // two equations handed out, entry 7 is next.
            const int e = sec.first + r.eqns_handed;
            if (r.eqns_handed >= sec.count || e >= ix.equations || !ix.equation_counts) return false;
            r.to_load = ix.equation_counts[e];
            r.head = rec;
            return true;
        }
        if (rec.level == -9) return false;
        bool found = false;
        switch (kind) {
        case ptre_kind_header:
            if (rec.level == 1 && rec.token >= 85 && rec.token <= 90) {
                found = true;
                // An upper limit: the header is loaded bounded, so a header with fewer items stops
                // at its end.
                r.to_load = 6;
            }
            break;
        case ptre_kind_decl:
            if (rec.token == 60 && header_end_passed() && decl_untouched()) {
                found = true;
                // The + 1 is the record with token 60 itself, which neither of the two counts
                // includes.
                r.to_load = ix.chip_records + ix.pin_records + 1;
            }
            break;
        case ptre_kind_chip:
            if (rec.token == 1 && header_end_passed() && decl_untouched()) {
                found = true;
                r.to_load = ix.chip_records;
            }
            break;
        case ptre_kind_pins:
            if (is_pin_head(rec.token) && header_end_passed() && !r.loaded18) {
                if (!r.loaded17) {
                    // This is the chip name: it and the device record are
                    // passed, and the record after them is the head.
                    tre_record device;
                    if (read_record(device) != read_result::ok) return false;
                    if (read_record(rec) != read_result::ok) return false;
                }
                found = true;
                r.to_load = ix.pin_records;
            }
            break;
        case ptre_kind_groups:
            if (rec.token == 512) {
                found = true;
                r.to_load = ix.group_records;
            }
            break;
        case ptre_kind_703:
            if (rec.token == 703 && !r.loaded24) {
                found = true;
                r.to_load = ix.records_703;
            }
            break;
        case ptre_kind_eqns:
            if (rec.token == 65) {
                // Sections are met in file order, so the number loaded so far is the position of
                // this one in eq_sections.
                const int s = r.sections_loaded;
                if (s >= static_cast<int>(r.eq_sections.size())) return false;
                r.head_level = rec.level;
                r.head_passed = true;
                // In one-equation mode the head is loaded alone and its equations follow one by
                // one as ptre_kind_next_eqn. Otherwise the + 1 takes in the end record: 20 counted
                // records load 21.
                r.to_load = one_eqn_active() ? 1 : r.eq_sections[static_cast<std::size_t>(s)].records + 1;
                found = true;
            }
            break;
        case ptre_kind_801:
            if (rec.token == 801) {
                found = true;
                r.to_load = ix.records_801;
            }
            break;
        default: return false;
        }
        if (found) {
            r.head = rec;
            return true;
        }
    }
}

// Loads one section into the token table. 0 without reading means it was loaded before, and 1 that
// it was not found; equation sections can be asked for again until the last one is loaded.
int ptre_read_group(int kind) {
    reader_state& r = rd();
    switch (kind) {
    case ptre_kind_header: if (r.loaded0) return 0; break;
    case ptre_kind_decl: if (r.loaded15) return 0; break;
    case ptre_kind_chip: if (r.loaded17) return 0; break;
    case ptre_kind_pins: if (r.loaded18) return 0; break;
    case ptre_kind_groups: if (r.loaded19) return 0; break;
    case ptre_kind_703: if (r.loaded24) return 0; break;
    case ptre_kind_801: if (r.loaded45) return 0; break;
    case ptre_kind_eqns:
        if (r.sections_loaded >= static_cast<int>(r.eq_sections.size()) && r.loaded26) return 0;
        break;
    case ptre_kind_next_eqn: break;
    default: return 1;
    }
    // The table holds one load at a time, so the earlier one must have been used before this call.
    ptre_free_table();
    if (int rc = ptre_fopen()) return rc;
    if (kind == ptre_kind_next_eqn && one_eqn_active() && r.all_read) {
        // After the last equation: once 1, and reading starts again.
        r.all_read = false;
        r.eqns_handed = 0;
        seek_to(file_pos{});
        return 1;
    }
    const file_pos noted = r.pos;
    if (!ptre_find_group(kind)) {
        // A search may run to the end of the file; without going back, the sections it passed
        // could not be found any more.
        seek_to(noted);
        return 1;
    }
    const tre_record head = r.head;
    // These two can meet the end of their section before to_load is reached; the others are loaded
    // by count.
    const bool bounded = kind == ptre_kind_header || kind == ptre_kind_next_eqn;
    if (int rc = load_table(&head, bounded, 29)) return rc;
    switch (kind) {
    case ptre_kind_header: r.loaded0 = true; break;
    case ptre_kind_decl:
        // A declaration is loaded with its chip and pins, so all three flags are set and neither
        // is read a second time.
        r.loaded15 = r.loaded17 = r.loaded18 = true;
        r.current_block++;
        dc() = decl_state{};
        for (bool& h : qy().pins_handed) h = false;
        break;
    case ptre_kind_pins:
        r.loaded18 = true;
        r.current_block++;
        dc() = decl_state{};
        for (bool& h : qy().pins_handed) h = false;
        break;
    case ptre_kind_chip: r.loaded17 = true; break;
    case ptre_kind_groups: r.loaded19 = true; break;
    case ptre_kind_703: r.loaded24 = true; break;
    case ptre_kind_801: r.loaded45 = true; break;
    case ptre_kind_eqns:
        r.loaded26 = true;
        // The old count becomes the current section, counted from 0; ptre_next26 uses it as the
        // index into the statement part.
        r.current_section = r.sections_loaded++;
        r.eqns_handed = 0;
        qy().next26 = 0;
        r.all_read = false;
        break;
    case ptre_kind_next_eqn: {
        r.eqns_handed++;
        const eq_section_info& sec = r.eq_sections[static_cast<std::size_t>(r.current_section)];
        // The last equation of the section. The next request in one-equation mode then answers 1
        // once, and a new section head is needed before more can be read.
        if (r.eqns_handed >= sec.count) {
            r.all_read = true;
            r.head_passed = false;
        }
        break;
    }
    default: break;
    }
    return 0;
}

// Loads equation n, counted from 1, without its state marks, whatever section it is in. 17 means
// it cannot be reached this way.
int ptre_read_eqn_records(int n) {
    reader_state& r = rd();
    const ptre_index& ix = r.index;
    if (zlmjoin_profile() || !ix.equation_offsets || !ix.equation_counts) return 17;
    if (n < 1 || n > ix.equations) return 17;
    // The declaration readers may have let the file go; it is opened again.
    if (int rc = ptre_fopen()) return rc;
    ptre_free_table();
    const int e = n - 1;
    // The offset points at the statement, behind its marks, so these are taken off: a count of 6
    // with 2 marks loads 4 records.
    r.to_load = ix.equation_counts[e] - (ix.equation_marks ? ix.equation_marks[e] : 0);
    // Put back after the load, so reading by number does not disturb the sequence of the other
    // sections.
    const file_pos saved = r.pos;
    seek_to(file_pos{0, static_cast<std::int64_t>(ix.equation_offsets[e])});
    const int rc = load_table(nullptr, true, 17);
    seek_to(saved);
    return rc;
}

// Answers from the flags alone and reads nothing. -1 marks a kind without a flag, such as
// ptre_kind_next_eqn.
int ptre_has_group(int kind) {
    const reader_state& r = rd();
    switch (kind) {
    case ptre_kind_header: return r.loaded0;
    case ptre_kind_decl: return r.loaded15;
    case ptre_kind_chip: return r.loaded17;
    case ptre_kind_pins: return r.loaded18;
    case ptre_kind_groups: return r.loaded19;
    case ptre_kind_703: return r.loaded24;
    case ptre_kind_eqns: return r.loaded26;
    case ptre_kind_801: return r.loaded45;
    default: return -1;
    }
}

// Gives back the table, the file, the tree and the index and starts all counters over, so another
// file can be read. A failed close is still reported, but after everything was reset.
int ptre_finish() {
    reader_state& r = rd();
    ptre_free_table();
    const int rc = close_file();
    ptre_release();
    free_index();
    r.pos = file_pos{};
    r.at_end = false;
    clear_section_flags();
    r.still_decl = r.still_chip = r.still_pins = true;
    r.head_level = 0;
    r.head_passed = false;
    r.eqns_handed = 0;
    r.all_read = false;
    r.sections_loaded = 0;
    r.current_section = -1;
    r.current_block = 0;
    r.header_end = false;
    r.to_load = 0;
    sp() = steps_state{};
    qy() = query_state{};
    st() = stmt_state{};
    signals_reset();
    return rc;
}

// Belongs before the prescan: index_81 gathers signals only while the mode is on, and the mode
// also decides how equation sections are loaded and whether pin lists can be asked for twice.
void ptre_set_one_eqn(bool on) { rd().one_eqn = on; }
bool ptre_one_eqn() { return one_eqn_active(); }

// The live index and not a copy: its arrays are freed by the next prescan into it and by
// ptre_finish.
const ptre_index& ptre_design_index() { return rd().index; }
const ptre_root* ptre_design_root() { return rd().root; }
int ptre_current_block() { return rd().current_block; }
