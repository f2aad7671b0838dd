// Step table and step flags: the header line and the header number are
// read once per run into the header record; a step may run when no
// earlier flagged step is still to run, and running one of the three
// flagged steps clears its own flag in memory.
#include <cctype>
#include <cstdlib>
#include <string>

#include "common/zalloc.h"
#include "ptree/internal.h"

namespace ptre_impl {

steps_state& sp() {
    static steps_state s;
    return s;
}

void free_header(ptre_header*& header) {
    if (!header) return;
    zfree(header->name);
    zfree(header);
    header = nullptr;
}

namespace {

constexpr std::size_t name_limit = 12;

bool pending(char flag) { return flag == 'X' || flag == 'x'; }

// The header line: a word, then six flag characters, together or apart;
// flags missing from the line read as blanks.
int parse_header_line(const std::string& line, ptre_header& h) {
    std::size_t i = 0;
    auto blank = [&line](std::size_t k) { return std::isspace(static_cast<unsigned char>(line[k])) != 0; };
    while (i < line.size() && blank(i)) ++i;
    const std::size_t start = i;
    while (i < line.size() && !blank(i)) ++i;
    const std::string name = line.substr(start, i - start);
    if (name.size() > name_limit) return 28;
    for (char& f : h.flags) {
        while (i < line.size() && blank(i)) ++i;
        f = i < line.size() ? line[i++] : ' ';
    }
    if (h.flags[2] != 'x') h.flags[2] = ' ';
    h.name = name.empty() ? nullptr : strsave(name);
    return 0;
}

// The header-number line: two integers, the second kept.
int parse_number_line(const std::string& line, ptre_header& h) {
    const char* p = line.c_str();
    char* end = nullptr;
    std::strtol(p, &end, 10);
    if (end == p) return 29;
    p = end;
    const long number = std::strtol(p, &end, 10);
    if (end == p || number < INT16_MIN || number > INT16_MAX) return 29;
    h.number = static_cast<std::int16_t>(number);
    return 0;
}

int ptre_read_header(ptre_header& h) {
    reader_state& r = rd();
    if (int rc = ptre_fopen()) return rc;
    const file_pos saved = r.pos;
    seek_start();
    std::string line;
    bool too_long = false;
    int rc = read_line(line, too_long) && !too_long ? parse_header_line(line, h) : 29;
    if (rc == 0) rc = read_line(line, too_long) && !too_long ? parse_number_line(line, h) : 29;
    seek_to(saved);
    return rc;
}

} // namespace

} // namespace ptre_impl

using namespace ptre_impl;

int ptre_open() {
    reader_state& r = rd();
    if (sp().opened) return 0; // once per run
    if (int rc = ptre_ready(ptre_kind_header)) return rc;
    ptre_header* h = znew<ptre_header>();
    if (!h) return 3;
    const int rc = ptre_read_header(*h);
    if (rc) {
        free_header(h);
        release_if_empty();
        return rc;
    }
    free_header(r.root->header);
    r.root->header = h;
    close_file();
    sp().opened = true;
    return 0;
}

void ptre_close() {
    reader_state& r = rd();
    if (r.root) free_header(r.root->header);
}

int ptre_step_check(std::string_view step) {
    const reader_state& r = rd();
    ptre_header* h = r.root ? r.root->header : nullptr;
    if (!h) return 10004;
    const bool tidy = pending(h->flags[3]);
    const bool expand = pending(h->flags[4]);
    const bool minimize = pending(h->flags[5]);
    if (step == "TIDY") {
        h->flags[3] = 'N';
        return 0;
    }
    if (step == "EXPAND") {
        if (tidy) return 10001;
        h->flags[4] = 'N';
        return 0;
    }
    if (step == "MINIMIZE") {
        if (tidy) return 10001;
        if (expand) return 10002;
        h->flags[5] = 'N';
        return 0;
    }
    if (step == "SEQLINK" || step == "GATEOUT" || step == "ALLOT" || step == "MIMIC") {
        if (tidy) return 10001;
        if (expand) return 10002;
        if (minimize) return 10003;
        return 0;
    }
    return 10004;
}

int ptre_step_clear(std::string_view step) {
    const reader_state& r = rd();
    ptre_header* h = r.root ? r.root->header : nullptr;
    if (!h) return 1;
    if (step == "TIDY") h->flags[3] = 'N';
    else if (step == "EXPAND") h->flags[4] = 'N';
    else if (step == "MINIMIZE") h->flags[5] = 'N';
    return 0;
}
