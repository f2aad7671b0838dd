// The field checks as tables: the row's P/N (which sets the shared state),
// the values and the move against accept or the exact message.
#include <gtest/gtest.h>

#include "zlmform/validators.h"

namespace {

// Drives the field checks through tables of inputs and expected results, comparing the exact
// message on a refusal. The checks talk to each other through a check_state: the P/N check records
// whether the row is in use and which maximum applies, the Number check leaves a count, and the
// Name check compares its bracket list with that count. The tests therefore run ValPINNODE before
// a Number or Name check, and the tables take a new state for each case. The later tests keep one
// state across calls to show what carries over.
struct value_case {
    const char* value;
    check_result result;
    const char* message; // "" when accepted
};

// Compares the message on a refusal only, because an accepting check leaves s.message as it was.
// The casts to int let a failure print the results as numbers.
void expect_case(check_state& s, check_result got, const value_case& c, const std::string& label) {
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.result)) << label;
    if (c.result == check_result::refuse) {
        EXPECT_EQ(s.message, c.message) << label;
    }
}

// The rows cover the three refusals in the order the check makes them: empty, a bad character
// anywhere, then a leading digit. A leading blank counts as a bad character, since this check does
// not skip blanks.
TEST(ChipName, Rules) {
    const value_case cases[] = {
        {"_U1", check_result::accept, ""},
        {"U1_x9", check_result::accept, ""},
        {"", check_result::refuse, "Error: The CHIP NAME descriptor must be input."},
        {"1U", check_result::refuse, "Error: Numeric first character '1' is not allowed in Chip Name"},
        {"U 1", check_result::refuse, "Error: Character ' ' is not allowed in Chip Name"},
        {" U1", check_result::refuse, "Error: Character ' ' is not allowed in Chip Name"},
        // Characters are checked over the whole name before the first one.
        {"1-", check_result::refuse, "Error: Character '-' is not allowed in Chip Name"},
    };
    for (const value_case& c : cases) {
        // A state per case keeps a message from an earlier refusal from satisfying a later row.
        check_state s;
        expect_case(s, ValChipName(s, c.value), c, c.value);
    }
}

TEST(DeviceName, EmptyIsRefused) {
    check_state s;
    EXPECT_EQ(ValDeviceName(s, "KVL18V8"), check_result::accept);
    EXPECT_EQ(ValDeviceName(s, ""), check_result::refuse);
    EXPECT_EQ(s.message, "Error: The DEVICE NAME descriptor must be selected.    [Press F2=Choices]");
}

// Pins what the P/N check leaves in the state as well as its result. A match keeps the spelling as
// typed, so "pin" is remembered as "pin" and not as "PIN".
TEST(PinNode, RulesStateAndDefault) {
    struct pn_case {
        const char* pn;
        const char* number;
        check_result result;
        const char* message;
        // Stays true after a refusal too; of these rows, just the one with both P/N and Number
        // empty turns it off.
        bool row_used;
        const char* dflt; // remembered P/N after the check
    } cases[] = {
        {"PIN", "", check_result::accept, "", true, "PIN"},
        {"pin", "5", check_result::accept, "", true, "pin"},
        {"NODE", "3", check_result::accept, "", true, "NODE"},
        {"Node", "", check_result::accept, "", true, "Node"},
        {"PINX", "", check_result::refuse, "Error: Invalid input.                    [Press F2 for valid choice list ]", true, "old"},
        {" PIN", "", check_result::refuse, "Error: Invalid input.                    [Press F2 for valid choice list ]", true, "old"},
        {"", "3", check_result::refuse, "Error: 'PIN' / 'NODE' must be defined when Number is declared ", true, "old"},
        {"", "", check_result::accept, "", false, ""},
    };
    for (const pn_case& c : cases) {
        check_state s;
        // A seed that no row types tells the three outcomes apart: an accepted P/N replaces it, a
        // refusal leaves "old", and an empty row clears it.
        s.dflt_pn = "old";
        const check_result r = ValPINNODE(s, c.pn, c.number);
        EXPECT_EQ(static_cast<int>(r), static_cast<int>(c.result)) << c.pn;
        if (c.result == check_result::refuse) {
            EXPECT_EQ(s.message, c.message) << c.pn;
        }
        EXPECT_EQ(s.row_used, c.row_used) << c.pn;
        EXPECT_EQ(s.dflt_pn, c.dflt) << c.pn;
        // The whole text can be compared because no P/N in the table is longer than the four
        // characters that ValPINNODE keeps.
        EXPECT_EQ(s.current_pn, c.pn) << c.pn;
    }
}

