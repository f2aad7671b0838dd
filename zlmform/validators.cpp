/*
 * Checks the fields of a pin table row and of the header, giving a result code and, on a refusal,
 * a message in the shared check_state. ValPINNODE must run first, because it sets the row-used
 * flag and the current P/N that the Number and Name checks read. Number lists go through
 * check_numlist_syntax and then parse_numlist, both for the Number column and for the brackets in
 * a name. ValPinName runs the Number check again, then compares the two counts. The internal
 * result skip means "not examined" and reaches callers of ValPinNumber and ValPinName as accept.
 */
#include "zlmform/validators.h"

#include <cstdlib>

#include "common/text.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_name_char(char c) { return is_digit(c) || is_letter(c) || c == '_'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Returns a view into the caller's text, which must outlive it; text of blanks alone gives an
// empty view.
std::string_view skip_blanks(std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && is_blank(v[i])) ++i;
    return v.substr(i);
}

// A character as a "%c" shows it; a string end shows as nothing.
std::string quoted_char(char c) { return c == '\0' ? std::string() : std::string(1, c); }

// Every refusal goes through here, so result and message stay together. Nothing clears the message
// on acceptance, so it means something only right after a refusal.
check_result refuse(check_state& s, std::string text) {
    s.message = std::move(text);
    return check_result::refuse;
}

check_result invalid_construct(check_state& s, char c, std::int64_t position) {
    return refuse(s, "Error: Invalid construct using '" + quoted_char(c) + "' at character position " +
                         std::to_string(position));
}

bool is_pin(std::string_view pn) { return equal_blind(pn, "PIN"); }
bool is_node(std::string_view pn) { return equal_blind(pn, "NODE"); }

} // namespace

check_result ValChipName(check_state& s, std::string_view value) {
    if (value.empty()) return refuse(s, "Error: The CHIP NAME descriptor must be input.");
    for (char c : value)
        if (!is_name_char(c))
            return refuse(s, "Error: Character '" + quoted_char(c) + "' is not allowed in Chip Name");
    // Indexing is valid because the empty name was refused above.
    if (is_digit(value[0]))
        return refuse(s, "Error: Numeric first character '" + quoted_char(value[0]) + "' is not allowed in Chip Name");
    return check_result::accept;
}

check_result ValDeviceName(check_state& s, std::string_view value) {
    if (value.empty())
        return refuse(s, "Error: The DEVICE NAME descriptor must be selected.    [Press F2=Choices]");
    return check_result::accept;
}

check_result ValPINNODE(check_state& s, std::string_view pn, std::string_view number) {
    // Set before any test, so a refused P/N still leaves the row counted as used.
    s.row_used = true;
    // Keeps at most four characters, the length of "NODE"; the later checks choose the maximum by
    // this copy and put it into their messages.
    s.current_pn = std::string(pn.substr(0, 4));
    if (is_node(pn) || is_pin(pn)) {
        s.dflt_pn = std::string(pn);
        return check_result::accept;
    }
    if (!pn.empty()) return refuse(s, "Error: Invalid input.                    [Press F2 for valid choice list ]");
    // The P/N is empty at this point, so any Number text has nothing to belong to.
    if (!number.empty()) return refuse(s, "Error: 'PIN' / 'NODE' must be defined when Number is declared ");
    s.row_used = false;
    s.dflt_pn.clear();
    return check_result::accept;
}

