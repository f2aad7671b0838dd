// The design tokenizer: the readers take the design file word by word.
#pragma once

#include <string_view>

namespace placer {

// The next word of the design file (R.word): its number, -99 when it is
// no number, -98 for a comment word. At the end of the file -99 with an
// empty word and R.at_eof set. R.word_ended_line tells whether the word
// was the last of its line.
int Rd_tok();

// The token code of the next word of the current line (R.tok_line).
int Get_tok();

bool is_comment_word(std::string_view w);

// Forgets the current line and word (a new design file).
void tok_reset();

}  // namespace placer
