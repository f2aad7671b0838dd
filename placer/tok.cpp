/*
 * Splits the design file into words and turns them into numbers or codes, keeping its whole
 * position in the shared state R. Rd_tok pulls lines in through next_line as it needs them, takes
 * one word and leaves it in R.word and R.tok_line, where Get_tok can read it again as a code.
 * R.line_done means that the current line has nothing more to give, and tok_reset sets it so that
 * the first Rd_tok fetches a line. A new file needs tok_reset before the first read.
 */
#include "placer/tok.h"

#include "placer/msg.h"
#include "placer/state.h"

namespace placer {

namespace {

bool sep(char c) { return c == ' ' || c == 8 || c == 12; }

bool next_line() {
    R.line.clear();
    R.line_pos = 0;
    if (!R.design) return false;
    int c;
    bool any = false;
    while ((c = std::fgetc(R.design.get())) != EOF) {
        // Character 26 ends the file. Text before it on the line is still delivered, because
        // Rd_tok stops only when R.line_done is set as well.
        if (c == 26) {
            R.at_eof = true;
            break;
        }
        any = true;
        if (c == '\n') break;
        R.line.push_back(static_cast<char>(c));
    }
    if (!any) {
        R.at_eof = true;
        return false;
    }
    // The carriage return goes before the cut to 255, so it takes no place in the line.
    if (!R.line.empty() && R.line.back() == '\r') R.line.pop_back();
    if (R.line.size() > 255) R.line.resize(255);
    ++R.line_no;
    R.line_done = false;
    return true;
}

}  // namespace

bool is_comment_word(std::string_view w) {
    if (w.empty() || w[0] != '#') return false;
    auto at = [&](std::size_t i) { return i < w.size() ? w[i] : '\0'; };
    return at(1) != '$' && at(1) != 'D' && at(2) != 'V' && at(3) != 'Q';
}

void tok_reset() {
    R.line.clear();
    R.line_pos = 0;
    R.line_done = true;
    R.at_eof = false;
    R.word.clear();
    R.raw.clear();
    R.raw_count = 0;
    R.word_ended_line = false;
    R.line_no = 0;
}

int Rd_tok() {
    // Must run before R.word is cleared: a comment word from the last call drops the rest of its
    // line here.
    if (is_comment_word(R.word)) R.line_done = true;
    R.word.clear();
    R.raw.clear();
    R.raw_count = 0;
    R.word_ended_line = false;
    // Find the first character of the word, across line ends.
    for (;;) {
        if (R.at_eof && R.line_done) break;
        if (R.line_done || R.line_pos >= R.line.size()) {
            R.line_done = true;
            if (R.at_eof || !next_line()) {
                R.line_done = true;
                break;
            }
            continue;
        }
        char c = R.line[R.line_pos];
        if (sep(c)) {
            ++R.line_pos;
            ++R.raw_count;
            continue;
        }
        break;
    }
    if (R.line_done) {
        R.tok_line.clear();
        R.tok_pos = 1;
        return none;
    }
    // R.word stops at 239 characters but the loop runs on, so the surplus is not taken for another
    // word.
    while (R.line_pos < R.line.size() && !sep(R.line[R.line_pos])) {
        char c = R.line[R.line_pos++];
        ++R.raw_count;
        R.raw.push_back(c);
        if (R.word.size() < 239) R.word.push_back(c);
    }
    if (R.line_pos < R.line.size()) {
        ++R.line_pos; // the blank that ends the word
        ++R.raw_count;
    }
    // The rest of the line may be blanks only: then this word ends it.
    std::size_t p = R.line_pos;
    while (p < R.line.size() && sep(R.line[p])) ++p;
    if (p >= R.line.size()) {
        R.word_ended_line = true;
        // Set now, so blanks at the end of a line are not counted for the next word.
        R.line_done = true;
    }
    R.raw.push_back('*');
    R.tok_line = R.word;
    R.tok_pos = 1;
    int answer = is_comment_word(R.word) ? not_set : Str_int(R.word);
    if (trace_on(12))
        rpt("g" + R.word + "." + rj(R.raw_count, 5) + rj(static_cast<long long>(R.word.size()), 4) + rj(answer, 3) + "\n");
    return answer;
}

int Get_tok() {
    const std::string& l = R.tok_line;
    // R.tok_pos counts from 1; 0 is taken as the start too.
    std::size_t p = R.tok_pos == 0 ? 0 : R.tok_pos - 1;
    while (p < l.size() && (l[p] == ' ' || l[p] == 8)) ++p;
    if (p >= l.size()) {
        R.tok_pos = p + 1;
        if (trace_on(12)) con("Tok.." + rj(none, 3) + "\n");
        return none;
    }
    std::size_t s = p;
    while (p < l.size() && l[p] != ' ') ++p;
    std::string w = l.substr(s, p - s);
    R.tok_pos = p + 1;
    int code = Str_int(w);
    if (code == none) {
        if (w.size() == 1) {
            unsigned char c = static_cast<unsigned char>(w[0]);
            code = c == 'I' ? 0 : c == '*' ? none : c - 64;
        } else if (w.size() == 2 && w[1] == '^') {
            // A letter with ^ behind it gives the negative code: B^ is 64 - 66 = -2.
            code = 64 - static_cast<unsigned char>(w[0]);
        }
    }
    if (trace_on(12)) con("Tok." + w + "." + rj(code, 3) + "\n");
    return code;
}

}  // namespace placer
