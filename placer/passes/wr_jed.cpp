#include <vector>

#include "placer/msg.h"
#include "placer/passes.h"
#include "platform/files.h"

namespace placer {

namespace {

std::string hex4(unsigned v) {
    static const char* d = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = d[v & 15];
    return s;
}

}  // namespace

// The JEDEC fuse map base + ".jed": n x H fuses, fuse (b - 1) x H + c - 1
// set when cell c of block b holds a symbol.
void Wr_jed() {
    int n = std::min<int>(std::max<int>(R.n_blocks, 0), max_blocks);
    int H = std::min<int>(std::max<int>(R.highest_cell, 0), max_cell);
    std::vector<char> fuse(static_cast<std::size_t>(n * H), '0');
    for (int b = 1; b <= n; ++b)
        for (int c = 1; c <= H; ++c)
            if (R.sm[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)].sym_no >= 0) fuse[static_cast<std::size_t>((b - 1) * H + c - 1)] = '1';
    unsigned sum = 0;
    for (std::size_t k = 0; k < fuse.size(); k += 8) {
        unsigned byte = 0;
        for (std::size_t i = 0; i < 8 && k + i < fuse.size(); ++i)
            if (fuse[k + i] == '1') byte |= 1u << i;
        sum += byte;
    }
    // The design specification field: its first word is the device word readers look for.
    std::string body = "\x02" + R.dev.name + " placer fuse map of " + R.design_name + "*\n";
    body += "QF" + std::to_string(fuse.size()) + "*\n";
    body += "F0*\n";
    if (!fuse.empty()) body += "L0 " + std::string(fuse.begin(), fuse.end()) + "*\n";
    body += "C" + hex4(sum & 0xFFFF) + "*\n";
    body += "\x03";
    unsigned tsum = 0;
    for (unsigned char ch : body) tsum += ch;
    body += hex4(tsum & 0xFFFF) + "\n";
    const std::string name = R.base_name + ".jed";
    const std::string tmp = name + ".new";
    file_ptr f = os_create(tmp, "wb");
    if (!f) output_failed(name);
    bool ok = std::fwrite(body.data(), 1, body.size(), f.get()) == body.size();
    ok = os_close(f) && ok;
    if (!ok || !os_rename(tmp, name, false)) {
        os_remove(tmp);
        output_failed(name);
    }
}

}  // namespace placer
