/*
 * Tests the reader of device descriptions by feeding it database text and checking the record it
 * returns, its status and the lines it prints. Most cases start from one small good database,
 * vexatst_db, and alter a single place in it, so that the outcome can be put down to that change.
 * Good input must give the full linked record, an absent device the not-found status, and a
 * malformed description the error status with the exact printed text. The last test reads the
 * sample database from disk and compares the totals of four devices. The tests free each record
 * after use, including those with a failed status.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unburnx/tests/pdf_testing.h"
#include "unburnx/cpld_pdf.h"

namespace {


// Follows the list to its null end, so a comparison covers length and order as well as the values.
// A null list gives an empty vector.
std::vector<int> values(const cpld_byte_node* n) {
    std::vector<int> v;
    for (; n; n = n->next) v.push_back(n->value);
    return v;
}

TEST(CpldPdf, ReadsEveryPartOfADevice) {
    read_result r = read_pdf_text(vexatst_db, "VEXATST");
    cpld_device_rec* d = r.device;
    // Stops the test here on failure, because the checks below follow pointers that only a good
    // record is expected to have. The printed text is shown as the reason.
    ASSERT_EQ(d->status, pdf_status_good) << r.printed;
    EXPECT_EQ(r.printed, "");
    EXPECT_STREQ(d->name, "VEXATST");
    EXPECT_EQ(d->pin_count, 6);
    EXPECT_EQ(d->row_length, 4);
    EXPECT_EQ(d->arch_modulus, 2);
    EXPECT_EQ(d->node_count, 2);
    EXPECT_EQ(d->block_count, 1);
    EXPECT_EQ(values(d->input_pins), (std::vector<int>{1}));
    EXPECT_EQ(values(d->gnd_pins), (std::vector<int>{2}));
    EXPECT_EQ(values(d->vcc_pins), (std::vector<int>{6}));
    EXPECT_EQ(values(d->clock_pins), (std::vector<int>{5}));

    const cpld_plb_rec* p = d->plbs;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, 1);
    EXPECT_EQ(p->fuse_count, 4);
    // Four fuses numbered from 0 end at 3, which is why the product-term block below starts at
    // fuse 4.
    EXPECT_EQ(p->last_fuse, 3);
    const cpld_plb_input* in = p->inputs;
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->column, 0);
    EXPECT_EQ(in->base_fuse, 0);
    EXPECT_EQ(in->choice_count, 2);
    EXPECT_EQ(in->choices->signal, 1);
    EXPECT_EQ(in->choices->next->index, 1);
    // Signal 8 lies above the 6 pins, so it is a node: the node of pin 3, checked further down. A
    // switch input can thus choose a pin or a feedback node.
    EXPECT_EQ(in->choices->next->signal, 8);
    ASSERT_NE(in->next, nullptr);
    EXPECT_EQ(in->next->usage_bit, 1);
    // Input 0 occupies columns 0 and 1, one for each polarity of its signal, so the next input
    // starts at column 2.
    EXPECT_EQ(in->next->column, 2);

    const cpld_pterm_block* b = d->blocks;
    ASSERT_NE(b, nullptr);
    // Row 0 is a control row and rows 1 and 2 hold product terms, one for each output. Three rows
    // of 4 fuses from fuse 4 end at 15, so the architecture fuses begin at 16.
    EXPECT_EQ(b->rows, 3);
    EXPECT_EQ(b->normal_rows, 2);
    EXPECT_EQ(b->first_normal_row, 1);
    EXPECT_EQ(b->first_fuse, 4);
    const cpld_output_entry* e = b->outputs;
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->next, nullptr);
    // Pin 3: record index 0, node 8; OE row 0; architecture fuses 16, 17.
    EXPECT_EQ(e->pin, 3);
    EXPECT_EQ(e->node, 8);
    EXPECT_EQ(e->pin_type, 2);
    EXPECT_EQ(e->pin_index, 0);
    EXPECT_EQ(e->max_pterms, 1);
    EXPECT_EQ(e->start_row, 1);
    EXPECT_EQ(e->slots[cpld_code_slot(10)], 0);
    EXPECT_EQ(e->slots[cpld_code_slot(110)], 16);
    EXPECT_EQ(e->slots[cpld_code_slot(130)], 17);
    // A code the database does not give for this output leaves -1 in its slot. Zero could not
    // serve as the mark, since row 0 is a real value, as code 10 shows.
    EXPECT_EQ(e->slots[cpld_code_slot(11)], -1);
    EXPECT_EQ(e->next->pin, 4);
    EXPECT_EQ(e->next->node, 9);
    EXPECT_EQ(e->next->pin_index, 1);
    EXPECT_EQ(e->next->start_row, 2);
    // The architecture modulus is 2, so pin 4 has its code 110 fuse two after pin 3's, at 16 + 2.
    EXPECT_EQ(e->next->slots[cpld_code_slot(110)], 18);
    free_device_rec(d);
}

// Checks the mapping in both directions, since slots are stored by position and reported by code.
// The order is not numeric: 30 comes before 20.
TEST(CpldPdf, CodeSlotsFollowTheirOrder) {
    const int codes[] = {10, 11, 30, 20, 40, 110, 111, 120, 130, 140, 141, 150, 151, 160, 161, 170};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(cpld_code_slot(codes[i]), i);
        EXPECT_EQ(cpld_slot_code(i), codes[i]);
    }
    // Codes outside the list must give -1 rather than a usable index; 50 is also the code that the
    // malformed databases use to provoke a missing slot.
    EXPECT_EQ(cpld_code_slot(50), -1);
    EXPECT_EQ(cpld_code_slot(900), -1);
}

// A device that is absent is told apart from one that is described wrongly: these texts must end
// in not found, not in error. The what text names the failing item.
TEST(CpldPdf, DevicesNotListed) {
    struct item {
        const char* what;
        std::string text;
        const char* name;
    } items[] = {
        {"another name", vexatst_db, "VEXA999"},
        {"names compare with case", with(with(vexatst_db, "VEXATST 2", "vexatst 2"), "VEXATST block", "vexatst block"),
         "VEXATST"},
        {"a prefix is not the name", vexatst_db, "VEXATS"},
        {"negative count: a section without lines", "-5\n-99\n", "VEXATST"},
        {"no device section at all", "5000 -99\n", "VEXATST"},
    };
    for (const item& it : items) {
        read_result r = read_pdf_text(it.text, it.name);
        EXPECT_EQ(r.device->status, pdf_status_not_found) << it.what;
        free_device_rec(r.device);
    }
}

TEST(CpldPdf, UnknownStatementCodesArePassedOver) {
    // The unknown code 5000 is put just before the closing -99, after the known statements, and
    // the device must still read as good.
    read_result r = read_pdf_text(with(vexatst_db, "-99\n", "5000\n-99\n"), "VEXATST");
    EXPECT_EQ(r.device->status, pdf_status_good);
    free_device_rec(r.device);
}

// Doubles each line end to carriage return and line feed, so the reader must treat the extra
// character as white space and still find the device and header lines.
TEST(CpldPdf, CrLfLineEndsRead) {
    std::string crlf;
    for (char c : vexatst_db) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    read_result r = read_pdf_text(crlf, "VEXATST");
    EXPECT_EQ(r.device->status, pdf_status_good);
    free_device_rec(r.device);
}

// Every refused range and format fault: status 2, with the line printed
// where the format has one.
TEST(CpldPdf, MalformedDatabases) {
    // One output more than the limit of 130. Each group of three is pin, product-term count and
    // start row, here repeated for pin 3.
    std::string many_outputs = "900 131";
    for (int i = 0; i < 131; ++i) many_outputs += " 3 1 1";
    // The PTERM statement first, then a PLB statement of two blocks.
    std::string plb_after_pterm = vexatst_db;
    // Cuts the PLB statement out, from its code 3000 up to the 2000 that follows, and puts a
    // two-block one in front of 4000. PTERM has then already set one block, so the mismatch is
    // found while reading PLB. This relies on 3000 standing before 2000 in the database.
    const std::size_t plb_at = plb_after_pterm.find("3000");
    plb_after_pterm.erase(plb_at, plb_after_pterm.find("2000") - plb_at);
    plb_after_pterm = with(plb_after_pterm, "4000", "3000 2\n 1 0 0 0 0\n 2 0 0 0 0\n-9\n4000");
    // An empty printed text means the fault must be refused silently. Range items sit just past a
    // limit where they can, such as 256 for 8 bits; 40000 would fit an unsigned 16-bit number but
    // exceeds the signed maximum of 32767.
    struct item {
        const char* what;
        std::string text;
        std::string printed;
    } items[] = {
        {"header line on another device's line",
         "2\nVEXATST 3 6 0 4 0 2 0 0\nVEXAOTH 4 6 0 4 0 2 0 0\nVEXAOTH block\n" + vexatst_db.substr(vexatst_db.find("VEXATST block")), ""},
        {"header line among the device lines", with(vexatst_db, "VEXATST 2 6", "VEXATST 1 6"), ""},
        {"header line past the end of the file", with(vexatst_db, "VEXATST 2 6", "VEXATST 999 6"), ""},
        {"device line too short", with(vexatst_db, "VEXATST 2 6 0 4 0 2 0 0", "VEXATST 2 6 0 4 0 2 0"), ""},
        {"pin count of 215", with(vexatst_db, "VEXATST 2 6 0", "VEXATST 2 215 0"), ""},
        {"row length 0", with(vexatst_db, "6 0 4 0 2", "6 0 0 0 2"), ""},
        {"row length 54", with(vexatst_db, "6 0 4 0 2", "6 0 54 0 2"), ""},
        {"architecture modulus 0", with(vexatst_db, "6 0 4 0 2 0 0", "6 0 4 0 0 0 0"), ""},
        {"shared flag beyond 8 bits", with(vexatst_db, "6 0 4 0 2 0 0", "6 0 4 0 2 0 256"), ""},
        {"block divisor 0 on VEXA220",
         with(with(vexatst_db, "VEXATST 2", "VEXA220 2"), "VEXATST block", "VEXA220 block"), ""},
        {"number beyond 16 bits", with(vexatst_db, "110 2 16", "110 2 40000"), ""},
        {"word in place of a number", with(vexatst_db, " 6 1 6", " 6 1 six"), ""},
        {"file ends before -99", vexatst_db.substr(0, vexatst_db.find("-99")), ""},
        {"column + 1 of 53", with(vexatst_db, "1 2 2 2 2 3 9", "1 52 2 2 2 3 9"), ""},
        {"usage bit 40", with(vexatst_db, "1 2 2 2 2 3 9", "40 2 2 2 2 3 9"), ""},
        {"signal number 215", with(vexatst_db, "1 2 2 2 2 3 9", "1 2 2 2 2 3 215"), ""},
        {"node number 215", with(vexatst_db, " 3 2 8 9", " 3 2 8 215"), ""},
        {"pin beyond the pin count in a list", with(vexatst_db, " 5 1 2", " 5 1 7"), ""},
        {"output pin beyond the pin count", with(vexatst_db, "900 2 3 1 1", "900 2 7 1 1"), ""},
        {"control-code pin beyond the pin count", with(vexatst_db, "110 2 16 3", "110 2 16 7"), ""},
        {"output start row 255", with(vexatst_db, "4 1 2\n", "4 1 255\n"), ""},
        {"more than 130 outputs", with(vexatst_db, "900 2 3 1 1 4 1 2", many_outputs), ""},
        {"block id beyond 8 bits", with(vexatst_db, " 1 3 0 2 1 4", " 256 3 0 2 1 4"), ""},
        {"control code beyond 8 bits", with(vexatst_db, "110 2 16 3 18 4", "300 2 16 3 18 4"), ""},
        {"second group of input pins", with(vexatst_db, " 1 1 1\n", " 1 1 1\n 1 1 1\n"), ""},
        {"second group of clock pins", with(vexatst_db, " 7 1 5\n", " 7 1 5\n 7 1 5\n"), ""},
        {"second PTERM group", with(vexatst_db, "   -1\n-9", "   -1\n 1 1 0 0 0 0 -1\n-9"), ""},
        {"second PLB group", with(vexatst_db, "3 9\n-9", "3 9\n 1 0 0 0 0\n-9"), ""},
        {"second PTERM statement", with(vexatst_db, "4000\n", "2000 -9\n4000\n"), ""},
        {"node for a record that does not exist", with(vexatst_db, " 3 2 8 9", " 3 3 8 9 10"), ""},
        {"type-4 pin without a pin record", with(vexatst_db, " 5 1 2\n", " 4 1 1\n 5 1 2\n"), ""},
        {"unknown PIN subcode", with(vexatst_db, " 5 1 2\n", " 8 3 1 2 3\n 5 1 2\n"),
         "PDF ERROR: PIN STATEMENT\nPDF ERROR: PIN STATEMENT\nPDF ERROR: PIN STATEMENT\n"},
        {"PTERM block count differs from PLB's",
         with(vexatst_db, "   -1\n-9", "   -1\n 2 1 0 0 0 0 -1\n-9").replace(vexatst_db.find("2000 1"), 6, "2000 2"),
         "PDF ERROR: PTERM STATEMENT\n"},
        {"PLB block count differs from PTERM's", plb_after_pterm, "PDF ERROR: PLB STATEMENT\n"},
        {"output whose pin has no control codes", with(vexatst_db, "900 2 3 1 1 4 1 2", "900 3 3 1 1 4 1 2 1 1 0"),
         "PDF ERROR: ASSIGN_OUT_LIS\nPDF ERROR: ASSIGN_OUT_LIS2\n"},
        {"control code without a slot", with(vexatst_db, "10 0 2 3 4", "50 0 2 3 4"),
         "PDF ERROR: ASSIGN_OUT_LIS1\nPDF ERROR: ASSIGN_OUT_LIS1\n"},
        {"output pin without a pin record", with(with(vexatst_db, " 2 2 3 4", " 2 1 3"), " 3 2 8 9", " 3 1 8"),
         "PDF ERROR: ASSIGN_OUT_LIS2\n"},
    };
    for (const item& it : items) {
        // The name asked for follows the text, as the block divisor item renames its device to
        // VEXA220. Looking for VEXATST there would give not found instead of an error.
        read_result r = read_pdf_text(it.text, it.text.find("VEXA220") != std::string::npos ? "VEXA220" : "VEXATST");
        EXPECT_EQ(r.device->status, pdf_status_error) << it.what;
        // Compared as a whole, so a missing, extra or repeated message fails the item too.
        EXPECT_EQ(r.printed, it.printed) << it.what;
        free_device_rec(r.device);
    }
}

// The counterpart of the VEXA220 item above: the same zero divisor is accepted under another
// device name.
TEST(CpldPdf, BlockDivisorZeroIsFineOnOtherDevices) {
    read_result r = read_pdf_text(vexatst_db, "VEXATST");
    EXPECT_EQ(r.device->status, pdf_status_good);
    EXPECT_EQ(r.device->block_divisor, 0);
    free_device_rec(r.device);
}

TEST(CpldPdf, SampleDatabaseDevices) {
    const std::string text = read_file_text(std::string(SAMPLE_DAT) + "/UNBURNX.PDF");
    // Without this stop, a missing sample file would show up as four devices not found.
    ASSERT_FALSE(text.empty());
    struct item {
        const char* name;
        int pins, nodes, row_length, modulus, blocks, outputs, type4;
    } items[] = {
        {"VEXA100", 12, 4, 8, 9, 2, 4, 0},
        {"VEXA130", 10, 4, 6, 4, 2, 4, 0},
        {"VEXA110", 8, 2, 6, 6, 1, 2, 0},
        {"VEXA215", 10, 4, 6, 11, 1, 4, 2},
    };
    for (const item& it : items) {
        read_result r = read_pdf_text(text, it.name);
        cpld_device_rec* d = r.device;
        ASSERT_EQ(d->status, pdf_status_good) << it.name << r.printed;
        EXPECT_EQ(d->pin_count, it.pins) << it.name;
        EXPECT_EQ(d->node_count, it.nodes) << it.name;
        EXPECT_EQ(d->row_length, it.row_length) << it.name;
        EXPECT_EQ(d->arch_modulus, it.modulus) << it.name;
        EXPECT_EQ(d->block_count, it.blocks) << it.name;
        EXPECT_EQ(d->type4_count, it.type4) << it.name;
        // Counts outputs by walking the blocks, so an entry lost from a list or linked twice
        // changes the total.
        int outputs = 0;
        for (const cpld_pterm_block* b = d->blocks; b; b = b->next)
            for (const cpld_output_entry* e = b->outputs; e; e = e->next) {
                ++outputs;
                // The pin type must have been filled in with something other than 255. The cast
                // makes a byte-sized pin print as a number, not as a character.
                EXPECT_NE(e->pin_type, 255) << it.name << " pin " << int(e->pin);
            }
        EXPECT_EQ(outputs, it.outputs) << it.name;
        free_device_rec(d);
    }
}

} // namespace
