// The map copied to an output with a fresh fuse checksum, its test
// vectors renumbered and a fresh transmission checksum. Everything else,
// line ends included, is copied byte for byte. Shared by the rewrites of
// unburn and unburnx, each with its own reader's fuse checksum.
#include "unburn/jedrewrite.h"

#include <cstdio>
#include <string>

namespace {

struct rewriter {
    jed_input& in;
    std::FILE* out;
    std::uint32_t sum = 0;

    void put(int c, bool summed) {
        std::fputc(c, out);
        if (summed) sum += static_cast<unsigned>(c);
    }
    void put_text(const std::string& s) {
        for (char c : s) put(static_cast<unsigned char>(c), true);
    }
    // copy_jedec_char: the current character, summed, then the next one.
    void copy() {
        put(in.cur, true);
        jed_next(in);
    }
};

} // namespace

void jed_rewrite(jed_input& in, std::FILE* out, const std::string& fuse_checksum) {
    if (!out) return;
    rewriter w{in, out};
    jed_rewind(in);
    while (in.cur != jed_stx && in.cur != jed_eof) {
        w.put(in.cur, false);
        jed_next(in);
    }
    int vectors = 0;
    while (in.cur != jed_etx && in.cur != jed_eof) {
        if (in.cur == '*') {
            w.copy();
            while (is_blank(in.cur)) w.copy();
            if (in.cur == 'C') {
                w.copy();
                w.put_text(fuse_checksum);
                // The old digits end at '*' or at a line end, which is kept.
                while (in.cur != '*' && in.cur != jed_etx && in.cur != jed_eof && !at_line_end(in)) jed_next(in);
            } else if (in.cur == 'V') {
                w.copy();
                ++vectors;
                char digits[8];
                std::snprintf(digits, sizeof digits, "%04d", vectors % 10000);
                w.put_text(digits);
                while (in.cur >= '0' && in.cur <= '9') jed_next(in);
            }
        }
        if (in.cur == jed_etx || in.cur == jed_eof) break;
        w.copy();
    }
    if (in.cur != jed_etx) return;
    w.copy(); // ETX; the character after it is now current
    const std::string tx = hex4(w.sum);
    for (char c : tx) w.put(static_cast<unsigned char>(c), false);
    // The old checksum: the current character and the three after it.
    for (int k = 0; k < 4 && in.cur != jed_eof; ++k) jed_next(in);
    // The rest of the file as it stands (a final Ctrl-Z included).
    if (in.cur != jed_eof) {
        const std::size_t from = jed_cur_index(in);
        std::fwrite(in.bytes.data() + from, 1, in.bytes.size() - from, out);
    } else if (in.end < in.bytes.size()) {
        std::fwrite(in.bytes.data() + in.end, 1, in.bytes.size() - in.end, out);
    }
}
