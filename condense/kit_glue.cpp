#include "condense/kit_glue.h"

#include <array>
#include <bit>

#include "common/heap.h"
#include "common/msg.h"
#include "common/zalloc.h"
#include "condense/pla_reader.h"
#include "condense/kit/cube.h"
#include "condense/kit/kit_hooks.h"

namespace {

void glue_fatal(int number, const std::string& text) {
    if (number == kit_msg_set_size) fatal_if(true, 1601);
    fatal_if(true, kit_msg_failure, text);
}

std::string row_text(const cube_desc& d, const set_word* cube) {
    static constexpr char input_chars[] = "?01-";
    std::string text;
    for (int k = 0; k < d.inputs; ++k) text += input_chars[cube_var(cube, k)];
    text += ' ';
    for (int j = 0; j < d.outputs; ++j) text += cube_output(d, cube, j) ? '1' : '0';
    return text;
}

std::string glue_cube_text(const cube_desc& d, const set_word* cube) { return row_text(d, cube); }

} // namespace

int bit_count(unsigned char byte) {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(std::popcount(static_cast<unsigned>(i)));
        return t;
    }();
    return table[byte];
}

const std::string& cube_text_1(const cube_desc& d, const set_word* cube) {
    static std::string buffer;
    buffer = row_text(d, cube);
    return buffer;
}

const std::string& cube_text_2(const cube_desc& d, const set_word* cube) {
    static std::string buffer;
    buffer = row_text(d, cube);
    return buffer;
}

void kit_glue_init() {
    kit_hooks h = kit_default_hooks();
    h.alloc = zcalloc;
    h.release = [](void* p) { zfree(p); };
    h.fatal = glue_fatal;
    h.bit_count = bit_count;
    h.cube_text = glue_cube_text;
    h.read_char = pla_getc;
    h.unread_char = pla_ungetc;
    // The counted allocation lets blocks of up to 65530 bytes through, but
    // the heap under it grants no more than its own largest request: that
    // one limit keeps every cover inside what the heap can hand out.
    h.block_limit = zmalloc_max_request;
    kit_set_hooks(h);
}
