// zlmform's forms on the headless screen: the hooks that fill defaults and
// steer between header and table, the chained device lists, the key
// bindings, and whole runs through save, abort and a failed save.
#include <gtest/gtest.h>

#include <ctime>

#include "temp_dir.h"
#include "textwin/headless.h"
#include "textwin/keys.h"
#include "zlmform/forms.h"
#include "zlmform/run.h"

namespace {

const char* lists_text =
    "*newDEVICEs\nKVL18V8\nKVL20V8\nmore ...\n"
    "*moreDEVICEs\nVEXA116\nVEXA132\n"
    "*VEXA_DEVICE\nVEXA236\nVEXA244\n"
    "*PIN_NODE\nPIN\nNODE\n"
    "*CMB_REG_LAT\nCOMB\nREG\nLAT\n"
    "*INPUT_OUTPUT\nINPUT\nOUTPUT\n";
const char* help_text = "*TITLE\nTitle help.\n*DATA HELP\nHeader help.\n*SCROLL HELP\nTable help.\n";

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%m/%d/%y", &tm);
    return text;
}

// A directory with the two data files; the output goes there too.
struct install {
    temp_dir d;
    install(const char* lists = lists_text, const char* help = help_text) {
        d.write("TXT.KVL", lists);
        d.write("ZLMFORM.HLP", help);
    }
    std::vector<std::string> args(const std::string& first, const std::string& output) const {
        return {first, d.path(output), d.root.string()};
    }
};

// The forms defined on a headless screen, read directly, so that the
// values can be looked at afterwards.
struct forms_on_screen {
    install inst;
    tw::headless screen;
    zlmform_state& s = zf();

    explicit forms_on_screen(const char* lists = lists_text) : inst(lists), screen("") {
        EXPECT_EQ(zlmform_start(inst.args("next", "OUT.ZLM")), 0);
        define_table(s);
        header_values initial;
        initial.chip_name = "_OUT";
        define_header(s, initial);
        s.saved_f2 = tw::form_keys().bind(tw::key::f2, kdlist1);
        s.header_win->show();
        s.table_win->show();
    }
    ~forms_on_screen() {
        tw::form_keys().bind(tw::key::f2, tw::fk_choose);
        zf_reset();
    }
    // Reads the header form from a field with a key script.
    tw::form_end read_from(int field, const std::string& keys) {
        screen.keys(keys);
        s.header->go(field);
        return s.header->read();
    }
};

TEST(DeviceField, ListOpensOnArrival) {
    forms_on_screen f;
    EXPECT_EQ(f.read_from(f_chip, "Enter Down Enter Esc"), tw::form_end::aborted);
    EXPECT_EQ(f.s.header->get(f_device), "KVL20V8");
}

// "more ..." blanks the field and opens the second list; the field's list
// is the first one again afterwards, whatever was chosen.
TEST(DeviceField, MoreLeadsToTheSecondList) {
    struct {
        const char* keys;
        const char* device;
    } cases[] = {
        {"Enter Down Down Enter Down Enter Esc", "VEXA132"},
        {"Enter Down Down Enter Esc Esc", ""},
        {"Enter Down Down Enter Esc F2 Enter Esc", "KVL18V8"},
        {"Enter Down Down Enter Enter F2 Down Enter Esc", "KVL20V8"},
    };
    for (const auto& c : cases) {
        forms_on_screen f;
        EXPECT_EQ(f.read_from(f_chip, c.keys), tw::form_end::aborted) << c.keys;
        EXPECT_EQ(f.s.header->get(f_device), c.device) << c.keys;
        EXPECT_EQ(f.s.header->fields[f_device].list.label, "*newDEVICEs") << c.keys;
    }
}

TEST(DeviceField, MissingOrEmptyListSaysSo) {
    forms_on_screen f("*newDEVICEs\n*moreDEVICEs\nVEXA116\n*PIN_NODE\nPIN\n");
    EXPECT_EQ(f.read_from(f_chip, "Enter Esc"), tw::form_end::aborted);
    EXPECT_EQ(tw::message_text(), "No choices available");
    EXPECT_EQ(f.s.header->get(f_device), "");
}

