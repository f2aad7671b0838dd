// The fuse decoder on small databases, against records worked out by hand:
// fuse classes, switch selections, usage masks, special rows,
// architecture bits and the device rules.
#include <gtest/gtest.h>

#include <string>

#include "common/msg.h"
#include "common/unwind.h"
#include "unburnx/decode.h"
#include "unburnx/tests/pdf_testing.h"

namespace {


// One output (pin 3) with one fuse for each architecture code but 120,
// which another output (pin 4) has; row length 2, fuses 0 to 3 rows.
const std::string arc = R"(1
VEXAARC 2 4 0 2 0 16 0 0
VEXAARC block
1000 2 2 3 4 3 2 6 7 7 2 1 2 -9
2000 1
 1 2 0 2 0 0
   900 2 3 1 0 4 1 1
   -1
-9
4000
 110 1 4 3  111 1 5 3  130 1 6 3  140 1 7 3  141 1 8 3  150 1 9 3
 151 1 10 3  160 1 11 3  161 1 12 3  170 1 13 3  120 1 14 4
-9
-99
)";

struct fixture {
    cpld_device_rec* device = nullptr;
    explicit fixture(const std::string& text, const std::string& name, const std::string& rule_name = "") {
        msg_reset();
        read_result r = read_pdf_text(text, name);
        device = r.device;
        EXPECT_EQ(device->status, pdf_status_good) << r.printed;
        init_fuse_tables(device, rule_name.empty() ? name : rule_name);
    }
    ~fixture() {
        decoder_reset();
        free_device_rec(device);
    }
    // Decodes the fuses of the whole map, in address order.
    void decode(const std::string& map) const {
        for (std::size_t a = 0; a < map.size(); ++a) decode_fuse(static_cast<std::uint16_t>(a), map[a]);
    }
    const out_rec& out(int pin) const {
        for (const out_rec& r : decoder().lis_out_eqn)
            if (r.pin_num == pin) return r;
        ADD_FAILURE() << "no record of pin " << pin;
        static const out_rec none;
        return none;
    }
};

TEST(Decode, FuseCountAndCodeMinimums) {
    fixture f(vexatst_db, "VEXATST");
    // 4 switch fuses, 3 rows of 4, 4 architecture slots.
    EXPECT_EQ(decoder().fuse_count, 20);
    EXPECT_EQ(decoder().code_min[0], 16); // 110
    EXPECT_EQ(decoder().code_min[3], 17); // 130
    EXPECT_EQ(decoder().code_min[1], 0);  // 111: none
}

TEST(Decode, FuseClasses) {
    fixture f(vexatst_db, "VEXATST");
    const int expected[20] = {1, 1, 1, 1, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4};
    for (int a = 0; a < 20; ++a) EXPECT_EQ(fuse_class(static_cast<std::uint16_t>(a)), expected[a]) << a;
}

TEST(Decode, Vexa215InterleavesSpecialRows) {
    fixture f(read_file_text(std::string(SAMPLE_DAT) + "/UNBURNX.PDF"), "VEXA215");
    // Row length 6 from fuse 5; of every eight rows the first four are special.
    for (int row = 0; row < 32; ++row)
        EXPECT_EQ(fuse_class(static_cast<std::uint16_t>(5 + 6 * row)), row % 8 < 4 ? 3 : 2) << row;
    EXPECT_EQ(fuse_class(4), 1);
    EXPECT_EQ(fuse_class(197), 4);
}

TEST(Decode, OutputRecordsAscendByStartRow) {
    fixture f(read_file_text(std::string(SAMPLE_DAT) + "/UNBURNX.PDF"), "VEXA100");
    const auto& outs = decoder().lis_out_eqn;
    ASSERT_EQ(outs.size(), 4u);
    const int pins[] = {7, 8, 9, 10}, starts[] = {4, 6, 12, 14}, blocks[] = {1, 1, 2, 2}, nodes[] = {14, 15, 16, 17};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(outs[i].pin_num, pins[i]);
        EXPECT_EQ(outs[i].start_pterm, starts[i]);
        EXPECT_EQ(outs[i].block_id, blocks[i]);
        EXPECT_EQ(outs[i].node_num, nodes[i]);
        EXPECT_EQ(outs[i].out_type, 1);
        EXPECT_EQ(outs[i].max_pterms, 2);
    }
    // Control rows: OE 0, OE2 1, reset 2, preset 3 in block 1; 8 to 11 in block 2.
    EXPECT_EQ(outs[0].trst_pterm1, 0);
    EXPECT_EQ(outs[0].trst_pterm2, 1);
    EXPECT_EQ(outs[0].reset_pterm1, 2);
    EXPECT_EQ(outs[0].preset_pterm1, 3);
    EXPECT_EQ(outs[3].preset_pterm1, 11);
    EXPECT_EQ(outs[0].clock_pterm1, 0xFFFF);
}

