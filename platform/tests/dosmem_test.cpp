#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/dosmem.h"

TEST(DosMemory, BudgetAndLargestBlock) {
    const std::uint32_t saved = os_dos_budget();
    os_dos_set_budget(os_dos_budget() - os_dos_available() + 5000);
    std::uint32_t largest = 0;
    const std::uint16_t a = os_dos_alloc(4096, &largest);
    ASSERT_NE(a, 0);
    EXPECT_EQ(os_dos_size(a), 4096u);
    EXPECT_EQ(os_dos_alloc(4096, &largest), 0);
    EXPECT_EQ(largest, 904u);
    const std::uint16_t b = os_dos_alloc(largest, nullptr);
    ASSERT_NE(b, 0);
    EXPECT_EQ(os_dos_available(), 0u);
    EXPECT_EQ(os_dos_free(a), 0);
    EXPECT_EQ(os_dos_free(a), 9);
    EXPECT_EQ(os_dos_free(b), 0);
    os_dos_set_budget(saved);
}

TEST(Console, EndOfInputReadsAsEsc) {
    // The test runner's standard input is not a key source; closing it
    // makes the read see the end at once.
    EXPECT_EXIT(
        {
            std::fclose(stdin);
            std::_Exit(os_key_read() == os_key_esc ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