// Moves between header and table: where the cursor ends up, and which row
// of the table is current.
TEST(HeaderAndTable, Steering) {
    struct {
        const char* keys; // from Device, whose list opens at once
        int field;        // header field at the end
        int row;          // table row at the end
    } cases[] = {
        // Up in the first row's P/N column returns to Device.
        {"Enter Enter Up Esc Esc", f_device, 0},
        // Up in row 2 goes to row 1 first.
        {"Enter Enter Down Up Esc", f_device, 0},
        {"Enter Enter Down Up Up Esc Esc", f_device, 0},
        // Ctrl-Home leaves upward to Device, Ctrl-End downward to Title.
        {"Enter Enter Down Down C-Home Esc Esc", f_device, 2},
        {"Enter Enter Down C-End Esc", f_title, 1},
        // In the table PgDn pages; back in the header PgUp is the previous
        // field again, and going back from Device lands on ChipName.
        {"Enter Enter PgDn C-Home Esc PgUp Esc", f_chip, 7},
        {"Enter BTab Esc", f_chip, 0},
        {"Enter Up Esc", f_chip, 0},
    };
    for (const auto& c : cases) {
        forms_on_screen f;
        EXPECT_EQ(f.read_from(f_device, c.keys), tw::form_end::aborted) << c.keys;
        EXPECT_EQ(f.s.header->current(), c.field) << c.keys;
        EXPECT_EQ(f.s.table->current_row(), c.row) << c.keys;
    }
}

TEST(HeaderAndTable, EscInTheTableAbortsTheHeader) {
    forms_on_screen f;
    EXPECT_EQ(f.read_from(f_device, "Enter Enter Esc"), tw::form_end::aborted);
}

// The entry hooks write the remembered defaults, replacing what the field
// held; the checks remember what they accept.
TEST(Table, RememberedDefaults) {
    forms_on_screen f;
    f.s.table->set(1, c_pn, "NODE");
    f.s.table->set(1, c_storage, "LAT");
    // Row 1: P/N NODE, number, name, storage REG, I/O OUTPUT; row 2: on to
    // its Storage column.
    const std::string keys = "Enter Enter F2 Down Enter Tab \"1\" Tab \"A\" Tab Tab F2 Down Enter Tab F2 Down Enter Tab "
                             "Tab \"2\" Tab \"B\" Tab Tab Esc";
    EXPECT_EQ(f.read_from(f_device, keys), tw::form_end::aborted);
    EXPECT_EQ(f.s.table->get(0, c_pn), "NODE");
    EXPECT_EQ(f.s.table->get(0, c_storage), "REG");
    EXPECT_EQ(f.s.table->get(0, c_io), "OUTPUT");
    EXPECT_EQ(f.s.table->get(1, c_pn), "NODE");
    EXPECT_EQ(f.s.table->get(1, c_storage), "REG");
    EXPECT_EQ(f.s.table->get(1, c_io), "");

    // The P/N of a row that reads NODE becomes PIN when PIN was accepted last.
    forms_on_screen g;
    g.s.table->set(1, c_pn, "NODE");
    EXPECT_EQ(g.read_from(f_device, "Enter Enter Down Esc"), tw::form_end::aborted);
    EXPECT_EQ(g.s.table->get(1, c_pn), "PIN");
}

TEST(Table, RowNumbersAndRefusals) {
    forms_on_screen f;
    EXPECT_EQ(f.s.table->get(0, c_rownum), "  1");
    EXPECT_EQ(f.s.table->get(199, c_rownum), "200");
    // A used row's Number must be given; the cursor stays in the field.
    EXPECT_EQ(f.read_from(f_device, "Enter Enter Tab Tab Esc"), tw::form_end::aborted);
    EXPECT_EQ(tw::message_text(), "Error: The PIN/NODE Number must be input.");
    EXPECT_EQ(f.s.table->current(), c_number);
}

// Del empties the protected P/N column; its check then judges the empty
// value: refused while the row's Number holds 3 (the cursor stays), and
// accepted for an empty row, the empty P/N then being the default that the
// next row's P/N gets on entry.
TEST(Table, ClearedPinNode) {
    forms_on_screen f;
    EXPECT_EQ(f.read_from(f_device, "Enter Enter Tab \"3\" BTab Del Tab Esc"), tw::form_end::aborted);
    EXPECT_EQ(tw::message_text(), "Error: 'PIN' / 'NODE' must be defined when Number is declared");
    EXPECT_EQ(f.s.table->current(), c_pn);
    EXPECT_EQ(f.s.table->get(0, c_pn), "");
    EXPECT_EQ(f.s.table->get(0, c_number), "3");

    forms_on_screen g;
    g.s.table->set(1, c_pn, "NODE");
    EXPECT_EQ(g.read_from(f_device, "Enter Enter Del Down Esc"), tw::form_end::aborted);
    EXPECT_EQ(g.s.table->current_row(), 1);
    EXPECT_EQ(g.s.table->get(0, c_pn), "");
    EXPECT_EQ(g.s.table->get(1, c_pn), "");
}

