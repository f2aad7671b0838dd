/*
 * Checks the totals, the peak, the limits of each program and what a refused request does.
 * Expected totals lie four bytes above the sizes asked for, because whole heap blocks are counted.
 * Program id, heap and counters are shared by the process, so the fixture resets them before each
 * test and returns to condense after it.
 */
#include <gtest/gtest.h>

#include "common/heap.h"
#include "common/msg.h"
#include "common/profile.h"
#include "common/unwind.h"
#include "common/zalloc.h"

namespace {

struct ZallocTest : ::testing::Test {
    void SetUp() override {
        common_set_program(program_id::condense);
        zmalloc_reset();
        zalloc_reset();
        msg_reset();
    }
    void TearDown() override { common_set_program(program_id::condense); }
};

TEST_F(ZallocTest, PeakCountsBlockSizes) {
    void* a = zcalloc(1, 100);
    void* b = zcalloc(1, 200);
    zfree(a);
    void* c = zcalloc(1, 50);
    // a and b together set the peak of 308. With a freed, c brings the total only to 204 + 54 =
    // 258.
    EXPECT_EQ(zalloc_peak(), 104u + 204u);
    EXPECT_EQ(zalloc_total(), 204u + 54u);
    zfree(b);
    zfree(c);
    EXPECT_EQ(zalloc_total(), 0u);
    EXPECT_EQ(zfree(nullptr), 0);
}

TEST_F(ZallocTest, OversizedRequestIsZ7) {
    testing::internal::CaptureStdout();
    // 300 * 300 = 90000 lies above the 65530 allowed in condense.
    EXPECT_THROW(zcalloc(300, 300), main_unwind);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Z7  ALLOCATING A MEMORY BLOCK SIZE GREATER THAN 64K."), std::string::npos);
    EXPECT_EQ(msg_state(), state_fatal);
    EXPECT_EQ(msg_error_count(), 1); // fatal counts once, the built-in adds none
}

TEST_F(ZallocTest, ProductIsTakenInFull) {
    // 2^33 * 2^33 wraps to 0 in 64 bits; it must still be refused.
    testing::internal::CaptureStdout();
    EXPECT_THROW(zcalloc(std::size_t{1} << 33, std::size_t{1} << 33), main_unwind);
    testing::internal::GetCapturedStdout();
}

TEST_F(ZallocTest, ZeroRequestsInCondenseTakeNothing) {
    EXPECT_EQ(zcalloc(0, 10), nullptr);
    EXPECT_EQ(zcalloc(10, 0), nullptr);
    EXPECT_EQ(zalloc_total(), 0u);
    EXPECT_EQ(msg_state(), state_none);
}

TEST_F(ZallocTest, ReallocKeepsTheTotalsRight) {
    auto* p = static_cast<char*>(zcalloc(10, 1));
    p[0] = 'x';
    p = static_cast<char*>(zrealloc(p, 300));
    EXPECT_EQ(p[0], 'x');
    // The old block's size has left the total, so only the new block counts.
    EXPECT_EQ(zalloc_total(), 304u);
    zfree(p);
    EXPECT_EQ(zalloc_total(), 0u);
}

TEST_F(ZallocTest, StrsaveCopies) {
    char* s = strsave("PIN12");
    EXPECT_STREQ(s, "PIN12");
    zfree(s);
}

// zlmjoin: the limit is 64000 and a system error ends the program with 1.
TEST(ZallocDeathTest, ZlmjoinLimitEndsTheProgram) {
    // 64001 is one above zlmjoin's limit, though condense would accept it.
    EXPECT_EXIT(
        {
            common_set_program(program_id::zlmjoin);
            zcalloc(1, 64001);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(ZallocZlmjoin, LimitIs64000) {
    common_set_program(program_id::zlmjoin);
    void* p = zcalloc(1, 64000);
    EXPECT_NE(p, nullptr);
    zfree(p);
    // No fixture runs here, so the test itself puts the program back.
    common_set_program(program_id::condense);
}

} // namespace