// Checks form, not values. An empty list passes, and callers decide what that means.
check_result check_numlist_syntax(check_state& s, std::string_view list, int start) {
    for (char c : list)
        if (!is_digit(c) && c != '.' && c != ',')
            return refuse(s, "Error: Character '" + quoted_char(c) + "' is not allowed");
    if (list.empty()) return check_result::accept;
    if (list[0] == '.' || list[0] == ',') return invalid_construct(s, list[0], start);

    int dots = 0;   // since the last comma
    int commas = 0; // since the last digit
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (c == '.') {
            ++dots;
            const bool next_is_dot = i + 1 < list.size() && list[i + 1] == '.';
            // The first dot of a part needs a second right behind it, and a third is refused
            // wherever it stands, because digits do not reset the count. So "1...2" fails at index
            // 3 and "1..2..3" at index 4.
            if ((dots == 1 && !next_is_dot) || dots == 3)
                return invalid_construct(s, '.', static_cast<std::int64_t>(start) + static_cast<std::int64_t>(i));
        } else if (c == ',') {
            dots = 0;
            // Dots do not reset this count, just digits do, so "1,..,2" is refused as consecutive
            // commas.
            if (++commas == 2) return refuse(s, "Error: Consecutive ',' not allowed, check syntax format in manual");
        } else {
            commas = 0;
        }
    }
    const char last = list.back();
    // Catches what the loop lets through at the end: in "1.." both dots pass as a pair, but the
    // range has no last number.
    if (last == '.' || last == ',')
        return invalid_construct(s, last, static_cast<std::int64_t>(start) + static_cast<std::int64_t>(list.size() - 1));
    return check_result::accept;
}

