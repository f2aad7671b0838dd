// Loading parse trees written by the parse-tree fixture writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/profile.h"
#include "ptree/tests/fixture_writer/tre_writer.h"
#include "zlmjoin/choice.h"
#include "zlmjoin/rdtre.h"

namespace fs = std::filesystem;

namespace {

// Takes a parse tree from text to loaded state: load writes the tree to a file and reads it into
// s, and pins, items and header turn the result into strings that a test can compare at once. s
// lives for the whole test, so a test that loads twice calls free_all in between.
struct rdtre_fixture : ::testing::Test {
    fs::path file;
    zj_state s;
    void SetUp() override {
        common_set_program(program_id::zlmjoin);
        kvlin(std::string(SAMPLE_DIR) + "/dat/parse.msg");
        file = fs::temp_directory_path() / ("zlmjoin_rdtre_" + std::to_string(::getpid()) + ".TRE");
    }
    void TearDown() override {
        free_all(s);
        fs::remove(file);
    }
    // Puts the fixed head and number lines before the body and returns rdtre's result, 0 for
    // success. The check on tre_describe is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    int load(const std::string& body) {
        std::string out, error;
        const std::string desc = "head D NNNNNN\nnumber 223\n" + body;
        EXPECT_TRUE(tre_describe(desc, out, error)) << error;
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before rdtre opens it.
        std::ofstream(file, std::ios::binary) << out;
        return rdtre(s, file.string());
    }
    std::string pins() const {
        std::string r;
        // Each pin prints as kind, number, polarity, name, colon and storage: a pin Q with number
        // 2, active low and registered, gives "PIN 2/Q:REG ".
        for (const item* p = s.in_pins.first; p; p = p->next) {
            r += std::string(kind_text(p, view_read)) + number_text(pin_number(p, view_read)) +
                 polarity_text(pin_polarity(p, view_read)) + get_name_str(p, view_read) + ":" +
                 storage_short(pin_storage(p, view_read)) + " ";
        }
        return r;
    }
    // The input items as text: pin references as [flags suffix name].
    std::string items() const {
        std::string r;
        for (const item* it = s.in_items.first; it; it = it->next) {
            switch (it->kind) {
            case item_pinref:
                // The suffix is printed only when it is not 0, so Q.D reads [16 611 Q] and plain Q
                // reads [16 Q].
                r += "[" + std::to_string(it->flags) + (it->suffix ? " " + std::to_string(it->suffix) : "") + " " +
                     get_name_str(it->a, view_effective) + "]";
                break;
            case item_run: r += "<" + std::to_string(it->code) + ">"; break;
            // An equation mark points to the pin reference on the left side, and that reference
            // points to the pin, hence the two steps.
            case item_equ: r += "{" + std::to_string(it->code) + " " + get_name_str(it->a->a, view_read) + "}"; break;
            case item_lit: r += "'" + it->text1 + "'"; break;
            default: r += "?"; break;
            }
        }
        return r;
    }
    std::string header() const {
        std::string r;
        for (const item* it = s.in_header.first; it; it = it->next)
            r += std::to_string(it->code) + "=" + it->text1 + (it->code == 60 ? "/" + it->text2 : "") + ";";
        return r;
    }
};

TEST_F(rdtre_fixture, PinsByPositionNodesAndReservedNames) {
    ASSERT_EQ(load("item 85 Merge me\nitem 86\nitem 87\nitem 88 Me\nitem 89\nitem 90\nendhdr\n"
                   "chip 202 4 U1\n"
                   "pin A\npin (/ (Q :=))\npin vcc\npin (Vcc)\npin (C = (706 \"N\"))\npin N\n"
                   "endlist\npin (ADD *=)\nendlist\npin (/ ND)\nendlist\n"
                   "eqns\ns (= N (+ A C))\nendeqns\nend\n"),
              0);
    // The first list numbers its pins by position. vcc and Vcc use up positions 3 and 4 but leave
    // no pin, so C is 5 and N is 6; both lie past the chip's count of 4 and become nodes. Pins of
    // the second list and nodes of the third have no number. N was declared without storage and
    // gets COMB from its = equation.
    EXPECT_EQ(pins(), "PIN 1 A: PIN 2/Q:REG NODE5 C:COMB NODE6 N:COMB PIN ? ADD:LAT NODE?/ND: ");
    EXPECT_EQ(header(), "85=Merge me;86=;87=;88=Me;89=;90=;60=U1/KVL20V8;");
    // C names N as its partner although N stands after it in the list; the link must run both
    // ways.
    const item* c = find_pin(s.in_pins, "C", view_read);
    ASSERT_NE(c->a, nullptr);
    EXPECT_EQ(get_name_str(c->a, view_read), "N");
    EXPECT_EQ(c->a->a, c);
}