TEST(Header, ChipNameCheckAndFieldWidths) {
    forms_on_screen f;
    EXPECT_EQ(f.read_from(f_chip, "Home Del Del Del Del \"1U\" Enter Esc"), tw::form_end::aborted);
    EXPECT_EQ(tw::message_text(), "Error: Numeric first character '1' is not allowed in Chip Name");
    EXPECT_EQ(f.s.header->current(), f_chip);
    EXPECT_EQ(f.s.header->get(f_date), today());
    EXPECT_EQ(f.s.header->fields[f_chip].width(), 8u);
}

// ---------------------------------------------------------------- whole runs

struct run_result {
    int start = 0;
    run_outcome out;
};

run_result run_with(const std::vector<std::string>& args, const std::string& keys) {
    tw::headless screen(keys);
    run_result r;
    r.start = zlmform_start(args);
    if (r.start == 0) r.out = zlmform_forms();
    tw::form_keys().bind(tw::key::f2, tw::fk_choose);
    return r;
}

std::string pad(const std::string& s, std::size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }

TEST(Run, DesignSavedAndHandedOver) {
    install inst;
    const std::string keys = "\"Counter\" Enter Enter \"B\" Enter Enter Enter Enter Enter Enter Enter "
                             "Enter \"5\" Enter \"A\" Enter Enter F2 Down Enter Enter F2 Enter F10";
    const run_result r = run_with(inst.args("next", "OUT.ZLM"), keys);
    ASSERT_EQ(r.start, 0);
    EXPECT_EQ(r.out.exit_code, 0);
    EXPECT_TRUE(r.out.hand_over);
    EXPECT_EQ(r.out.program, "next");
    EXPECT_EQ(r.out.output, inst.d.path("OUT.ZLM"));
    const std::string rows = pad("PIN", 4) + " " + pad("5", 10) + " " + pad("A", 16) + " " + "    " + " " + pad("", 16) +
                             pad("REG", 10) + " ; " + pad("INPUT", 6) + "\n";
    const std::string want = ";KAVRIN Design Description\n\n"
                             ";---------------------------------- Declaration Segment ------------\n"
                             "TITLE    Counter\nPATTERN  \nREVISION B\nAUTHOR   \nCOMPANY  \nDATE     " +
                             today() + "\n\nCHIP  _OUT  KVL18V8\n\n"
                                       ";---------------------------------- PIN Declarations ---------------\n" +
                             rows +
                             "\n;----------------------------------- Boolean Equation Segment ------\nEQUATIONS\n\n"
                             ";----------------------------------- Simulation Segment ------------\nSIMULATION\n\n"
                             ";-------------------------------------------------------------------\n";
    EXPECT_EQ(read_file(inst.d.path("OUT.ZLM")), want);
}

// With fewer than three arguments the data files come from the current
// directory; only a named output leads to a hand-over.
TEST(Run, HandOverOnlyWithAnOutputName) {
    struct {
        std::vector<std::string> args;
        const char* file;
        const char* chip_line;
        bool hand_over;
    } cases[] = {
        {{}, "TXT.ZLM", "CHIP  _TXT  KVL18V8\n", false},
        {{"next"}, "TXT.ZLM", "CHIP  _TXT  KVL18V8\n", false},
        {{"next", "NEWDES"}, "NEWDES", "CHIP  _NEWDES  KVL18V8\n", true},
    };
    for (const auto& c : cases) {
        install inst;
        const std::string cwd = std::filesystem::current_path().string();
        std::filesystem::current_path(inst.d.root);
        const run_result r = run_with(c.args, "Enter Enter Enter Enter Enter Enter Enter Enter F10");
        std::filesystem::current_path(cwd);
        ASSERT_EQ(r.start, 0) << c.file;
        EXPECT_EQ(r.out.hand_over, c.hand_over) << c.file;
        EXPECT_NE(read_file(inst.d.path(c.file)).find(c.chip_line), std::string::npos) << c.file;
    }
}

TEST(Run, AbortAnswers) {
    install inst;
    // Esc, N: the form again with the title kept; Esc, y: nothing written.
    const run_result r = run_with(inst.args("next", "OUT.ZLM"), "\"Kept\" Esc Enter Esc y Enter");
    ASSERT_EQ(r.start, 0);
    EXPECT_FALSE(r.out.hand_over);
    EXPECT_FALSE(std::filesystem::exists(inst.d.path("OUT.ZLM")));

    // After N the values are kept and a save writes them.
    const run_result s = run_with(inst.args("next", "OUT.ZLM"), "\"Kept\" Esc n Enter Tab Tab Tab Tab Tab Tab Tab Enter F10");
    EXPECT_TRUE(s.out.hand_over);
    EXPECT_NE(read_file(inst.d.path("OUT.ZLM")).find("TITLE    Kept\n"), std::string::npos);
}

