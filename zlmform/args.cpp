/*
 * Fills a run_config from the arguments strictly by position, so a later one can only be given
 * after the earlier ones, and any not given keep the defaults of the struct. The two text helpers
 * keep no state.
 */
#include "zlmform/args.h"

#include <algorithm>

#include "common/text.h"
#include "platform/files.h"

long read_decimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    // The cap applies after each digit, so value * 10 + 9 never passes 10000009 and a long run of
    // digits cannot overflow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1000000L); // large enough to clamp later
    return negative ? -value : value;
}

// For example "work/adder.v2.zlm" gives "_adder", and an empty output gives just "_".
std::string default_chip_name(std::string_view output) {
    const std::size_t slash = output.rfind('/');
    std::string_view base = slash == std::string_view::npos ? output : output.substr(slash + 1);
    base = base.substr(0, base.find('.'));
    return "_" + std::string(base);
}

run_config parse_command_line(const std::vector<std::string>& args) {
    run_config c;
    if (!args.empty()) {
        c.next_program = args[0];
        if (equal_blind(args[0], "CTL")) c.mode = form_mode::ctl;
    }
    if (args.size() >= 2) {
        c.output = os_dos_path(args[1]);
        c.output_given = true;
    }
    if (args.size() >= 3) {
        const std::string dir = os_dos_path(args[2]);
        c.help_file = dir + "/ZLMFORM.HLP";
        c.list_file = dir + "/TXT.KVL";
    }
    // The clamp makes "-5" row 0 and "7" row 1.
    if (args.size() >= 4) c.top_row = static_cast<int>(std::clamp(read_decimal(args[3]), 0L, 1L));
    return c;
}
