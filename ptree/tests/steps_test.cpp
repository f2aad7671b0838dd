// Step table and step flags.
#include "ptree/tests/support.h"

namespace {

struct StepsTest : PtreeProfileTest {
    // The new start is needed because the header is read once a run; otherwise a second call would
    // keep the flags of the first.
    void open_with(const std::string& flags) {
        ptree_start(GetParam());
        env.put(tre_head("D " + flags) + "chip 16 1 X\npin A\nendlist\nend\n");
        ASSERT_EQ(ptre_open(), 0);
    }
    static std::string flags456() {
        std::string s;
        for (int k = 4; k <= 6; ++k) {
            ptre_node n = ptre_fresh_node();
            if (ptre_hdr_flag(n, k) == 0) s += n.text;
            ptre_free_value(n);
        }
        return s;
    }
};
PTREE_BOTH_PROFILES(StepsTest);

// X or x in flags 4, 5 and 6 means pending, and the lowest pending flag that bars a step decides
// the code: 10001, 10002 or 10003. TIDY clears flag 4, EXPAND flag 5 and MINIMIZE flag 6. For
// "NNNNxX", ALLOT answers 10002 and not 10003, as flag 5 comes first.
TEST_P(StepsTest, StepChecks) {
    struct step_case {
        const char* flags;
        const char* step;
        int code;
        const char* after; // flags 4 to 6 afterwards
    };
    const step_case cases[] = {
        {"NNNNNN", "MINIMIZE", 0, "NNN"},
        {"NNNNNN", "TIDY", 0, "NNN"},
        {"NNNNNN", "MIMIC", 0, "NNN"},
        {"NNNXNN", "EXPAND", 10001, "XNN"},
        {"NNNXNN", "MINIMIZE", 10001, "XNN"},
        {"NNNXNN", "ALLOT", 10001, "XNN"},
        {"NNNXNN", "TIDY", 0, "NNN"},
        {"NNNNxX", "MINIMIZE", 10002, "NxX"},
        {"NNNNxX", "ALLOT", 10002, "NxX"},
        {"NNNNxX", "EXPAND", 0, "NNX"},
        {"NNNNNX", "MINIMIZE", 0, "NNN"},
        {"NNNNNX", "ALLOT", 10003, "NNX"},
        {"NNNNNX", "SEQLINK", 10003, "NNX"},
        {"NNNNNX", "GATEOUT", 10003, "NNX"},
        {"NNNZYW", "MINIMIZE", 0, "ZYN"},   // other characters are not pending
        {"NNNNNN", "minimize", 10004, "NNN"},
        {"NNNNNN", "", 10004, "NNN"},
        {"NNNNNN", "MINIMIZEX", 10004, "NNN"},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + " " + c.step);
        open_with(c.flags);
        EXPECT_EQ(ptre_step_check(c.step), c.code);
        // A refused step leaves the flags as they were. A passed one resets its own flag whatever
        // it held: MINIMIZE turns "ZYW" into "ZYN".
        EXPECT_EQ(flags456(), c.after);
    }
}

TEST_P(StepsTest, TidyFirstThenMinimize) {
    open_with("NNNXNN");
    EXPECT_EQ(ptre_step_check("MINIMIZE"), 10001);
    EXPECT_EQ(ptre_step_check("TIDY"), 0);
    EXPECT_EQ(ptre_step_check("MINIMIZE"), 0);
    EXPECT_EQ(flags456(), "NNN");
}

TEST_P(StepsTest, StepClear) {
    open_with("NNNXXX");
    EXPECT_EQ(ptre_step_clear("ALLOT"), 0);
    EXPECT_EQ(flags456(), "XXX");
    // Clearing does not look at the other flags: EXPAND resets flag 5 here although flag 4 is
    // pending, which ptre_step_check would refuse with 10001.
    EXPECT_EQ(ptre_step_clear("EXPAND"), 0);
    EXPECT_EQ(flags456(), "XNX");
    EXPECT_EQ(ptre_step_clear("MINIMIZE"), 0);
    EXPECT_EQ(ptre_step_clear("TIDY"), 0);
    EXPECT_EQ(flags456(), "NNN");
}

TEST_P(StepsTest, WithoutAHeader) {
    EXPECT_EQ(ptre_step_check("TIDY"), 10004);
    EXPECT_EQ(ptre_step_clear("TIDY"), 1);
    open_with("NNNNNX");
    // Closing drops the flags, so a check answers 10004, the code also given for an unknown step,
    // and a clear answers 1.
    ptre_close();
    EXPECT_EQ(ptre_step_check("MINIMIZE"), 10004);
    EXPECT_EQ(ptre_step_clear("MINIMIZE"), 1);
    int rc = 0;
    query_str(ptre_hdr_flag6, &rc);
    EXPECT_EQ(rc, 1);
    // The header is read once a run.
    EXPECT_EQ(ptre_open(), 0);
    EXPECT_EQ(ptre_step_check("MINIMIZE"), 10004);
}

TEST_P(StepsTest, ClearingDoesNotWriteTheFile) {
    open_with("NNNNNX");
    // Taken after the file was opened and before the step, so the comparison covers exactly what
    // the step check does.
    const std::string before = read_all(env.path("KAVRIN2.TRE"));
    EXPECT_EQ(ptre_step_check("MINIMIZE"), 0);
    EXPECT_EQ(read_all(env.path("KAVRIN2.TRE")), before);
}

} // namespace