TEST(Run, FailedSaveReadsTheFormAgain) {
    install inst;
    tw::headless screen("BTab Enter F10 F9 Esc y Enter");
    std::string shown;
    tw::form_keys().bind(tw::key::f9, [&shown](tw::form& f, int) {
        shown = tw::message_text() + "|" + std::to_string(f.current());
        return tw::move::none;
    });
    ASSERT_EQ(zlmform_start({"next", inst.d.path("no/such/OUT.ZLM"), inst.d.root.string()}), 0);
    zlmform_state& s = zf();
    define_table(s);
    header_values initial;
    initial.chip_name = "_OUT";
    define_header(s, initial);
    s.save_name = s.cfg.output;
    s.saved_f2 = tw::form_keys().bind(tw::key::f2, kdlist1);
    s.header_win->show();
    // BTab wraps to Device (list: KVL18V8), F10 fails to save and the form
    // is read again from Title with the message standing; Esc y ends.
    EXPECT_FALSE(form_loop(s));
    tw::form_keys().bind(tw::key::f9, nullptr);
    EXPECT_EQ(shown, "Error: Unable to write file: " + inst.d.path("no/such/OUT.ZLM") + "|0");
    EXPECT_EQ(s.header->get(f_device), "KVL18V8");
    tw::form_keys().bind(tw::key::f2, tw::fk_choose);
    zf_reset();
}

TEST(Run, CtlFileReadAndRewritten) {
    install inst;
    inst.d.write("design.ctl", "T= Old title\nP= ?\nR= 2\nA= Me\nC= Works\nDATE= 01/01/80\nN= ABCDEFGHIJK\nDEV=VEXA236\n");
    // The file is found blind to case and rewritten under its own name;
    // the date becomes today's, the chip name is cut to its 9 places.
    const run_result r = run_with(inst.args("Ctl", "DESIGN.CTL"), "F10");
    ASSERT_EQ(r.start, 0);
    EXPECT_FALSE(r.out.hand_over);
    EXPECT_FALSE(std::filesystem::exists(inst.d.path("DESIGN.CTL")));
    EXPECT_EQ(read_file(inst.d.path("design.ctl")),
              "T= Old title\nP= ?\nR= 2\nA= Me\nC= Works\nDATE= " + today() + "\nN= ABCDEFGHI\nDEV=VEXA236\n");
}

TEST(Run, CtlFileCreatedWithDefaults) {
    install inst;
    // No file: the defaults; F10 stops at the empty Device, F2 chooses.
    const run_result r = run_with(inst.args("CTL", "NEW.CTL"), "F10 F2 Down Enter F10");
    ASSERT_EQ(r.start, 0);
    EXPECT_EQ(read_file(inst.d.path("NEW.CTL")),
              "T= ?\nP= ?\nR= ?\nA= ?\nC= ?\nDATE= " + today() + "\nN= _NEW\nDEV=VEXA244\n");
}

TEST(Run, DataFilesThatCannotBeRead) {
    struct {
        const char* what;
        std::string lists, help;
        const char* missing;
    } cases[] = {
        {"no help file", lists_text, "", "ZLMFORM.HLP"},
        {"no list file", "", help_text, "TXT.KVL"},
        {"help file of 301 lines", lists_text, std::string(301, '\n'), "ZLMFORM.HLP"},
        {"list file of 301 lines", std::string(300, '\n') + "x", help_text, "TXT.KVL"},
    };
    for (const auto& c : cases) {
        temp_dir d;
        if (!c.lists.empty()) d.write("TXT.KVL", c.lists);
        if (!c.help.empty()) d.write("ZLMFORM.HLP", c.help);
        testing::internal::CaptureStderr();
        const int code = zlmform_start({"next", d.path("OUT.ZLM"), d.root.string()});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1) << c.what;
        EXPECT_EQ(err, "Unable to read file: " + d.root.string() + "/" + c.missing + "\n\n") << c.what;
        zf_reset();
    }
}

TEST(Run, OutputThatIsAnInputIsRefused) {
    install inst;
    for (const char* name : {"ZLMFORM.HLP", "txt.kvl"}) {
        testing::internal::CaptureStderr();
        const int code = zlmform_start({"next", inst.d.path(name), inst.d.root.string()});
        EXPECT_EQ(code, 1) << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Output file is an input file: " + inst.d.path(name) + "\n\n");
        zf_reset();
    }
}

} // namespace