TEST(Decode, StartingFlagsOfTheDeviceRules) {
    struct item {
        const char* rule;
        int flag1, flag2;
    } items[] = {{"VEXA110", 15, 0}, {"VEXA210", 15, 65}, {"VEXATST", 0, 0}};
    for (const item& it : items) {
        fixture f(vexatst_db, "VEXATST", it.rule);
        for (const out_rec& r : decoder().lis_out_eqn) {
            EXPECT_EQ(r.sp_fuse1_flag, it.flag1) << it.rule;
            EXPECT_EQ(r.sp_fuse2_flag, it.flag2) << it.rule;
        }
    }
}

TEST(Decode, StartRowInNoBlockIsFatal) {
    msg_reset();
    read_result r = read_pdf_text(with(vexatst_db, "4 1 2\n", "4 1 7\n"), "VEXATST");
    ASSERT_EQ(r.device->status, pdf_status_good);
    testing::internal::CaptureStdout();
    EXPECT_THROW(init_fuse_tables(r.device, "VEXATST"), main_unwind);
    testing::internal::GetCapturedStdout();
    decoder_reset();
    free_device_rec(r.device);
}

TEST(Decode, OneRowSwitchSelectionsAndUsage) {
    fixture f(vexatst_db, "VEXATST");
    // Switch fuses 0-3: input 0 takes bits from fuses 0, 1; input 1 from 2, 3.
    // Row 0 (special) 1101 uses input 1; row 1 0111 uses input 0; row 2
    // all 1 uses none.
    f.decode("1001" "1101" "0111" "1111" "0000");
    const cpld_plb_input* in0 = f.device->plbs->inputs;
    EXPECT_EQ(in0->selection, 1);
    EXPECT_EQ(in0->next->selection, 2);
    EXPECT_EQ(f.device->blocks->usage_mask[0], 3);
    map_plb_inputs();
    // Input 0, choice 1: signal 8 in column 0, 8 + 215 in column 1.
    EXPECT_EQ(f.device->plbs->signals[0], 8);
    EXPECT_EQ(f.device->plbs->signals[1], 223);
    EXPECT_EQ(decoder().signal_class[8], '+');
    // Input 1's selection 2 has no choice: nothing is mapped.
    EXPECT_EQ(f.device->plbs->signals[2], 0);
    EXPECT_EQ(decoder().signal_class[9], '-');
}

TEST(Decode, RowsOfAllOrNoZerosMarkNothing) {
    struct item {
        const char* rows;
        int mask;
    } items[] = {
        {"1111" "0000" "1111", 0},  // one row all 0, the others all 1
        {"1111" "1111" "1011", 1},  // a 0 in column 1: input 0
        {"1111" "1110" "1111", 2},  // column 3: input 1
        {"0011" "1100" "1111", 3},
    };
    for (const item& it : items) {
        fixture f(vexatst_db, "VEXATST");
        f.decode(std::string("0000") + it.rows + "0000");
        EXPECT_EQ(f.device->blocks->usage_mask[0], it.mask) << it.rows;
    }
}

TEST(Decode, SeveralRowSwitchInputs) {
    fixture f(read_file_text(std::string(SAMPLE_DAT) + "/UNBURNX.PDF"), "VEXA110");
    // Group value 4: two rows of two fuses, the second row one row length
    // (6) on: input 0 owns fuses 0, 1 (bits 0, 1) and 6, 7 (bits 2, 3);
    // input 1 owns 2, 3 and 8, 9.
    std::string map(66, '1');
    const std::string sw = "10" "01" "00" "01" "10" "00";
    map.replace(0, sw.size(), sw);
    f.decode(map);
    const cpld_plb_input* in0 = f.device->plbs->inputs;
    EXPECT_EQ(in0->selection, 1 + 8);
    EXPECT_EQ(in0->next->selection, 2 + 4);
    EXPECT_EQ(in0->next->next->selection, 0); // group 0: no fuses
}