// The Number column after a P/N check of the given P/N.
TEST(PinNumber, Rules) {
    // The P/N picks the maximum and the word in the message; "node" in lower case shows that the
    // message repeats the P/N as typed.
    struct number_case {
        const char* pn;
        value_case v;
    } cases[] = {
        {"PIN", {"5", check_result::accept, ""}},
        {"PIN", {"1,3,7", check_result::accept, ""}},
        {"PIN", {"2..9", check_result::accept, ""}},
        {"PIN", {"9..2,12", check_result::accept, ""}},
        {"PIN", {"  4", check_result::accept, ""}},
        {"PIN", {"200", check_result::accept, ""}},
        {"NODE", {"200", check_result::accept, ""}},
        {"PIN", {"?", check_result::accept, ""}},
        {"PIN", {" ?", check_result::accept, ""}},
        {"PIN", {"?5", check_result::refuse, "Error: Only solitary '?' character allowed on PIN / NODE name"}},
        {"PIN", {"1.2", check_result::refuse, "Error: Invalid construct using '.' at character position 1"}},
        {"PIN", {"  1.2", check_result::refuse, "Error: Invalid construct using '.' at character position 1"}},
        {"PIN", {"1.", check_result::refuse, "Error: Invalid construct using '.' at character position 1"}},
        {"PIN", {"1...2", check_result::refuse, "Error: Invalid construct using '.' at character position 3"}},
        {"PIN", {"1..2..3", check_result::refuse, "Error: Invalid construct using '.' at character position 4"}},
        {"PIN", {",1", check_result::refuse, "Error: Invalid construct using ',' at character position 0"}},
        {"PIN", {".1", check_result::refuse, "Error: Invalid construct using '.' at character position 0"}},
        {"PIN", {"1,", check_result::refuse, "Error: Invalid construct using ',' at character position 1"}},
        {"PIN", {"1,,2", check_result::refuse, "Error: Consecutive ',' not allowed, check syntax format in manual"}},
        {"PIN", {"1,..,2", check_result::refuse, "Error: Consecutive ',' not allowed, check syntax format in manual"}},
        {"PIN", {"1a", check_result::refuse, "Error: Character 'a' is not allowed"}},
        {"PIN", {"1 2", check_result::refuse, "Error: Character ' ' is not allowed"}},
        {"PIN", {"0", check_result::refuse, "Error: minimum PIN Number (= 0) can not be less that 1"}},
        {"node", {"3,0", check_result::refuse, "Error: minimum node Number (= 0) can not be less that 1"}},
        {"PIN", {"1..,2", check_result::refuse, "Error: minimum PIN Number (= 0) can not be less that 1"}},
        {"PIN", {"201", check_result::refuse, "Error: Number = 201 exceeds Max. allowed PINS = 200"}},
        {"NODE", {"201", check_result::refuse, "Error: Number = 201 exceeds Max. allowed NODES = 200"}},
        {"PIN", {"1..9999", check_result::refuse, "Error: Number = 9999 exceeds Max. allowed PINS = 200"}},
        {"PIN", {"12345", check_result::refuse, "Error: Number = 12345 exceeds Max. allowed PINS = 200"}},
        {"NODE", {"12345", check_result::refuse, "Error: Number = 12345 exceeds Max. allowed PINS = 200"}},
        {"PIN", {"", check_result::refuse, "Error: The PIN/NODE Number must be input."}},
        // An empty row (empty P/N and Number) passes its Number untouched.
        {"", {"", check_result::accept, ""}},
    };
    for (const number_case& c : cases) {
        check_state s;
        // ValPINNODE looks at the Number just to see whether it is empty, and just when the P/N is
        // empty, so "1" can stand for any text. The last row passes two empty strings and so gets
        // an unused row, while "PIN" with an empty Number is a used row whose Number is then
        // refused.
        ValPINNODE(s, c.pn, c.v.value[0] == '\0' ? "" : "1");
        // The state goes in by reference and the check runs as an argument, so its message is in
        // place before expect_case reads it.
        expect_case(s, ValPinNumber(s, c.v.value, false), c.v, std::string(c.pn) + " " + c.v.value);
    }
}

