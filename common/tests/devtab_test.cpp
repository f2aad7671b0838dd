/*
 * Checks the device table reader on a parse.msg written to a temporary installation. Records are
 * looked up by number and by name, past the list lines that follow some of them, and their fields
 * are read afterwards. A lookup gives 0 when it finds the record, -1 without the file and -2 when
 * nothing matches.
 */
#include <gtest/gtest.h>

#include "common/devtab.h"
#include "test_env.h"

namespace {

// Record 10 carries the counts 2 and 1 for its lists "5 6" and "7", which the test reads as fields
// 15 and 16.
const char* table =
    "Free text before the table\n"
    "# device table\n"
    "number name pins nodes ...\n"
    "10 KVL16A 20 0 YES a NO b c 2 1 d YES 0 0\n"
    "5 6\n"
    "7 trailing words on this line\n"
    "11 KVL20B 24 2 NO a NO b c 0 0 d NO 1 2\n"
    "1 2 3 4 5\n"
    "6 7\n"
    "12 TVQ22 24 10 NO a NO b c 0 0 d YES 0 0\n"
    "this whole line is passed over\n"
    "10 DUPLICATE 28 0 NO a NO b c 0 0 d NO 0 0\n"
    "13 VEXA1X 44 32 NO a NO b c 0 0 d NO 0 0\n";

TEST(DeviceTable, LookupByNumberAndName) {
    temp_install inst;
    inst.write("parse.msg", table);
    ASSERT_EQ(devtab_by_number(10), 0);
    EXPECT_EQ(devtab_field(2), "KVL16A"); // the first of two records with one number
    EXPECT_EQ(devtab_field(15), std::string("\x05\x06"));
    EXPECT_EQ(devtab_field(16), std::string("\x07"));
    EXPECT_EQ(devtab_field(14), "NO");
    EXPECT_EQ(devtab_field(0), "NO");

    ASSERT_EQ(devtab_by_number(11), 0); // found behind the lists of record 10
    EXPECT_EQ(devtab_field(3), "24");
    ASSERT_EQ(devtab_by_number(12), 0); // behind the triples and pairs of record 11
    EXPECT_EQ(devtab_field(4), "10");
    ASSERT_EQ(devtab_by_name("vexa1x"), 0); // behind the passed-over line of record 12
    EXPECT_EQ(devtab_field(1), "13");
    EXPECT_EQ(devtab_by_number(99), -2);
    EXPECT_EQ(devtab_by_name("DUPLICATE"), 0);
}

TEST(DeviceTable, Failures) {
    temp_install inst;
    EXPECT_EQ(devtab_by_number(10), -1);
    inst.write("parse.msg", "no header line\n10 KVL16A 20 0\n");
    // Record 10 is there, but without a line starting with # it is not found.
    EXPECT_EQ(devtab_by_number(10), -2);
    inst.write("parse.msg", "#\n\n10 KVL16A\n"); // short record, still found
    EXPECT_EQ(devtab_by_number(10), 0);
    EXPECT_EQ(devtab_field(3), "");
}

TEST(DeviceTable, ShortListsAtEndOfFile) {
    temp_install inst;
    // The counts ask for nine numbers and the file ends after two; the list holds those two.
    inst.write("parse.msg", "#\n\n10 KVL16A 20 0 YES a NO b c 9 9 d YES 4 4\n1 2");
    EXPECT_EQ(devtab_by_number(10), 0);
    EXPECT_EQ(devtab_field(15), std::string("\x01\x02"));
}

} // namespace
