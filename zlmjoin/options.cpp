/*
 * Walks the argument words from left to right and writes each recognised option straight into the
 * options record. An error is remembered without stopping the scan, so options before and after a
 * bad one still take effect although the result is false. Fields whose option does not occur keep
 * the values the caller put there.
 */
#include "zlmjoin/options.h"

#include <cctype>
#include <cstdlib>

namespace {

// The letters whose value may be attached or be the next word: "-oout" and "-o out" mean the same.
bool takes_value(char c) {
    switch (c) {
    case 'b': case 'e': case 'f': case 'l': case 'o': case 'p': case 'r': case 'x': return true;
    default: return false;
    }
}

int number_of(const std::string& s) { return std::atoi(s.c_str()); }

} // namespace

bool scan_options(const std::vector<std::string>& args, zj_options& opt) {
    bool error = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.empty() || a[0] != '-') break; // words after the options are not read
        if (a == "--") break;
        if (a.size() < 2) {
            error = true;
            continue;
        }
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(a[1])));
        bool has_value = false;
        std::string value;
        if (takes_value(c)) {
            if (a.size() > 2) {
                value = a.substr(2);
                has_value = true;
            } else if (i + 1 < args.size()) {
                if (!args[i + 1].empty() && args[i + 1][0] == '-') {
                    error = true; // the value would be an option
                    // The index still stands on the option, so the word with the '-' is scanned
                    // next as an option of its own: "-o -d" reports an error, leaves the output
                    // alone and sets vexadebug.
                    continue;
                }
                value = args[++i];
                has_value = true;
            }
        }
        switch (c) {
        // Without a value the setting is 1, which happens only when the option is the last word. A
        // value that is not a number counts as 0, so "-b on" turns the bell off.
        case 'b': opt.bell = has_value ? number_of(value) : 1; break;
        case 'x': opt.debug = has_value ? number_of(value) : 1; break;
        case 'd': opt.vexadebug = true; break;
        case 'n': opt.null_flag = true; break;
        case 'z': opt.kludge = true; break;
        case 'e':
            if (value.empty())
                error = true;
            else
                opt.editor = value;
            break;
        case 'f':
            opt.first = true;
            opt.retc = value;
            // The option may stand without a value; first is then set while retc_known is false.
            opt.retc_known = !value.empty();
            break;
        case 'l':
            opt.log = true;
            opt.logfile = value;
            break;
        case 'o':
        case 'r':
            if (value.empty()) {
                // Without a name, an output given earlier stays and only the restart is cancelled.
                opt.restart = false;
            } else {
                opt.output = value;
                // A later -o with a name does not clear this: "-r a -o b" leaves output b with
                // restart on.
                if (c == 'r') opt.restart = true;
            }
            break;
        case 'p':
            if (!value.empty()) {
                opt.device_given = true;
                opt.device = value;
            }
            break;
        default: error = true; break;
        }
    }
    return !error;
}

std::string usage_text() {
    std::string s = "\nusage: zlmjoin [-opt] [-opt arg] [retC]\n\n\n";
    s += "-b number          bell: 0 = off (default), 1 = on\n";
    s += "-d                 Sets VEXA debug mode\n";
    s += "-e editor          The editor to use (defaults to ed.exe)\n";
    s += "-f integer         First time flag and declaration of retC.\n";
    s += "-l logfile         The log file (indicates parse error)\n";
    s += "-n                 Null flag -- used to avoid usage message\n";
    s += "-o outputfile      The name of the output file\n";
    s += "-r outputfile      Same as -o, but with restart\n";
    s += "-p device          The device type for the design\n\n";
    s += "retC               An integer value that carries state\n";
    s += "                   information between separate processes\n\n";
    s += "If no arguments this usage message appears\n";
    s += "Command line is not case sensitive\n";
    s += "version: (V 1.2.47)\n";
    return s;
}
