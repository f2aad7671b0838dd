// The design readers take the design file word by word through Rd_tok,
// comment words skipped, and group the words by the line they came from.
#pragma once

#include <string>
#include <vector>

namespace placer {

struct word_line {
    long line = 0;
    std::vector<std::string> words;
};

// Every line of words up to the end of the file, or up to and including
// the record -9 -9 when stop_at_end_record.
std::vector<word_line> read_word_lines(bool stop_at_end_record);

// A word that reads as a 16-bit number of at most 5 characters.
bool is_number(const std::string& w);

}  // namespace placer