// Expects a list that passed check_numlist_syntax: characters other than digits, dots and commas
// are dropped here without a message. It works out count, minimum and maximum and does not store
// the numbers, so 1..9999 costs no more than 1..2.
check_result parse_numlist(check_state& s, std::string_view list) {
    number_list out;
    // One item per comma-separated part: a single run, or the first and last
    // runs of a range joined by dots. An empty run stands for 0.
    std::size_t pos = 0;
    while (true) {
        std::size_t comma = list.find(',', pos);
        std::string_view item = list.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        int values[2] = {0, 0};
        int runs = 0;
        std::size_t i = 0;
        while (true) {
            std::string digits;
            while (i < item.size() && item[i] != '.') {
                if (is_digit(item[i])) digits += item[i];
                ++i;
            }
            // Refusing more than four digits before the conversion keeps values at 9999 or below,
            // well inside an int. Leading zeros count as digits.
            if (digits.size() > 4)
                return refuse(s, "Error: Number = " + digits + " exceeds Max. allowed PINS = " + std::to_string(s.max_pins));
            const int value = digits.empty() ? 0 : std::atoi(digits.c_str());
            if (value < out.minimum) out.minimum = value;
            if (value > out.maximum) out.maximum = value;
            values[runs == 0 ? 0 : 1] = value;
            ++runs;
            if (i >= item.size()) break;
            while (i < item.size() && item[i] == '.') ++i; // the dots between the ends of a range
        }
        // The absolute difference lets a range run either way: "9..2,12" gives |2 - 9| + 1 = 8,
        // plus 1 for the 12, so 9.
        if (runs == 1)
            out.count += 1;
        else
            out.count += std::abs(values[1] - values[0]) + 1;
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    // Stored at the end, so a refused list leaves the previous result in place.
    s.list = out;
    return check_result::accept;
}

// Returns skip where the Name should not be examined either: moving backward, an empty Number in
// an unused row, or a lone "?".
check_result check_pin_number(check_state& s, std::string_view number, bool backward) {
    if (backward) return check_result::skip;
    if (number.empty()) {
        if (!s.row_used) return check_result::skip;
        return refuse(s, "Error: The PIN/NODE Number must be input.");
    }
    // Positions in messages count from the first character that is not blank. A Number of blanks
    // alone becomes an empty list, which parses as 0 and is refused by the minimum test.
    const std::string_view v = skip_blanks(number);
    if (!v.empty() && v[0] == '?') {
        if (v.size() == 1) return check_result::skip;
        return refuse(s, "Error: Only solitary '?' character allowed on PIN / NODE name");
    }
    if (check_numlist_syntax(s, v, 0) == check_result::refuse) return check_result::refuse;
    if (parse_numlist(s, v) == check_result::refuse) return check_result::refuse;
    // Also catches a range end left out before a comma, as in "1..,2", because it was read as 0.
    if (s.list.minimum < 1)
        return refuse(s, "Error: minimum " + s.current_pn + " Number (= " + std::to_string(s.list.minimum) +
                             ") can not be less that 1");
    if (is_pin(s.current_pn) && s.list.maximum > s.max_pins)
        return refuse(s, "Error: Number = " + std::to_string(s.list.maximum) + " exceeds Max. allowed PINS = " +
                             std::to_string(s.max_pins));
    if (is_node(s.current_pn) && s.list.maximum > s.max_nodes)
        return refuse(s, "Error: Number = " + std::to_string(s.list.maximum) + " exceeds Max. allowed NODES = " +
                             std::to_string(s.max_nodes));
    // Copied out of s.list because a bracket list in the name overwrites s.list before the counts
    // are compared.
    s.number_count = s.list.count;
    return check_result::accept;
}

check_result ValPinNumber(check_state& s, std::string_view number, bool backward) {
    const check_result r = check_pin_number(s, number, backward);
    return r == check_result::skip ? check_result::accept : r;
}

namespace {

// Relies on number_count from a Number check that has just accepted; ValPinName sees to that
// order.
check_result name_rules(check_state& s, std::string_view name, bool backward) {
    if (backward) return check_result::skip;
    if (name.empty()) {
        if (!s.row_used) return check_result::skip;
        return refuse(s, "Error: The PIN/NODE Name must be input.");
    }
    const std::string_view v = skip_blanks(name);
    std::size_t i = 0;
    if (i < v.size() && v[i] == '/') ++i;
    // A name that ends here, such as "/", yields '\0', which fails the letter test and shows as ''
    // in the message.
    const char first = i < v.size() ? v[i] : '\0';
    if (!is_letter(first))
        return refuse(s, "Error: First character, '" + quoted_char(first) + "', of signal name must be Alphabetic");

    const std::size_t open = v.find('[', i);
    const std::size_t part_end = open == std::string_view::npos ? v.size() : open;
    for (std::size_t k = i; k < part_end; ++k)
        if (!is_name_char(v[k]))
            return refuse(s, "Error: Character '" + quoted_char(v[k]) + "' is not allowed in PIN/NODE Name");
    // Without brackets, one name may stand for any count of numbers.
    if (open == std::string_view::npos) return check_result::accept;

    // The text up to the first ']' after the '[' is a number list; what
    // follows that ']' is not examined.
    const std::size_t close = v.find(']', open + 1);
    if (close == std::string_view::npos) return refuse(s, "Error: Closing brace ']' not found ");
    const std::string_view list = v.substr(open + 1, close - open - 1);
    // The start is the index just after the '[', so positions refer to the whole name: in
    // "/Q[1.2]" the list starts at 3 and the dot is reported at 4.
    if (check_numlist_syntax(s, list, static_cast<int>(open + 1)) == check_result::refuse) return check_result::refuse;
    if (parse_numlist(s, list) == check_result::refuse) return check_result::refuse;

    // Only the count matters here. Indexes have no minimum or maximum test, so D[0..3] is four
    // names.
    const std::int64_t names = s.list.count;
    if (s.number_count < names)
        return refuse(s, "Error: Defined " + s.current_pn + " numbers (=" + std::to_string(s.number_count) +
                             ") are less than the declared names(=" + std::to_string(names) + ")");
    if (s.number_count > names)
        return refuse(s, "Error: Defined " + s.current_pn + " numbers (=" + std::to_string(s.number_count) +
                             ") are greater than the declared names(=" + std::to_string(names) + ")");
    return check_result::accept;
}

} // namespace

check_result ValPinName(check_state& s, std::string_view number, std::string_view name, bool backward) {
    const check_result n = check_pin_number(s, number, backward);
    // A refused Number ends the check with its own message, and a skipped one accepts the field
    // without looking at the name.
    if (n != check_result::accept) return n == check_result::skip ? check_result::accept : n;
    const check_result r = name_rules(s, name, backward);
    return r == check_result::skip ? check_result::accept : r;
}

check_result ValPaired(check_state&, std::string_view) { return check_result::accept; }

check_result ValStorage(check_state& s, std::string_view value) {
    // Stored without any test, so an empty value clears the remembered default.
    s.dflt_storage = std::string(value);
    return check_result::accept;
}

check_result ValIO(check_state& s, std::string_view value) {
    s.dflt_io = std::string(value);
    return check_result::accept;
}
