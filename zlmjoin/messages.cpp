/*
 * Fills one process-wide table with numbered texts and puts values into a text. msgin reads the
 * file and passes its content to msgin_text, which replaces the whole table; when reading fails,
 * message_builtin installs its single entry instead. msg_text reads whichever table was set last,
 * while msg_format works on the text it is given and does not touch the table.
 */
#include "zlmjoin/messages.h"

#include <cctype>

#include "zlmjoin/textfile.h"

choice_table& message_table() {
    static choice_table t;
    return t;
}

void message_builtin() {
    message_table() = choice_build({{1, "message file zlmjoin.msg not found: messages will be left out"}});
}

void msgin_text(std::string_view text) {
    std::vector<std::pair<int, std::string>> items;
    for_each_line(text, [&items](std::string_view line) {
        if (line.empty() || line[0] == ';') return;
        std::size_t i = 0;
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t digits = i;
        long n = 0;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
            n = n * 10 + (line[i] - '0');
            // Tested after each digit, so n reaches 327679 at most and cannot overflow; the whole
            // line is dropped.
            if (n > 32767) return; // no message number of ours
            ++i;
        }
        if (i == digits || n <= 0) return;
        // Just one character after the number is skipped, whatever it is: "12  abc" gives " abc",
        // and "12" alone gives an empty text.
        std::string t = i + 1 <= line.size() ? std::string(line.substr(std::min(i + 1, line.size()))) : std::string();
        items.emplace_back(static_cast<int>(n), t);
    });
    message_table() = choice_build(items);
}

void msgin(const std::string& path) {
    std::string text;
    if (!read_text_file(path, text)) {
        message_builtin();
        return;
    }
    msgin_text(text);
}

std::string msg_text(int number) { return choice_get(message_table(), number); }

std::string msg_format(std::string_view text, const std::vector<msg_value>& values) {
    std::string r;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's')) {
            const bool want_int = text[i + 1] == 'd';
            // A value of the wrong type is used up all the same: "%d %s" with the texts "a" and
            // "b" gives " b".
            if (next < values.size()) {
                const msg_value& v = values[next++];
                if (want_int && std::holds_alternative<int>(v))
                    r += std::to_string(std::get<int>(v));
                else if (!want_int && std::holds_alternative<std::string>(v))
                    r += std::get<std::string>(v);
            }
            ++i;
            continue;
        }
        r += c;
    }
    if (r.size() > 77) r.resize(77);
    return r;
}
