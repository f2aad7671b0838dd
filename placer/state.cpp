/*
 * Holds the one run state R and the small helpers around it: resetting, the page budget, bit sets,
 * and text output to the report and console. The sets and the trace word number their members from
 * the top bit of each byte, so they must be accessed through these helpers.
 */
#include "placer/state.h"

#include "placer/msg.h"

namespace placer {

run_state R;

// Rebuilds R in place, so its address stays valid, but pointers to symbols, pages or records taken
// earlier do not.
void reset_run_state() {
    R.~run_state();
    new (&R) run_state();
}

void reset_run_state_keep_io() {
    std::FILE* console = R.console;
    std::FILE* input = R.input;
    long long free_space = R.free_space_override;
    std::string self = R.self_path;
    long long budget = R.page_budget;
    reset_run_state();
    R.console = console;
    R.input = input;
    R.free_space_override = free_space;
    R.self_path = self;
    R.page_budget = budget;
}

// A request equal to the remaining budget still succeeds and leaves 0. A refused one leaves the
// budget as it was.
bool take_page(long long bytes) {
    if (bytes > R.page_budget) {
        Msg("MEM.ERR", "", "");
        return false;
    }
    R.page_budget -= bytes;
    return true;
}

bool trace_on(int member) {
    if (member < 0 || member > 15) return false;
    // Member 11 gives 8 + 7 - 3 = bit 12, so -X 4096 turns on the pair trace.
    int bit = (member / 8) * 8 + 7 - (member % 8);
    return (R.trace >> bit) & 1;
}

template <int Bytes> void set_incl(byte_set<Bytes>& s, int n) {
    if (n < 0 || n >= byte_set<Bytes>::members) {
        rpt(rj(n, 6));
        return;
    }
    s.b[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(0x80 >> (n % 8));
}
template <int Bytes> void set_excl(byte_set<Bytes>& s, int n) {
    if (n < 0 || n >= byte_set<Bytes>::members) {
        rpt(rj(n, 6));
        return;
    }
    s.b[static_cast<std::size_t>(n / 8)] &= static_cast<std::uint8_t>(~(0x80 >> (n % 8)));
}
// The template bodies are visible only in this source, so a set of another size needs its own
// lines here.
template void set_incl<32>(sym_set&, int);
template void set_excl<32>(sym_set&, int);
template void set_incl<28>(input_set&, int);
template void set_excl<28>(input_set&, int);

static int fan_bit(int n) { return (n / 8) * 8 + 7 - (n % 8); }
void fan_incl(std::uint16_t& s, int n) {
    if (n < 0 || n > 15) {
        rpt(rj(n, 6));
        return;
    }
    s = static_cast<std::uint16_t>(s | (1u << fan_bit(n)));
}
void fan_excl(std::uint16_t& s, int n) {
    if (n < 0 || n > 15) {
        rpt(rj(n, 6));
        return;
    }
    s = static_cast<std::uint16_t>(s & ~(1u << fan_bit(n)));
}
bool fan_has(std::uint16_t s, int n) { return n >= 0 && n <= 15 && ((s >> fan_bit(n)) & 1); }

std::string rj(long long v, int width) { return rj(std::to_string(v), width); }
// Text wider than the column is written whole and pushes the rest of the line to the right.
std::string rj(std::string_view s, int width) {
    std::string out;
    if (static_cast<int>(s.size()) < width) out.assign(static_cast<std::size_t>(width) - s.size(), ' ');
    out += s;
    return out;
}
void rpt(std::string_view s) {
    if (R.report) std::fwrite(s.data(), 1, s.size(), R.report.get());
}
void con(std::string_view s) { std::fwrite(s.data(), 1, s.size(), R.console); }
void rpt_nl() { rpt("\n"); }
void con_nl() { con("\n"); }
char block_letter(int b) { return static_cast<char>('A' + b - 1); }

}  // namespace placer
