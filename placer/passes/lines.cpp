/*
 * Collects the words from Rd_tok into one entry per source line, starting from tok_reset. Lines
 * without words leave no entry.
 */
#include "placer/passes/lines.h"

#include "placer/msg.h"
#include "placer/state.h"
#include "placer/tok.h"

namespace placer {

// "-99" is a valid number whose value equals none, so it is recognised by its text.
bool is_number(const std::string& w) { return Str_int(w) != none || w == "-99"; }

std::vector<word_line> read_word_lines(bool stop_at_end_record) {
    std::vector<word_line> out;
    tok_reset();
    bool new_line = true;
    for (;;) {
        int v = Rd_tok();
        // A last word that arrives together with the end of the file is still kept.
        if (R.word.empty() && R.at_eof) break;
        if (v == not_set && is_comment_word(R.word)) {
            new_line = true;
            continue;
        }
        if (new_line) {
            out.push_back(word_line{R.line_no, {}});
            new_line = false;
        }
        out.back().words.push_back(R.word);
        if (R.word_ended_line) {
            new_line = true;
            const auto& w = out.back().words;
            if (stop_at_end_record && w.size() >= 2 && w[0] == "-9" && w[1] == "-9") break;
        }
    }
    return out;
}

}  // namespace placer
