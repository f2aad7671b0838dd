/*
 * Turns the command line into one shared run_options record and reports what was wrong with it.
 * parse_args sorts the words into classes, takes the input and output kinds from the first two,
 * applies the options and then looks for clashing file names. It prints nothing and only queues
 * entries. report_arg_errors, called afterwards, raises these entries and, after an error or a
 * request for help, shows the help text and ends the program.
 */
#include "condense/args.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "common/log.h"
#include "common/text.h"
#include "common/msg.h"
#include "common/unwind.h"
#include "platform/files.h"

namespace {

// Once seven entries are queued, later ones are dropped, so the earliest problems are reported.
constexpr std::size_t max_entries = 7;
constexpr std::size_t max_entry_text = 79;

run_options& state() {
    static run_options o;
    return o;
}

std::string lower_copy(std::string_view w) {
    std::string s(w);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Kind 1 is raised as an error and leads to the help text and exit, kind 2 is only a warning;
// number selects the message and text fills it.
void add_entry(int kind, int number, std::string_view text) {
    run_options& o = state();
    if (o.errors.size() >= max_entries) return;
    o.errors.push_back({kind, number, std::string(text.substr(0, max_entry_text))});
}

// Two names stand for one file: the same text blind to case, or the
// same file on disk.
bool same_name(const std::string& a, const std::string& b) {
    // A name that is not set, such as an unused log, clashes with nothing.
    if (a.empty() || b.empty()) return false;
    return equal_blind(a, b) || os_same_file(a, b);
}

bool all_digits(std::string_view w) {
    if (w.empty()) return false;
    for (char c : w)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

const char* kind_name(int kind) {
    switch (kind) {
    case kind_tre: return "KAVRIN2.TRE";
    case kind_pla: return "KAVRIN2.PLA";
    default: return "KAVRIN2.BLF";
    }
}

// An unset kind gets .BLF as well.
const char* kind_ext(int kind) {
    switch (kind) {
    case kind_tre: return ".TRE";
    case kind_pla: return ".PLA";
    default: return ".BLF";
    }
}

} // namespace

run_options& run_opts() { return state(); }
void run_opts_reset() { state() = run_options{}; }

// The whole word must match, blind to case: -LOG is found, -lo is not. The hyphen counts, so tre
// names a kind and -tre is an option.
int arg_kind(std::string_view word) {
    static const struct {
        const char* word;
        int cls;
    } table[] = {
        {"-help", arg_help}, {"-?", arg_help},     {"tre", arg_tre},       {"pla", arg_pla},     {"blif", arg_blif},
        {"-log", arg_log},   {"-pla", arg_opt_pla}, {"-tre", arg_opt_tre}, {"-auxi", arg_auxi},  {"-auxo", arg_auxo},
        {"-xor", arg_xor},   {"-min", arg_min},     {"-mo", arg_mo},       {"-typef", arg_typef}, {"-a", arg_a},
        {"-ao", arg_ao},     {"-ah", arg_ah},       {"-al", arg_al},       {"-d", arg_d},         {"-t", arg_t},
        {"-dt", arg_dt},     {"-p", arg_p},         {"-1eqn", arg_1eqn},   {"-debug", arg_debug},
    };
    const std::string w = lower_copy(word);
    for (const auto& e : table)
        if (w == e.word) return e.cls;
    return arg_other;
}

// Several of these options may be set at once, and the order of the tests decides: -ah with -al
// gives 1. -min also sets a, so alone it gives 4.
int polarity_mode() {
    const run_options& o = state();
    if (o.ao) return 3;
    if (o.al) return 1;
    if (o.ah) return 2;
    if (o.a) return 4;
    return 0;
}

// Without a text the name is base plus extension. With extension .log and base B, out/ gives
// out/B.log, d.x/name gives d.x/name.log and out.txt stays as it is.
std::string make_file_name(const std::string* text, std::string_view base, std::string_view extension) {
    if (!text || text->empty()) return std::string(base) + std::string(extension);
    const std::string& t = *text;
    if (t.back() == '\\' || t.back() == '/') return t + std::string(base) + std::string(extension);
    const std::size_t sep = t.find_last_of("\\/");
    // Only the part after the last separator is searched, so a dot in a directory name does not
    // pass for an extension.
    const std::size_t last_start = sep == std::string::npos ? 0 : sep + 1;
    if (t.find('.', last_start) != std::string::npos) return t;
    return t + std::string(extension);
}

// Gives the index of the last dot. A name without one is changed: abc becomes abc. and the result
// is 3.
std::size_t ext_pos(std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) return dot;
    name += '.';
    return name.size() - 1;
}

void parse_args(int argc, char** argv, std::string_view tag) {
    run_options& o = state();
    // Only the errors are cleared; other settings stay from an earlier call unless run_opts_reset
    // is called.
    o.errors.clear();
    // Skips the program name, so argc must be at least 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<int> cls;
    for (const std::string& a : args) {
        cls.push_back(arg_kind(a));
        // Help wins over everything else: the first such word ends parsing before any check, and
        // its entry is the only one queued.
        if (cls.back() == arg_help) {
            o.help = true;
            o.errors.push_back({21, 0, ""});
            return;
        }
    }
    const std::size_t n = args.size();
    // With fewer than two words only their number is reported, and the option loop, which starts
    // at index 2, does not run.
    if (n < 2) {
        add_entry(1, 114, std::to_string(n));
    } else {
        if (args[0][0] == '-') add_entry(1, 115, args[0]);
        if (args[1][0] == '-') add_entry(1, 115, args[1]);
    }
    // This also looks at words that follow an option, so -p -5 queues 116 here and 108 below.
    for (std::size_t i = 2; i < n; ++i)
        if (args[i][0] == '-' && cls[i] == arg_other) add_entry(1, 116, args[i]);

    if (n >= 2) {
        // The class is stored directly as the kind, so arg_tre to arg_blif must be consecutive and
        // share their values with the kinds.
        o.input_kind = cls[0] >= arg_tre && cls[0] <= arg_blif ? cls[0] : kind_unset;
        o.output_kind = cls[1] >= arg_tre && cls[1] <= arg_blif ? cls[1] : kind_unset;
        if (o.input_kind == kind_unset) add_entry(1, 117, args[0]);
        if (o.output_kind == kind_unset) add_entry(1, 118, args[1]);
        if (o.input_kind != kind_unset) o.input = kind_name(o.input_kind);
        if (o.output_kind != kind_unset) o.output = kind_name(o.output_kind);
        // The defaults cross over: the auxiliary input takes the output's name and the reverse.
        // They are copied before the options run, so a later -tre or -pla does not change them.
        o.aux_input = o.output;
        o.aux_output = o.input;
        const std::size_t dot = o.input.rfind('.');
        // Taken from the default name, before an option can rename the input: KAVRIN2.TRE gives
        // KAVRIN2.
        o.base = dot == std::string::npos ? o.input : o.input.substr(0, dot);
        if (o.base.empty()) o.base = "KAVRIN2";
    }

    // Indexed by class, so each option's class must stay below 64.
    bool seen[64] = {};
    bool input_named = false, output_named = false;
    for (std::size_t i = 2; i < n; ++i) {
        const int c = cls[i];
        if (c < arg_log) continue; // stray words (and kind words) are ignored
        if (seen[c]) continue;     // each option once; a repeated one's value word is stray
        seen[c] = true;
        // A word with a leading hyphen is not taken as a value: in -log -min the log gets its
        // default name and -min still counts.
        const bool has_value = i + 1 < n && args[i + 1][0] != '-';
        const std::string* value = nullptr;
        // Moves i onto the value so that the loop does not look at it again; value stays null when
        // there is none, which selects the default name.
        auto take_value = [&] {
            if (has_value) value = &args[++i];
        };
        switch (c) {
        case arg_log:
            take_value();
            o.log = make_file_name(value, tag, ".log");
            break;
        case arg_opt_tre:
            take_value();
            // With the kinds tre pla, -tre names the input and -pla the output; with pla tre it is
            // the other way round.
            if (o.input_kind == kind_tre) {
                o.input = make_file_name(value, "KAVRIN2", ".TRE");
                input_named = true;
            } else {
                o.output = make_file_name(value, o.base, ".TRE");
                output_named = true;
            }
            break;
        case arg_opt_pla:
            take_value();
            if (o.output_kind == kind_tre) {
                o.input = make_file_name(value, "KAVRIN2", ".PLA");
                input_named = true;
            } else {
                o.output = make_file_name(value, o.base, ".PLA");
                output_named = true;
            }
            break;
        case arg_auxi:
            take_value();
            o.auxi = true;
            o.aux_input = make_file_name(value, o.base, ".aux");
            break;
        case arg_auxo:
            take_value();
            o.auxo = true;
            o.aux_output = make_file_name(value, o.base, kind_ext(o.input_kind));
            break;
        case arg_xor: o.xor_split = o.processing = true; break;
        case arg_min: o.min = o.xor_split = o.a = o.processing = true; break;
        case arg_mo: o.mo = o.processing = true; break;
        case arg_typef: o.typef = true; break;
        case arg_a: o.a = o.processing = true; break;
        case arg_ao: o.ao = o.processing = true; break;
        case arg_ah: o.ah = o.processing = true; break;
        case arg_al: o.al = o.processing = true; break;
        case arg_d: o.d = o.processing = true; break;
        case arg_t: o.t = o.processing = true; break;
        case arg_dt: o.dt = o.processing = true; break;
        case arg_1eqn: o.one_eqn = true; break;
        case arg_debug: o.debug = true; break;
        // i moves on only for an accepted number; a refused word stays behind and is passed over
        // as stray.
        case arg_p:
            // A limit below 2 cannot shrink a sum: it is refused like a
            // word that is no number.
            if (i + 1 < n && all_digits(args[i + 1]) && std::strtol(args[i + 1].c_str(), nullptr, 10) >= 2) {
                const long v = std::strtol(args[++i].c_str(), nullptr, 10);
                // Capped to fit 16 bits: 40000 becomes 32767.
                o.p = static_cast<std::int16_t>(v > 32767 ? 32767 : v);
                o.processing = true;
            } else {
                add_entry(2, 108, i + 1 < n ? args[i + 1] : std::string());
            }
            break;
        default: break;
        }
    }
    // Tested after the loop, so the order of the options does not matter.
    if (o.processing && o.typef) add_entry(1, 119, "");

    // No output may be an input: names are compared blind to case and, where
    // the files exist, by identity.
    if (!o.log.empty() && (same_name(o.log, o.output) || same_name(o.log, o.input) ||
                           (o.auxi && same_name(o.log, o.aux_input)))) {
        // A clash of the log is only a warning, because a default name can replace it.
        add_entry(2, 103, o.log);
        o.log = std::string(tag) + ".log";
    }
    // Default names clash only where the kinds agree, a direction that is
    // refused later anyway.
    const bool io_clash = same_name(o.output, o.input) && (output_named || input_named || o.input_kind != o.output_kind);
    // The message names the side the user chose: 104 for a named input, 105 for a named output or
    // when neither was named, and both when both were.
    if (io_clash && (output_named || !input_named)) add_entry(1, 105, o.output);
    if (io_clash && input_named) add_entry(1, 104, o.input);
    // Checked only when the option was given, since the default is itself a copy of the output
    // name.
    if (o.auxi && (same_name(o.aux_input, o.input) || same_name(o.aux_input, o.output)))
        add_entry(1, 106, o.aux_input);
    if (o.auxo && (same_name(o.aux_output, o.output) || same_name(o.aux_output, o.input) ||
                   (o.auxi && same_name(o.aux_output, o.aux_input))))
        add_entry(1, 107, o.aux_output);
}

// Returns only when nothing but warnings, or nothing at all, was queued.
void report_arg_errors() {
    run_options& o = state();
    bool show_help = false;
    for (const arg_entry& e : o.errors) {
        if (e.kind == 21) {
            show_help = true;
        } else if (e.kind == 1) {
            show_help = true;
            // Each unwind is caught within the loop; otherwise the first error would hide the
            // rest.
            try {
                error_if(true, e.number, e.text);
            } catch (const phase_unwind&) {
            }
        } else if (e.kind == 2) {
            warn_if(true, e.number, e.text);
        }
    }
    if (!show_help) return;
    msg_print(101, 0);
    std::fputs("more...", stdout);
    // The prompt has no newline, so without the flush it could stay in the buffer while the
    // program waits for input.
    std::fflush(stdout);
    std::fgetc(stdin);
    msg_print(102);
    // std::exit does not unwind the stack, so the log is closed by hand. The exit code is 1 for a
    // plain help request too.
    log_close();
    std::fflush(nullptr);
    std::exit(1);
}