TEST(Decode, SharedChoiceLists) {
    fixture f(read_file_text(std::string(SAMPLE_DAT) + "/UNBURNX.PDF"), "VEXA130");
    // Switch fuses 0-3 for the first block, 4-7 for the second; every row
    // uses its inputs (a 0 in columns 0 and 2).
    std::string map(108, '1');
    map.replace(0, 8, "10" "01" "11" "11");
    for (int row = 0; row < 14; ++row) map.replace(8 + 6 * row, 6, "010111");
    f.decode(map);
    map_plb_inputs();
    const cpld_plb_rec* p1 = f.device->plbs;
    const cpld_plb_rec* p2 = p1->next;
    // First block: choice 1 of [2 3 4 12] and choice 2 of [13 14 15 6].
    EXPECT_EQ(p1->signals[0], 3);
    EXPECT_EQ(p1->signals[2], 15);
    // Second block: its own lists hold only signal 2; the first block's
    // lists give choice 3 of each: 12 and 6.
    EXPECT_EQ(p2->signals[0], 12);
    EXPECT_EQ(p2->signals[2], 6);
    EXPECT_EQ(decoder().signal_class[12], '+');
    EXPECT_EQ(decoder().signal_class[7], '-'); // the fixed input of block 1 is not used (columns 4, 5 never 0)
}

TEST(Decode, SpecialRowsAreKept) {
    fixture f(vexatst_db, "VEXATST");
    f.decode("0000" "1011" "1111" "1111" "0000");
    ASSERT_EQ(decoder().lis_spterm_eqn.size(), 1u);
    const spterm_row& r = decoder().lis_spterm_eqn[0];
    EXPECT_EQ(r.pterm_num, 0);
    EXPECT_EQ(r.fuses[0], 1);
    EXPECT_EQ(r.fuses[1], 0);
    EXPECT_EQ(r.fuses[3], 1);
    out_rec& o = decoder().lis_out_eqn[0];
    EXPECT_EQ(load_spterm_row(o), 1);
    EXPECT_EQ(o.sp_fuse1_flag & 0x20, 0x20);
    EXPECT_EQ(decoder().row_a[2], 1);
    // An OE row of all 0 does not mark the output.
    fixture g(vexatst_db, "VEXATST");
    g.decode("0000" "0000" "1111" "1111" "0000");
    out_rec& p = decoder().lis_out_eqn[0];
    EXPECT_EQ(load_spterm_row(p), 0);
    EXPECT_EQ(p.sp_fuse1_flag & 0x20, 0);
    // An output naming a row that does not exist: fatal 1403.
    p.trst_pterm1 = 7;
    testing::internal::CaptureStdout();
    EXPECT_THROW(load_spterm_row(p), main_unwind);
    testing::internal::GetCapturedStdout();
}

// Each architecture fuse of VEXAARC at 1 (the others 0) and the bit it sets.
TEST(Decode, ArchitectureBits) {
    struct item {
        int address;
        int pin, flag1, flag2, out_type;
    } items[] = {
        {4, 3, 0x01, 0, 2},  // 110 alone: registered, T (bit 0 of flag 1)
        {5, 3, 0, 0x01, 3},  // 111 alone: latched
        {6, 3, 0x04, 0, 2},  // 130: polarity (111 = 0 leaves registered)
        {7, 3, 0x08, 0, 2},  // 140: clock choice
        {8, 3, 0, 0x08, 2},  // 141
        {9, 3, 0x10, 0, 2},  // 150: steering S4
        {10, 3, 0, 0x10, 2}, // 151: S5
        {11, 3, 0x20, 0, 2}, // 160: drives its pin
        {12, 3, 0, 0x20, 2}, // 161
        {13, 3, 0x40, 0, 2}, // 170
        {14, 4, 0x02, 0, 1}, // 120: combinatorial
    };
    for (const item& it : items) {
        fixture f(arc, "VEXAARC");
        std::string map(15, '0');
        map[it.address] = '1';
        f.decode(map);
        const out_rec& r = f.out(it.pin);
        EXPECT_EQ(r.sp_fuse1_flag, it.flag1) << it.address;
        EXPECT_EQ(r.sp_fuse2_flag, it.flag2) << it.address;
        EXPECT_EQ(r.out_type, it.out_type) << it.address;
    }
}

TEST(Decode, OutputKindsFromCodes110And111) {
    struct item {
        char f110, f111;
        int out_type;
    } items[] = {{'1', '1', 1}, {'0', '1', 3}, {'1', '0', 2}, {'0', '0', 2}};
    for (const item& it : items) {
        fixture f(arc, "VEXAARC");
        std::string map(15, '0');
        map[4] = it.f110;
        map[5] = it.f111;
        f.decode(map);
        EXPECT_EQ(f.out(3).out_type, it.out_type) << it.f110 << it.f111;
    }
}