namespace {

// A screen row with every character that is not ASCII (the box lines) as
// '#', so that columns can be counted.
std::string ascii_row(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xC0) != 0x80) {
            out += '#';
        }
    }
    return out;
}

std::vector<std::string> snapshots;

struct snapshot_key {
    tw::headless& screen;
    explicit snapshot_key(tw::headless& s) : screen(s) {
        tw::form_keys().bind(tw::key::f9, [this](tw::form&, int) {
            std::string rows;
            for (int r = 0; r < 25; ++r) rows += ascii_row(screen.text(r)) + "\n";
            snapshots.push_back(rows);
            return tw::move::none;
        });
    }
    ~snapshot_key() { tw::form_keys().bind(tw::key::f9, nullptr); }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        out.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return out;
}

// Places on the screen: the header form with its border, prompts and
// values, the table's border, and the abort box.
TEST(Layout, DesignFormAndAbortBox) {
    install inst;
    snapshots.clear();
    tw::headless screen("F9 Esc F9 y Enter");
    snapshot_key snap(screen);
    ASSERT_EQ(zlmform_start(inst.args("next", "OUT.ZLM")), 0);
    zlmform_forms();
    tw::form_keys().bind(tw::key::f2, tw::fk_choose);
    ASSERT_EQ(snapshots.size(), 2u);
    const std::vector<std::string> form = lines_of(snapshots[0]);
    const std::string border = "#" + std::string(78, '#') + "#";
    EXPECT_EQ(form[0], border);
    EXPECT_EQ(form[1], "#" + std::string(25, ' ') + " ZLM Declaration Segment" + std::string(29, ' ') + "#");
    EXPECT_EQ(form[2], "#   Title" + std::string(70, ' ') + "#");
    EXPECT_EQ(form[7].substr(0, 24), "#   Date        " + today());
    EXPECT_EQ(form[9].substr(0, 51), "#   CHIP     ChipName =  _OUT            Device =  ");
    EXPECT_EQ(form[11], "#   P/N   Number         Name        Paired with PIN     Storage    ;comment   #");
    // The table: 9 rows by 74 from row 12, column 4, its border outermost.
    EXPECT_EQ(form[12], "#   #" + std::string(72, '#') + "# #");
    EXPECT_EQ(form[13], "#   #" + std::string(72, ' ') + "# #");
    EXPECT_EQ(form[20], "#   #" + std::string(72, '#') + "# #");
    EXPECT_EQ(form[23], border);
    EXPECT_EQ(form[24], "Enter Header Data.   [Press <ESC>=abort, F1=help, F10=save & exit]");

    // The abort box: 5 by 35 at row 10, column 20; prompt at row 2, column
    // 4 inside it and the answer N at column 23.
    const std::vector<std::string> box = lines_of(snapshots[1]);
    EXPECT_NE(box[10].find(" Abort! "), std::string::npos);
    EXPECT_EQ(box[10].substr(20, 1), "#");
    EXPECT_EQ(box[10].substr(54, 1), "#");
    EXPECT_EQ(box[13].substr(20, 35), "#    Are You Sure? Y/N  N" + std::string(9, ' ') + "#");
    EXPECT_EQ(box[14].substr(20, 35), std::string(35, '#'));
    EXPECT_EQ(box[24].substr(0, 34), "Quitting 'New Design File' option.");
}

TEST(Layout, CtlFormAndTopRow) {
    install inst;
    snapshots.clear();
    tw::headless screen("F9 Esc y Enter");
    snapshot_key snap(screen);
    ASSERT_EQ(zlmform_start({"ctl", inst.d.path("A.CTL"), inst.d.root.string(), "1"}), 0);
    zlmform_forms();
    ASSERT_EQ(snapshots.size(), 1u);
    const std::vector<std::string> form = lines_of(snapshots[0]);
    // One row down; the title centred; no table and no column heading.
    EXPECT_EQ(form[0], "");
    EXPECT_EQ(form[1], "#" + std::string(78, '#') + "#");
    EXPECT_EQ(form[2], "#" + std::string(24, ' ') + "Schematic CTL File Information" + std::string(24, ' ') + "#");
    EXPECT_EQ(form[10].substr(0, 51), "#   CHIP     ChipName =  _A              Device =  ");
    EXPECT_EQ(form[12], "#" + std::string(78, ' ') + "#");
}

} // namespace
