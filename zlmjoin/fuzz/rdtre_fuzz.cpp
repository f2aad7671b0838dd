// Loading any bytes as a parse tree into the input side, then detecting
// conflicts against a small output design and writing the merge.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "common/profile.h"
#include "platform/files.h"
#include "zlmjoin/conflicts.h"
#include "zlmjoin/merge.h"
#include "zlmjoin/rdtre.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    common_set_program(program_id::zlmjoin);
    const std::string path = "/tmp/zlmjoin_rdtre_fuzz_" + std::to_string(::getpid()) + ".TRE";
    {
        file_ptr f = os_create(path, "wb");
        if (!f) return 0;
        if (size) std::fwrite(data, 1, size, f.get());
        os_close(f);
    }
    zj_state s;
    item* a = new_pin_item();
    a->pin->name_read = "A";
    a->pin->number_read = 1;
    list_insert(s.out_pins, a);
    if (rdtre(s, path) == 0) {
        s.flags.input_loaded = true;
        detect_conflicts(s);
        merge_headers(s);
        append_input(s);
        move_items(s.out_items, s.in_items, 0x3FFF);
        (void)merged_text(s);
    }
    free_all(s);
    os_remove(path);
    return 0;
}