// Uses check_pin_number directly, because ValPinNumber turns skip into accept and would hide the
// difference.
TEST(PinNumber, BackwardSkipsAndCountIsKept) {
    check_state s;
    // The "x" is not examined here: with a valid P/N the Number text plays no part in this check.
    ValPINNODE(s, "PIN", "x");
    // Moving backward returns before the text is read, so even "1a", which is refused when moving
    // forward, gets through.
    EXPECT_EQ(check_pin_number(s, "1a", true), check_result::skip);
    EXPECT_EQ(ValPinNumber(s, "1a", true), check_result::accept);
    EXPECT_EQ(check_pin_number(s, "?", false), check_result::skip);
    EXPECT_EQ(check_pin_number(s, "2..5", false), check_result::accept);
    // The range 2..5 counts both ends: 5 - 2 + 1 = 4.
    EXPECT_EQ(s.number_count, 4);
    // A refusal leaves the count of the last value that passed.
    EXPECT_EQ(check_pin_number(s, "0", false), check_result::refuse);
    // The value "0" does parse, to a list of one number, but the minimum test refuses it before
    // the count is stored, so 4 remains.
    EXPECT_EQ(s.number_count, 4);
}

// The Name column, with the Number of the same row, in a PIN row.
TEST(PinName, Rules) {
    // The Number supplies the count that a bracket list must equal: "2..5" is 4 numbers, so
    // D[0..3] with 4 names fits and D[0..2] with 3 does not. Index 0 is allowed inside the
    // brackets, though not as a Number. A name without brackets, such as "D" for "1,2,3", is not
    // compared with the count.
    struct name_case {
        const char* number;
        value_case v;
    } cases[] = {
        {"2..5", {"D[0..3]", check_result::accept, ""}},
        {"2..5", {"D[0..2]", check_result::refuse, "Error: Defined PIN numbers (=4) are greater than the declared names(=3)"}},
        {"2,3", {"D[0..3]", check_result::refuse, "Error: Defined PIN numbers (=2) are less than the declared names(=4)"}},
        {"1,2,3", {"D", check_result::accept, ""}},
        {"5", {"/RESET", check_result::accept, ""}},
        {"5", {"  A_1", check_result::accept, ""}},
        {"5", {"/1X", check_result::refuse, "Error: First character, '1', of signal name must be Alphabetic"}},
        {"5", {"1X", check_result::refuse, "Error: First character, '1', of signal name must be Alphabetic"}},
        {"5", {"_X", check_result::refuse, "Error: First character, '_', of signal name must be Alphabetic"}},
        {"5", {"/", check_result::refuse, "Error: First character, '', of signal name must be Alphabetic"}},
        {"5", {"A-B", check_result::refuse, "Error: Character '-' is not allowed in PIN/NODE Name"}},
        {"5", {"A B", check_result::refuse, "Error: Character ' ' is not allowed in PIN/NODE Name"}},
        {"2", {"A[1..2", check_result::refuse, "Error: Closing brace ']' not found "}},
        {"1,2", {"A[1..2]X", check_result::accept, ""}},
        {"1,2", {"A[1..2]-[", check_result::accept, ""}},
        // Bracket positions count in the name after its leading blanks, the
        // '/' included.
        {"2", {"Q[1.2]", check_result::refuse, "Error: Invalid construct using '.' at character position 3"}},
        {"2", {"/Q[1.2]", check_result::refuse, "Error: Invalid construct using '.' at character position 4"}},
        {"2", {"  Q[1.2]", check_result::refuse, "Error: Invalid construct using '.' at character position 3"}},
        {"2", {"Q[,2]", check_result::refuse, "Error: Invalid construct using ',' at character position 2"}},
        {"1", {"Q[a]", check_result::refuse, "Error: Character 'a' is not allowed"}},
        {"1", {"Q[12345]", check_result::refuse, "Error: Number = 12345 exceeds Max. allowed PINS = 200"}},
        // 1..,2 expands to 1, 0, 2; an empty list to the one number 0.
        {"1..3", {"Q[1..,2]", check_result::accept, ""}},
        {"1", {"Q[]", check_result::accept, ""}},
        // A bracket list far past the pin maximum is counted, not stored.
        {"1", {"A[1..9999]", check_result::refuse, "Error: Defined PIN numbers (=1) are less than the declared names(=9999)"}},
        {"5", {"", check_result::refuse, "Error: The PIN/NODE Name must be input."}},
        // The Number's own refusal comes first; "?" leaves the name unexamined.
        {"0", {"A", check_result::refuse, "Error: minimum PIN Number (= 0) can not be less that 1"}},
        {"", {"A", check_result::refuse, "Error: The PIN/NODE Number must be input."}},
        {"?", {"bad-name", check_result::accept, ""}},
    };
    for (const name_case& c : cases) {
        check_state s;
        // Only the P/N check has to come first; ValPinName checks the Number itself and so
        // refreshes the count before it looks at the name.
        ValPINNODE(s, "PIN", c.number);
        expect_case(s, ValPinName(s, c.number, c.v.value, false), c.v, std::string(c.number) + " " + c.v.value);
    }
}

