/*
 * Decodes help pages and index entries from raw bytes and runs a viewer over them that reaches the
 * screen only through callbacks and returned text. A topic number goes through the index to a page
 * file and an offset, the bytes there become a help_page, and draw turns that into runs with
 * attributes. Callers run start first, then feed key until it returns false. Paging down and
 * following a link push the page being left on one history, which paging up and Esc take back.
 */
#include "zlmjoin/help.h"

#include "zlmjoin/paths.h"
#include "zlmjoin/textfile.h"

namespace {

// Goes through unsigned char because plain char may be signed: byte 0xC8 must read as 200, not
// -56. There is no bounds check, so callers test the length first.
int byte_at(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

} // namespace

// A page is a link count, 3 bytes per link, 4 bytes of page data, one length byte per line, then
// the texts without separators. One link and two lines of 5 and 3 characters take 1 + 3 + 4 + 2 +
// 8 = 18 bytes; page_down adds that size to reach the next page. On false the page may be partly
// filled.
bool help_parse_page(std::string_view b, std::size_t offset, help_page& page) {
    page = help_page{};
    std::size_t i = offset;
    // The first test keeps the subtraction from wrapping when an offset from the index lies beyond
    // the end of the file.
    auto have = [&](std::size_t n) { return i <= b.size() && b.size() - i >= n; };
    if (!have(1)) return false;
    const int links = byte_at(b, i++);
    if (links > 12 || !have(static_cast<std::size_t>(links) * 3)) return false;
    for (int k = 0; k < links; ++k) {
        help_link l;
        l.row = byte_at(b, i);
        l.topic = static_cast<std::int16_t>(byte_at(b, i + 1) | (byte_at(b, i + 2) << 8));
        i += 3;
        page.links.push_back(l);
    }
    if (!have(4)) return false;
    page.page_count = byte_at(b, i);
    page.pgup_row = static_cast<signed char>(b[i + 1]);
    page.pgdn_row = static_cast<signed char>(b[i + 2]);
    const int count = byte_at(b, i + 3);
    i += 4;
    if (count > 21 || !have(static_cast<std::size_t>(count))) return false;
    std::vector<int> lengths;
    std::size_t total = 0;
    for (int k = 0; k < count; ++k) {
        const int n = byte_at(b, i++);
        if (n > 79) return false;
        lengths.push_back(n);
        total += static_cast<std::size_t>(n);
    }
    if (!have(total)) return false;
    for (int n : lengths) {
        page.lines.emplace_back(b.substr(i, static_cast<std::size_t>(n)));
        i += static_cast<std::size_t>(n);
    }
    page.size = i - offset;
    return true;
}

bool help_index_entry(std::string_view index, int topic, std::string& base, std::uint32_t& offset) {
    if (topic < 1 || topic > 4095) return false;
    // Topic 3 takes bytes 24 to 31, so the index must hold at least 32; the first 8 bytes belong
    // to no accepted topic.
    const std::size_t at = static_cast<std::size_t>(topic) * 8;
    if (index.size() < at + 8) return false;
    base.assign(index.substr(at, 4));
    while (!base.empty() && (base.back() == ' ' || base.back() == '\0')) base.pop_back();
    offset = static_cast<std::uint32_t>(byte_at(index, at + 4)) | (static_cast<std::uint32_t>(byte_at(index, at + 5)) << 8) |
             (static_cast<std::uint32_t>(byte_at(index, at + 6)) << 16) |
             (static_cast<std::uint32_t>(byte_at(index, at + 7)) << 24);
    return !base.empty();
}

help_viewer::help_viewer(std::string index_path, std::string doc_dir, std::function<void(int, int)> show,
                         std::function<void()> beep)
    : index_path_(std::move(index_path)), doc_dir_(std::move(doc_dir)), show_(std::move(show)),
      beep_(std::move(beep)) {
    index_ok_ = read_binary_file(index_path_, index_);
}

// Modes 0 and 3 find the topic through the index; the others read at offset in the file already
// held in file_bytes_. On failure mode 3 also drops the history entry its caller pushed. page_,
// offset_ and topic_ change only once the page has parsed; page_no_ and cursor_ are left to the
// caller.
bool help_viewer::load(int topic, int mode, std::size_t offset) {
    std::size_t at = offset;
    if (mode == 0 || mode == 3) {
        std::string base;
        std::uint32_t off = 0;
        if (!help_index_entry(index_, topic, base, off)) {
            if (mode == 3 && !history_.empty()) history_.pop_back();
            return false;
        }
        if (base != file_base_) {
            // Index names lose their trailing blanks, so four blanks match none of them and a
            // failed read cannot pass for a loaded file.
            file_base_ = "    ";
            file_bytes_.clear();
            if (!read_binary_file(join_path(doc_dir_, base + ".dbf"), file_bytes_)) {
                show_(75, 1);
                if (mode == 3 && !history_.empty()) history_.pop_back();
                return false;
            }
            file_base_ = base;
        }
        at = off;
    }
    help_page p;
    if (!help_parse_page(file_bytes_, at, p)) {
        // A page outside the format is an unreadable page file.
        show_(75, 1);
        if (mode == 3 && !history_.empty()) history_.pop_back();
        return false;
    }
    page_ = std::move(p);
    offset_ = at;
    topic_ = topic;
    return true;
}

// Depends on page_no_, so callers set that first. On a single page without links the cursor rests
// on help_on_pgdn, where Enter does nothing because page_down refuses.
void help_viewer::default_cursor() {
    if (!page_.links.empty())
        cursor_ = 0;
    else if (page_no_ > 1)
        cursor_ = help_on_pgup;
    else
        cursor_ = help_on_pgdn;
}

bool help_viewer::start(int topic) {
    if (!index_ok_) return false;
    file_base_ = "    ";
    file_bytes_.clear();
    history_.clear();
    page_no_ = 1;
    cursor_ = 0;
    if (!load(topic, 0, 0)) return false;
    default_cursor();
    return true;
}

bool help_viewer::push() {
    if (history_.size() >= static_cast<std::size_t>(help_history_max)) {
        show_(76, 0);
        return false;
    }
    history_.push_back({topic_, page_no_, offset_, cursor_});
    return true;
}

void help_viewer::page_down() {
    if (page_.page_count <= 1 || page_no_ >= page_.page_count) return;
    if (!push()) return;
    const int saved_page = page_no_;
    const std::size_t saved_offset = offset_;
    if (load(topic_, 2, offset_ + page_.size)) {
        page_no_ = saved_page + 1;
        default_cursor();
    } else {
        history_.pop_back();
        offset_ = saved_offset;
    }
}

void help_viewer::page_up() {
    if (page_.page_count <= 1 || page_no_ <= 1 || history_.empty()) return;
    const entry e = history_.back();
    history_.pop_back();
    if (load(e.topic, 1, e.offset)) {
        page_no_ = e.page;
        cursor_ = e.link;
        if (page_.links.empty() || cursor_ >= static_cast<int>(page_.links.size())) default_cursor();
    }
}

// Drops entries until one of another topic at its first page. After topic 5 page 1, page 2 and a
// link to topic 9, Esc drops the page 2 entry and reopens topic 5 at page 1. A second Esc finds
// the history empty and returns false, which ends the viewer.
bool help_viewer::escape() {
    while (!history_.empty()) {
        const entry e = history_.back();
        history_.pop_back();
        if (e.topic != topic_ && e.page <= 1) {
            if (!load(e.topic, 0, 0)) return false;
            page_no_ = 1;
            default_cursor();
            return true;
        }
    }
    return false;
}

bool help_viewer::key(int code) {
    const bool has_links = !page_.links.empty();
    const bool more = page_.page_count > 1 && page_no_ < page_.page_count;
    const bool before = page_.page_count > 1 && page_no_ > 1;
    switch (code) {
    case hk_f10: return false;
    case hk_esc: return escape();
    case hk_pgdn: page_down(); return true;
    case hk_pgup: page_up(); return true;
    case hk_enter:
        if (cursor_ == help_on_pgdn) {
            page_down();
        } else if (cursor_ == help_on_pgup) {
            page_up();
        } else if (has_links && cursor_ >= 0 && cursor_ < static_cast<int>(page_.links.size())) {
            const int target = page_.links[static_cast<std::size_t>(cursor_)].topic;
            if (!push()) return true;
            const int saved_page = page_no_;
            // Mode 3 removes the pushed entry itself on failure, so no pop_back follows here as it
            // does in page_down.
            if (load(target, 3, 0)) {
                page_no_ = 1;
                cursor_ = 0;
                default_cursor();
            } else {
                page_no_ = saved_page;
            }
        }
        return true;
    case hk_down:
        if (has_links) {
            // The cursor runs from the PgUp mark through the links to the PgDn mark, which the
            // last link reaches only if more pages follow.
            const int n = static_cast<int>(page_.links.size());
            if (cursor_ == help_on_pgup)
                cursor_ = 0;
            else if (cursor_ >= 0 && cursor_ + 1 < n)
                ++cursor_;
            else if (cursor_ == n - 1 && more)
                cursor_ = help_on_pgdn;
        } else if (cursor_ == help_on_pgup && more) {
            cursor_ = help_on_pgdn;
        }
        return true;
    case hk_up:
        if (has_links) {
            const int n = static_cast<int>(page_.links.size());
            if (cursor_ == help_on_pgdn)
                cursor_ = n - 1;
            else if (cursor_ > 0)
                --cursor_;
            else if (cursor_ == 0 && before)
                cursor_ = help_on_pgup;
        } else if (cursor_ == help_on_pgdn && before) {
            cursor_ = help_on_pgup;
        }
        return true;
    default:
        if (has_links || code < 0) beep_();
        return true;
    }
}

std::vector<help_cell_run> help_viewer::draw() const {
    std::vector<help_cell_run> runs;
    int link_row = -1;
    if (cursor_ >= 0 && cursor_ < static_cast<int>(page_.links.size()))
        link_row = page_.links[static_cast<std::size_t>(cursor_)].row;
    for (std::size_t i = 0; i < page_.lines.size(); ++i) {
        const int row = static_cast<int>(i);
        int attr = row == 0 ? 7 : 21;
        // Link rows count from 1 and lines from 0; the whole line of the chosen link is
        // highlighted.
        if (row + 1 == link_row) attr = 9;
        runs.push_back({row, 0, page_.lines[i], attr});
    }
    if (page_.pgup_row > 0) runs.push_back({page_.pgup_row - 1, 0, help_pgup_mark, cursor_ == help_on_pgup ? 9 : 21});
    if (page_.pgdn_row > 0) runs.push_back({page_.pgdn_row - 1, 60, help_pgdn_mark, cursor_ == help_on_pgdn ? 9 : 21});
    return runs;
}
