// Device families on the sample installation: the family, flags, limits
// and units of every sample device, the capability answers per family,
// the refusals, and the loader failures turned into messages.
#include <string>
#include <vector>

#include "common/devtab.h"
#include "condense/capdb.h"
#include "condense/devices.h"
#include "condense/tvqdb.h"
#include "devices_support.h"

namespace {

using devices_testing::install_test;

class family_test : public install_test {
protected:
    void SetUp() override {
        install_test::SetUp();
        family_reset();
        open_messages();
        for (const char* f : {"parse.msg", "KVLEXMIN.PDF", "VEXAPDF.PDF", "TVQPDF.PDF"}) install_sample(f);
    }
    void TearDown() override {
        family_reset();
        EXPECT_EQ(zalloc_total(), baseline_);
        install_test::TearDown();
    }
    // As the design loader does it: the record by number, its fields, the
    // family. Gives the number of a fatal message, 0 without one.
    int setup(int code) {
        return fatal_number([code] {
            if (devtab_by_number(code) == 0) device_fields_from_record();
            family_setup(code);
        });
    }
};

struct answers {
    int signal, attribute;
    int xor_split, out_polarity, prog_polarity;
};

void expect_answers(int code, const std::vector<answers>& rows) {
    for (const answers& a : rows) {
        SCOPED_TRACE(testing::Message() << "device " << code << " signal " << a.signal << " attribute "
                                        << a.attribute);
        EXPECT_EQ(cap_xor_split(a.signal, a.attribute), a.xor_split);
        EXPECT_EQ(cap_out_polarity(a.signal, a.attribute), a.out_polarity);
        EXPECT_EQ(cap_prog_polarity(a.signal, a.attribute), a.prog_polarity);
    }
}

TEST_F(family_test, FamiliesFlagsLimitsUnits) {
    struct row {
        int code;
        int family;
        bool kvl610, vexa1, vexa2;
        int limit, unit;
        const char* database_name;
    } rows[] = {
        {201, family_kvl, false, false, false, 0, 1, "18V8"},
        {202, family_kvl, false, false, false, 0, 1, "20V8"},
        {203, family_kvl, false, false, false, 0, 1, "26V12"},
        {204, family_kvl, false, false, false, 0, 1, "64R32"},
        {210, family_kvl, true, false, false, 0, 8, "610"},
        {211, family_kvl, true, false, false, 0, 8, "630"},
        {214, family_kvl, false, false, false, 0, 1, "22P10"},
        {241, family_tvq, false, false, false, 0, 1, "105"},
        {242, family_tvq, false, false, false, 0, 1, "120"},
        {243, family_tvq, false, false, false, 0, 1, "167"},
        {244, family_tvq, false, false, false, 0, 1, "168"},
        {251, family_vexa, false, true, false, 12, 4, "116"},
        {252, family_vexa, false, true, false, 12, 4, "132"},
        {253, family_vexa, false, true, false, 12, 4, "148"},
        {231, family_vexa, false, false, true, 12, 4, "236"},
        {232, family_vexa, false, false, true, 16, 4, "244"},
        {233, family_vexa, false, false, true, 16, 4, "212"},
        {271, family_maxidie, false, false, false, 0, 1, "IDIE64"},
        {272, family_maxidie, false, false, false, 0, 1, "IDIE128"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        ASSERT_EQ(setup(r.code), 0);
        EXPECT_EQ(device_family(), r.family);
        EXPECT_EQ(family_kvl610(), r.kvl610);
        EXPECT_EQ(family_vexa1(), r.vexa1);
        EXPECT_EQ(family_vexa2(), r.vexa2);
        EXPECT_EQ(family_pterm_limit(), r.limit);
        EXPECT_EQ(family_pterm_unit(), r.unit);
        EXPECT_EQ(pdf_device_name(), r.database_name);
        family_unload();
    }
}

TEST_F(family_test, Refusals) {
    EXPECT_EQ(setup(261), 1785);
    EXPECT_EQ(setup(262), 1785);
    EXPECT_EQ(setup(291), 1700);
    EXPECT_EQ(setup(999), 1795);
    EXPECT_EQ(fatal_number([] { device_select("NOSUCH"); }), 1795);
}

TEST_F(family_test, NoDeviceTable) {
    install("parse.msg", "");
    EXPECT_EQ(setup(203), 1795); // no line beginning with "#"
    std::filesystem::remove(std::filesystem::path(std::getenv("KAVRIN")) / "dat" / "parse.msg");
    EXPECT_EQ(fatal_number([] { family_from_device(203); }), 1790);
    EXPECT_EQ(fatal_number([] { device_select("KVL26V12"); }), 1790);
}

TEST_F(family_test, KvlAnswers) {
    // 26V12: pins 14-19 with bank data (value 1 even, value 3 = 1), pins
    // 20-25 with value 1 odd, all with programmable polarity; nodes 29-40
    // share their rows with pins 14-25.
    ASSERT_EQ(setup(203), 0);
    expect_answers(203, {
                            {14, 0, 1, 0, 1},
                            {14, 10000, 1, 0, 1},
                            {14, 53, 0, 0, 1},
                            {14, 10053, 0, 0, 1},
                            {14, 606, 0, 0, 1},
                            {14, 611, 0, 1, 0}, // .D is no output attribute
                            {14, 50, 0, 1, 0},  // .CLKF, not device 214
                            {20, 0, 0, 0, 1},
                            {20, 53, 1, 0, 1},
                            {20, 10053, 1, 0, 1},
                            {29, 0, 0, 0, 1}, // a node: the polarity of its pin
                            {40, 612, 0, 0, 1},
                            {2, 0, 0, 1, 0},  // a pin without a cell
                            {41, 0, 0, 1, 0}, // beyond the pins and nodes
                            {0, 0, 0, 1, 0},
                        });
    // The partner query: node 29, read after pin 14, comes first.
    std::int16_t first = 0, second = 0;
    EXPECT_EQ(vpdf_pin_pair(14, first, second), 8);
    EXPECT_EQ(first, 29);
    EXPECT_EQ(second, 14);
    family_unload();
    EXPECT_EQ(vpdf_pin_count(), 0);

    // 22P10 (code 214): programmable clock polarity, storage and polarity
    // features one per cell.
    ASSERT_EQ(setup(214), 0);
    expect_answers(214, {
                            {14, 0, 0, 0, 1},
                            {14, 50, 0, 1, 1},
                            {2, 50, 0, 1, 1},
                            {15, 0, 0, 0, 0},
                            {19, 0, 0, 1, 0}, // fixed polarity mark
                            {19, 6105, 0, 1, 0},
                            {20, 0, 0, 0, 1},
                            {20, 53, 1, 0, 1},
                            {21, 0, 1, 0, 1},
                            {25, 0, 0, 1, 0}, // a node without a cell or pin
                        });
    EXPECT_EQ(vpdf_cell_attr(375, 15, 0), 5);
    EXPECT_EQ(vpdf_cell_attr(375, 16, 0), 0);
    EXPECT_EQ(vpdf_cell_attr(380, 22, 0), 1);
    family_unload();

    // 64R32: fixed polarities, high on cells 41-44, low on 45-48.
    ASSERT_EQ(setup(204), 0);
    expect_answers(204, {{41, 0, 0, 1, 0}, {45, 0, 0, 0, 0}, {45, 52, 0, 1, 0}});
    family_unload();

    // 610: nodes 25-32 take the polarity of pins 15-22.
    ASSERT_EQ(setup(210), 0);
    expect_answers(210, {{15, 0, 0, 0, 1}, {25, 0, 0, 0, 1}, {33, 0, 0, 1, 0}});
}

TEST_F(family_test, TvqAnswers) {
    ASSERT_EQ(setup(241), 0); // 105: list L holds 14 and 15
    expect_answers(241, {
                            {14, 0, 0, 0, 0},
                            {15, 606, 0, 0, 0},
                            {16, 0, 0, 1, 0},
                            {16, 53, 0, 1, 0},
                        });
    // TVQ devices have no partners.
    std::int16_t first = 0, second = 0;
    EXPECT_EQ(vpdf_pin_pair(14, first, second), 0);
    EXPECT_EQ(vpdf_pin_pair(25, first, second), 0);
    EXPECT_EQ(tvq_find_term(16), 1);
    family_unload();
    EXPECT_EQ(tvq_select('K'), 0);

    ASSERT_EQ(setup(242), 0); // 120: list L holds 12 and 13
    expect_answers(242, {{12, 0, 0, 0, 0}, {13, 53, 0, 0, 0}, {14, 0, 0, 0, 0}, {14, 53, 0, 1, 0}});
    family_unload();
    ASSERT_EQ(setup(243), 0); // 167: list L holds 20
    expect_answers(243, {{20, 0, 0, 0, 0}, {17, 0, 0, 1, 0}});
    family_unload();
    ASSERT_EQ(setup(244), 0); // 168: list L holds 21 and 22
    expect_answers(244, {{21, 0, 0, 0, 0}, {22, 10000, 0, 0, 0}, {17, 0, 0, 1, 0}});
}

TEST_F(family_test, VexaAnswers) {
    ASSERT_EQ(setup(231), 0);
    expect_answers(231, {
                            {4, 0, 0, 1, 1},
                            {4, 10053, 0, 1, 1},
                            {4, 50, 0, 1, 1}, // device 231: programmable clock polarity
                            {4, 611, 0, 1, 0},
                            {45, 0, 0, 1, 1},
                        });
    std::int16_t first = 0, second = 0;
    EXPECT_EQ(vpdf_pin_pair(4, first, second), 16);
    EXPECT_EQ(first, 45);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(vpdf_pin_count(), 44);
    family_unload();
    ASSERT_EQ(setup(232), 0);
    expect_answers(232, {{4, 50, 0, 1, 0}, {4, 0, 0, 1, 1}});
}

TEST_F(family_test, MaxidieAndNoFamily) {
    // Before any setup the answers are those of no family.
    expect_answers(0, {{4, 0, 0, 1, 0}, {4, 50, 0, 1, 0}});
    ASSERT_EQ(setup(271), 0);
    expect_answers(271, {{4, 0, 1, 1, 1}, {4, 50, 1, 1, 1}, {200, 999, 1, 1, 1}});
    // MAXIDIE has no database, so nothing pairs.
    std::int16_t first = 0, second = 0;
    EXPECT_EQ(vpdf_pin_pair(4, first, second), 0);
}

TEST_F(family_test, DeviceSelectByName) {
    ASSERT_EQ(fatal_number([] { device_select("kvl26v12"); }), 0);
    const device_fields& d = device_info();
    EXPECT_EQ(d.code, 203);
    EXPECT_EQ(d.name, "KVL26V12");
    EXPECT_EQ(d.pin_count, 28);
    EXPECT_EQ(d.node_count, 12);
    EXPECT_EQ(device_family(), family_kvl);
    EXPECT_EQ(vpdf_pin_count(), 28);
    EXPECT_EQ(cap_prog_polarity(29, 0), 1);
}

TEST_F(family_test, LoaderFailures) {
    struct row {
        int code;
        const char* database;
        int missing, not_in_index, read_error;
    } rows[] = {
        {203, "KVLEXMIN.PDF", 1701, 1702, 1703},
        {241, "TVQPDF.PDF", 1711, 1712, 1713},
        {231, "VEXAPDF.PDF", 1721, 1722, 1723},
    };
    const std::filesystem::path dat = std::filesystem::path(std::getenv("KAVRIN")) / "dat";
    for (const row& r : rows) {
        SCOPED_TRACE(r.database);
        std::filesystem::remove(dat / r.database);
        EXPECT_EQ(setup(r.code), r.missing);
        install_fixture("other-device.PDF", r.database);
        EXPECT_EQ(setup(r.code), r.not_in_index);
        install_fixture("entries-past-end.PDF", r.database);
        EXPECT_EQ(setup(r.code), r.read_error);
        // Nothing was loaded, so there is nothing to release.
        family_unload();
        EXPECT_EQ(vpdf_pin_count(), 0);
        EXPECT_EQ(tvq_select('K'), 0);
        install_sample(r.database);
        EXPECT_EQ(setup(r.code), 0);
        family_unload();
    }
}

TEST_F(family_test, NamesAreStoredOnce) {
    family_names_store();
    const std::uint32_t with_names = zalloc_total();
    EXPECT_GT(with_names, baseline_);
    family_names_store(); // stored again, the old copies go
    EXPECT_EQ(zalloc_total(), with_names);
    ASSERT_EQ(setup(231), 0);
    family_unload();
    EXPECT_EQ(zalloc_total(), with_names);
}

} // namespace