// In the three calls the Number check answers skip, which ends ValPinName before name_rules could
// refuse "bad-name" for its '-'.
TEST(PinName, EmptyRowAndBackwardAreNotExamined) {
    check_state s;
    ValPINNODE(s, "", "");
    EXPECT_EQ(ValPinName(s, "", "bad-name", false), check_result::accept);
    EXPECT_EQ(ValPinName(s, "", "", false), check_result::accept);
    // Makes the row used with a valid Number, so the backward flag alone explains the acceptance
    // that follows.
    ValPINNODE(s, "PIN", "5");
    EXPECT_EQ(ValPinName(s, "5", "bad-name", true), check_result::accept);
}

// The row-is-used flag and P/N belong to the last P/N check, not to a row.
TEST(PinName, StateComesFromTheLastPinNodeCheck) {
    check_state s;
    // The 201 is not checked against a maximum here; this call just marks the row as used and
    // records NODE.
    ValPINNODE(s, "NODE", "201");
    // Straight to another row's Number: checked against NODE.
    EXPECT_EQ(ValPinNumber(s, "201", false), check_result::refuse);
    EXPECT_EQ(s.message, "Error: Number = 201 exceeds Max. allowed NODES = 200");
    // The empty P/N and Number mark the row unused and empty the current P/N, so the next empty
    // Number is skipped where a used row would refuse it.
    ValPINNODE(s, "", "");
    EXPECT_EQ(ValPinNumber(s, "", false), check_result::accept);
    // An unused row's Number is still checked when it holds text; without a
    // P/N no maximum applies.
    EXPECT_EQ(ValPinNumber(s, "201", false), check_result::accept);
    // The lower limit of 1 does not depend on the P/N, unlike the two maximums.
    EXPECT_EQ(ValPinNumber(s, "0", false), check_result::refuse);
    // The two spaces are where the P/N would stand: the message is built around the current P/N,
    // which is empty here.
    EXPECT_EQ(s.message, "Error: minimum  Number (= 0) can not be less that 1");
}