TEST_F(rdtre_fixture, EquationItems) {
    // In the expected items, flags 16 mark a plain reference and 80, that is 16 + 64, an inverted
    // one. {12 Q} stands before the right side and {13 Q} after it. Parentheses appear where a sum
    // or :+: lies inside a product, or a sum is inverted; a product inside a sum, or a sum inside
    // :+:, needs none.
    struct {
        std::string statement, items, pins;
    } cases[] = {
        // An assignment to /Q with := makes an undeclared Q REGISTERED.
        {"s (:= (/ Q) (* A (/ C)))", "[80 Q]<10>{12 Q}[16 A]<17>[80 C]{13 Q}", "PIN 1 A: PIN 2 Q:REG PIN 3 C: "},
        // ... an assignment to Q.D leaves its storage alone.
        {"s (:= (611 Q) A)", "[16 611 Q]<10>{12 Q}[16 A]{13 Q}", "PIN 1 A: PIN 2 Q: PIN 3 C: "},
        {"s (= Q (+ A vcc))", "[16 Q]<24>{12 Q}[16 A]<16><74>{13 Q}", "PIN 1 A: PIN 2 Q:COMB PIN 3 C: "},
        // Grouping is kept: (A+C)*A and an inverted sum.
        {"s (*= Q (* (+ A C) A))", "[16 Q]<700>{12 Q}'('[16 A]<16>[16 C]')'<17>[16 A]{13 Q}",
         "PIN 1 A: PIN 2 Q:LAT PIN 3 C: "},
        {"s (= Q (/ (+ A C)))", "[16 Q]<24>{12 Q}'/('[16 A]<16>[16 C]')'{13 Q}", "PIN 1 A: PIN 2 Q:COMB PIN 3 C: "},
        {"s (= Q (+ A (* C A)))", "[16 Q]<24>{12 Q}[16 A]<16>[16 C]<17>[16 A]{13 Q}", "PIN 1 A: PIN 2 Q:COMB PIN 3 C: "},
        {"s (= Q (:+: (+ A C) A))", "[16 Q]<24>{12 Q}[16 A]<16>[16 C]<14>[16 A]{13 Q}",
         "PIN 1 A: PIN 2 Q:COMB PIN 3 C: "},
        {"s (= Q (* (:+: A C) A))", "[16 Q]<24>{12 Q}'('[16 A]<14>[16 C]')'<17>[16 A]{13 Q}",
         "PIN 1 A: PIN 2 Q:COMB PIN 3 C: "},
    };
    for (auto& c : cases) {
        // Drops the pins and items of the case before, so each statement is loaded into empty
        // lists.
        free_all(s);
        ASSERT_EQ(load("items\nendhdr\nchip 202 3 U1\npin A\npin Q\npin C\nendlist\neqns\n" + c.statement +
                       "\nendeqns\nend\n"),
                  0)
            << c.statement;
        EXPECT_EQ(items(), c.items) << c.statement;
        EXPECT_EQ(pins(), c.pins) << c.statement;
    }
}

TEST_F(rdtre_fixture, GlobalEquationPerRegisteredPin) {
    ASSERT_EQ(load("items\nendhdr\nchip 202 5 U1\npin A\npin GLOBAL\npin (R1 :=)\npin (R2 =)\npin (R3 :=)\n"
                   "endlist\neqns\ns (= (50 GLOBAL) A)\ns (= R2 A)\nendeqns\nend\n"),
              0);
    // GLOBAL only stands for other pins and does not remain as a pin itself.
    EXPECT_EQ(find_pin(s.in_pins, "GLOBAL", view_read), nullptr);
    // The one global equation is repeated for R1 and R3, the pins declared with :=, and not for
    // R2. The copies follow the ordinary equation of R2 although the global one comes first in the
    // tree.
    EXPECT_EQ(items(), "[16 R2]<24>{12 R2}[16 A]{13 R2}"
                       "[16 50 R1]<24>{12 R1}[16 A]{13 R1}"
                       "[16 50 R3]<24>{12 R3}[16 A]{13 R3}");
}

TEST_F(rdtre_fixture, FloatPins) {
    // With this setting A loses the number 1 that its position would give. B lies past the chip's
    // count of 1 and is a node; C, from the second list, is a pin without a number.
    s.float_pins = 2;
    ASSERT_EQ(load("items\nendhdr\nchip 202 1 U1\npin A\npin B\nendlist\npin C\nendlist\nendlist\nend\n"), 0);
    EXPECT_EQ(pins(), "PIN ? A: NODE? B: PIN ? C: ");
}

TEST_F(rdtre_fixture, UnknownDeviceGivesEmptyName) {
    // A device number without a name does not fail the load; the chip name is kept and the text
    // after the slash is empty.
    ASSERT_EQ(load("items\nendhdr\nchip 999 1 U1\npin A\nendlist\nend\n"), 0);
    EXPECT_EQ(header(), "85=;86=;87=;88=;89=;90=;60=U1/;");
}

TEST_F(rdtre_fixture, SignalThatIsNoInputPin) {
    EXPECT_EQ(load("items\nendhdr\nchip 202 1 U1\npin A\nendlist\neqns\ns (= A X)\nendeqns\nend\n"),
              rdtre_bad_signal);
    // X is not declared, and the failed load leaves nothing half read: pins, items and header are
    // all empty.
    EXPECT_EQ(s.in_pins.first, nullptr);
    EXPECT_EQ(s.in_items.first, nullptr);
    EXPECT_EQ(s.in_header.first, nullptr);
}

TEST_F(rdtre_fixture, LibraryFailures) {
    EXPECT_EQ(load("line ERROR in design\n"), 29);
    free_all(s);
    // Calls rdtre directly because load would first write a file, and here the file must be
    // absent. The result 2 is distinct from the 29 given for a tree with an ERROR line.
    EXPECT_EQ(rdtre(s, "/nonexistent/KAVRIN2.TRE"), 2);
}

} // namespace