TEST(Decode, DefaultSteeringOfVexa110And215) {
    for (const char* rule : {"VEXA110", "VEXA215", "VEXAARC"}) {
        fixture f(arc, "VEXAARC", rule);
        std::string map(15, '0');
        map[10] = '1'; // 151 of pin 3: bit 4 of flag 2
        f.decode(map);
        default_s4_flags();
        const bool rule_applies = std::string(rule) != "VEXAARC";
        EXPECT_EQ(f.out(3).sp_fuse1_flag & 0x10, 0) << rule;
        EXPECT_EQ((f.out(4).sp_fuse1_flag & 0x10) != 0, rule_applies) << rule;
    }
}

TEST(Decode, Vexa215PairOffsets) {
    fixture f(read_file_text(std::string(SAMPLE_DAT) + "/UNBURNX.PDF"), "VEXA215");
    std::string map(219, '0');
    // Every architecture fuse of the two pairs at 1.
    for (int a = 197; a < 219; ++a) map[a] = '1';
    f.decode(map);
    // Main outputs: 110, 111 (combinatorial), 130, 150, 160, 140, 141.
    for (int pin : {5, 7}) {
        EXPECT_EQ(f.out(pin).sp_fuse1_flag, 0x01 | 0x04 | 0x08 | 0x10 | 0x20) << pin;
        EXPECT_EQ(f.out(pin).sp_fuse2_flag, 0x01 | 0x08) << pin;
        EXPECT_EQ(f.out(pin).out_type, 1) << pin;
    }
    // Partners, in the group's last four fuses: 170, 110 (+7), 150 (+8), 160 (+9).
    for (int pin : {6, 8}) {
        EXPECT_EQ(f.out(pin).sp_fuse1_flag, 0x40 | 0x01 | 0x10 | 0x20) << pin;
        EXPECT_EQ(f.out(pin).sp_fuse2_flag, 0) << pin;
    }
}

// VEXA120: from fuse 3020 on, the offset 3020 moves where each code's
// fuses fall. The same description under another name does not.
TEST(Decode, Vexa120Offsets) {
    const std::string text = R"(1
VEXA120 2 6 0 2 0 16 0 0
VEXA120 block
1000 2 2 3 4 3 2 6 7 -9
3000 1 1 0 3020 0 3009 -9
2000 1 1 1 0 1 0 3010 900 2 3 1 0 4 1 0 -1 -9
4000 110 2 3012 3 3024 4 130 2 3013 3 3025 4 -9
-99
)";
    for (const char* rule : {"VEXA120", "VEXA12X"}) {
        fixture f(text, "VEXA120", rule);
        EXPECT_EQ(decoder().fuse_count, 3026);
        std::string map(3026, '1');
        f.decode(map);
        const bool offset = std::string(rule) == "VEXA120";
        EXPECT_EQ(f.out(3).sp_fuse1_flag, 0x05) << rule;
        EXPECT_EQ(f.out(4).sp_fuse1_flag, offset ? 0x05 : 0) << rule;
    }
}

// VEXA220: a fuse nine or more into its group counts from nine on (11 and
// 15 excepted); from the block-offset divisor on, codes count from the
// run of architecture fuses they are in.
TEST(Decode, Vexa220Offsets) {
    const std::string text = R"(1
VEXA220 2 8 0 2 0 16 DIV 0
VEXA220 block
1000 2 4 3 4 5 6 3 4 10 11 12 13 -9
2000 2
 1 1 0 1 0 0  900 2 3 1 0 4 1 0 -1
 2 1 1 1 1 18 900 2 5 1 1 6 1 1 -1
-9
4000 110 4 2 3 11 4 20 5 29 6  140 2 10 3 17 4  130 1 13 3 -9
-99
)";
    struct item {
        const char* divisor;
        int later_flags; // of pins 5 and 6
    } items[] = {{"20", 0x01}, {"1000", 0}};
    for (const item& it : items) {
        fixture f(with(text, "DIV", it.divisor), "VEXA220");
        // Rows at 0-1 and 18-19; architecture runs at 2-17 and 20-35.
        std::string map(36, '1');
        f.decode(map);
        EXPECT_EQ(f.out(3).sp_fuse1_flag, 0x01 | 0x04 | 0x08) << it.divisor;
        EXPECT_EQ(f.out(4).sp_fuse1_flag, 0x01 | 0x08) << it.divisor;
        EXPECT_EQ(f.out(5).sp_fuse1_flag, it.later_flags) << it.divisor;
        EXPECT_EQ(f.out(6).sp_fuse1_flag, it.later_flags) << it.divisor;
    }
}

TEST(Decode, SwitchBlockWithoutItsProductTermBlock) {
    fixture f(with(vexatst_db, " 1 2 4 0 3", " 7 2 4 0 3"), "VEXATST");
    testing::internal::CaptureStdout();
    EXPECT_THROW(map_plb_inputs(), main_unwind);
    testing::internal::GetCapturedStdout();
}

} // namespace