// These columns accept any text. Storage and I/O also record the value as the remembered default,
// while Paired records nothing.
TEST(Columns, PairedStorageAndIoAcceptAndRemember) {
    check_state s;
    EXPECT_EQ(ValPaired(s, "anything at all"), check_result::accept);
    EXPECT_EQ(ValStorage(s, "REGISTERED"), check_result::accept);
    EXPECT_EQ(ValIO(s, "OUTPUT"), check_result::accept);
    EXPECT_EQ(s.dflt_storage, "REGISTERED");
    EXPECT_EQ(s.dflt_io, "OUTPUT");
    ValStorage(s, "");
    // An empty value replaces the remembered one; it does not mean "keep the last".
    EXPECT_EQ(s.dflt_storage, "");
}

// The third argument is where the list begins in the text around it. It shifts the positions in
// messages and has no effect on what is accepted.
TEST(NumberList, SyntaxPositionsCountFromStart) {
    check_state s;
    EXPECT_EQ(check_numlist_syntax(s, "", 7), check_result::accept);
    // The lone dot is at index 1 of the list, so with a start of 5 it is reported as 5 + 1 = 6.
    EXPECT_EQ(check_numlist_syntax(s, "1.2", 5), check_result::refuse);
    EXPECT_EQ(s.message, "Error: Invalid construct using '.' at character position 6");
    // A separator as the first character is reported at the start position itself.
    EXPECT_EQ(check_numlist_syntax(s, ",", 5), check_result::refuse);
    EXPECT_EQ(s.message, "Error: Invalid construct using ',' at character position 5");
    // A comma ends the range before it, so the dot count begins again for the next part.
    EXPECT_EQ(check_numlist_syntax(s, "1,2..3,4", 0), check_result::accept);
}

// Calls parse_numlist without the syntax check, so lists the syntax check would refuse, such as
// "..2", show how a missing number is read. In "1..,2" the missing end is 0: 1 down to 0 gives two
// numbers and the 2 a third, so the count is 3 and the minimum 0.
TEST(NumberList, Expansion) {
    struct list_case {
        const char* list;
        std::int64_t count;
        int minimum, maximum;
    } cases[] = {
        {"5", 1, 5, 5},        {"1,3,7", 3, 1, 7},       {"2..9", 8, 2, 9},     {"9..2,12", 9, 2, 12},
        {"1..,2", 3, 0, 2},    {"", 1, 0, 0},            {"..2", 3, 0, 2},      {"1..9999", 9999, 1, 9999},
        {"0005", 1, 5, 5},     {"3..3", 1, 3, 3},
    };
    for (const list_case& c : cases) {
        check_state s;
        // Stops at a refusal, since s.list is filled just on success and the comparisons below
        // would then read values this list did not produce.
        ASSERT_EQ(parse_numlist(s, c.list), check_result::accept) << c.list;
        EXPECT_EQ(s.list.count, c.count) << c.list;
        EXPECT_EQ(s.list.minimum, c.minimum) << c.list;
        EXPECT_EQ(s.list.maximum, c.maximum) << c.list;
    }
    check_state s;
    // The limit is on the digits written, not on the value: "00001" has five and is refused
    // although it means 1, while "0005" with four passes as 5.
    EXPECT_EQ(parse_numlist(s, "1,00001"), check_result::refuse);
    EXPECT_EQ(s.message, "Error: Number = 00001 exceeds Max. allowed PINS = 200");
}

} // namespace
