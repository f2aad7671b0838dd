#include "placer/msg.h"
#include "placer/passes.h"
#include "placer/reports.h"
#include "placer/symtab.h"
#include "platform/files.h"

namespace placer {

// Rewrites Placer.PLC: a line per symbol with a number, then the
// "Flags Used:" lines. Written beside and renamed into place.
void Pass_h() {
    const std::string name = "Placer.PLC", tmp = "Placer.PLC.new";
    file_ptr f = os_create(tmp, "w");
    if (!f) output_failed(name);
    std::string text;
    for (int i = 0; i <= R.last_sym; ++i) {
        sym* s = Idx_sym(i);
        if (!s || s->value <= 0) continue;
        // Lines are ended by the next one; the "Flags Used:" block's two
        // line ends end the last and leave one empty line.
        if (!text.empty()) text += "\n";
        bool pin = s->value <= R.pin_count;
        text += pin ? "PIN " + std::to_string(s->value) : "NODE " + std::to_string(s->value - R.pin_count);
        text += " " + std::string(sym_name(*s)) + " ";
        if (s->block >= 1 && s->block <= max_blocks && s->cell >= 1) text += block_letter(s->block) + std::to_string(s->cell);
        else text += "-";
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
    Flags_used(1, f.get());
    ok = os_close(f) && ok;
    if (!ok || !os_rename(tmp, name, false)) {
        os_remove(tmp);
        output_failed(name);
    }
}

}  // namespace placer
