// The PLA reader: malformed input and the messages it gives, the edge
// cases of groups and rows, and the read-back of PLA files as condense
// writes them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/msg.h"
#include "common/profile.h"
#include "common/unwind.h"
#include "condense/args.h"
#include "condense/design.h"
#include "condense/devices.h"
#include "condense/equation.h"
#include "condense/kit_glue.h"
#include "condense/pla_reader.h"
#include "condense/run.h"
#include "condense/kit/cover.h"
#include "ptree/ptree.h"

namespace fs = std::filesystem;

namespace {

// Lets unique_ptr release a record through its own free function, so a record is not leaked when
// reading is left by an exception.
struct record_deleter {
    void operator()(eqn_record* r) const { eqn_record_free(r); }
};
using record_ptr = std::unique_ptr<eqn_record, record_deleter>;

// One group as read, owned by the test. The descriptor is a copy taken right after the call, so
// later checks use the sizes of this group even when other groups have been read since.
struct group {
    pla_ptr pla;
    record_ptr record;
    cube_desc desc;
};

// The groups read before a fatal message stay here, so a test can see how far reading came. ends
// has an entry for each call that returned, with or without a group, and is therefore usually
// longer than groups. A fatal of -1 means the reading was unwound but the message text held no
// "FATAL ".
struct outcome {
    int fatal = 0;          // the fatal message the reading ended with
    std::string fatal_text; // its text
    std::vector<group> groups;
    std::vector<pla_end> ends; // per call of the group reader
};

std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int count_of(const std::string& text, const std::string& piece) {
    int n = 0;
    // The search goes on one character after each hit, so overlapping occurrences count as well:
    // "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The reader, the design, the options and the messages are global state. restart() brings all of
// it back to the start, and a test that reads several unrelated texts has to call it between them.
class PlaReader : public ::testing::Test {
protected:
    void SetUp() override {
        // The program id and KAVRIN have to be set before restart(), which opens the message file
        // and the log.
        common_set_program(program_id::condense);
        ::setenv("KAVRIN", SAMPLE_DIR, 1);
        log_path_ = fs::temp_directory_path() /
                    ("kv_pla_reader_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
        restart();
    }
    // A fresh run state: the message file, a new log, a pla-to-tre run.
    void restart() {
        // The old log is closed before the state is cleared and the new one is opened after the
        // message file. The run kinds are set last because fresh_state() resets the options and
        // would wipe them.
        log_close();
        fresh_state();
        msg_open_file("CONDENSE.MSG");
        log_open(log_path_.string(), "CONDENSE");
        run_opts().input_kind = kind_pla;
        run_opts().output_kind = kind_tre;
    }
    void TearDown() override {
        // Both files are closed before the state is cleared, and the log is deleted only after it
        // has been closed.
        log_close();
        msg_close_file();
        fresh_state();
        fs::remove(log_path_);
    }
    // The tables that the tests read through design(), ptre_signal_name() and pla_reader() would
    // otherwise still hold the pins and names of the previous text.
    static void fresh_state() {
        msg_reset();
        run_opts_reset();
        design_reset();
        family_reset();
        ptre_finish();
        pla_reader_reset();
        run_carried() = carried_step{};
        kit_glue_init();
    }

    // Reads every group of a PLA text, as a driver would.
    outcome read(const std::string& text) {
        outcome out;
        std::FILE* f = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
        try {
            // The limit of 1000 calls stops a reader that never reports the end of the file;
            // normal texts leave through the break below.
            for (int call = 0; call < 1000; ++call) {
                // Each call gets a new record made for one output. With -mo it can come back with
                // more: the demo file gives three.
                record_ptr r(eqn_record_new(1));
                pla_ptr p = pla_read_group(r.get(), f);
                // The kind of end is asked for right after the call, since it describes only the
                // latest one. A call that throws adds no entry.
                out.ends.push_back(pla_read_end());
                if (p) {
                    EXPECT_NE(pla_cube_desc(), nullptr);
                    out.groups.push_back({std::move(p), std::move(r), *pla_cube_desc()});
                } else {
                    // Covers the other half of the contract: without a group the caller still owns
                    // the record, but its term vector has to be gone already.
                    EXPECT_EQ(r->vector, nullptr) << "the term vector is released with no group";
                }
                if (out.ends.back() == pla_end::file_end) break;
            }
        } catch (const main_unwind&) {
            // The text is saved first because the buffer holds just the latest message. The number
            // starts six characters after "FATAL ", so "|> FATAL 1001 ..." gives 1001.
            out.fatal_text = msg_buffer();
            const std::size_t at = out.fatal_text.find("FATAL ");
            out.fatal = at == std::string::npos ? -1 : std::atoi(out.fatal_text.c_str() + at + 6);
        }
        std::fclose(f);
        return out;
    }
    outcome read_file(const fs::path& p) { return read(file_text(p)); }

    std::string log() {
        // The log is still open for writing, so its buffered lines have to reach the disk before
        // the file is read by name.
        std::fflush(log_stream());
        return file_text(log_path_);
    }
    // The trailing blank keeps a shorter number from matching the beginning of a longer one.
    int warnings_of(int number) { return count_of(log(), "WARNING " + std::to_string(number) + " "); }

private:
    fs::path log_path_;
};

// The fields of a cube: input k's two-bit field, output j.
int in_field(const cover& c, int cube, int k) { return cube_var(cover_cube(c, cube), k); }
bool out_bit(const cube_desc& d, const cover& c, int cube, int j) { return cube_output(d, cover_cube(c, cube), j); }

// A name that was never set is a null pointer and becomes an empty string here, so the comparisons
// need no null check.
std::string head_name(const eqn_head* h) { return h->name.name ? h->name.name : ""; }
std::string head_attr(const eqn_head* h) { return h->name.attr_name ? h->name.attr_name : ""; }
std::string signal_text(int s) {
    const char* t = ptre_signal_text(s, 0);
    return t ? t : "";
}

// ---- malformed input ----

const std::string kvl = "#DVQ FILENAME T\n#DVQ DEVICE KVL18V8\n#DVQ PIN 4 A:1 B:2 Y:19 GND:10 \n";
const std::string kvl_group = kvl + ".type f\n.i 2\n.o 1\n.ilb A B\n.ob Y\n";
// A device with nodes, left without a PIN line so that the tests can try PIN and NODE lines in
// either order.
const std::string maxi = "#DVQ FILENAME T\n#DVQ DEVICE MAXIDIE64\n";

// Fatal rows are judged by the number that ended the reading; the others must give one warning
// with that number and still hand over their group. mo stands last with a default so that only a
// few rows need to name it.
struct snippet {
    const char* what;
    std::string text;
    int message;
    bool fatal;
    bool mo = false;
};

// The limits come from the devices. KVL18V8 has 20 pins, so pin 21 is refused. MAXIDIE64 has 44
// pins and 64 nodes: node label 109 lies just above 44 + 64 = 108, and with -mo, where nodes count
// from 1, 65 lies just above 64. The output limit with -mo is 360, so 361 is refused.
TEST_F(PlaReader, MalformedSnippetsGiveTheirMessages) {
    const std::vector<snippet> table = {
        {".i not a number", kvl + ".i x\n", 1001, true},
        {".i negative", kvl + ".i -1\n", 1001, true},
        {".i without a value", kvl + ".i", 1001, true},
        {".o before .i", kvl + ".o 1\n", 1002, true},
        {".o not a number", kvl + ".i 2\n.o x\n", 1003, true},
        {".o of 0", kvl + ".i 2\n.o 0\n", 1003, true},
        {".o negative", kvl + ".i 2\n.o -1\n", 1003, true},
        {"two outputs without -mo", kvl + ".i 2\n.o 2\n", 1004, true},
        {"unknown .type", kvl + ".type q\n", 1005, true},
        {".ilb before .o", kvl + ".i 2\n.ilb A B\n", 1006, true},
        {".ob before .i", kvl + ".ob Y\n", 1006, true},
        {".label before .o", kvl + ".label var=0 a b\n", 1006, true},
        {".label without var=", kvl_group + ".label x\n", 1007, true},
        {".label var= without number", kvl_group + ".label var=\n", 1007, true},
        {".label var beyond the variables", kvl_group + ".label var=3 a\n", 1007, true},
        {".label var negative", kvl_group + ".label var=-1 a b\n", 1007, true},
        {".phase before .o", kvl + ".i 2\n.phase 1\n", 1008, true},
        {".phase character 2", kvl_group + ".phase 2\n", 1009, true},
        {".phase without characters", kvl_group + ".phase\n", 1009, true},
        {"row over two lines", kvl_group + "1\n1 1\n.e\n", 1010, false},
        {"bad character in a row", kvl_group + "1x 1\n.e\n", 1012, false},
        {".i again", kvl_group + ".i 3\n11 1\n.e\n", 1013, false},
        {".o again", kvl_group + ".o 1\n11 1\n.e\n", 1014, false},
        {".phase again", kvl_group + ".phase 1\n.phase 0\n11 1\n.e\n", 1015, false},
        {"PIN before DEVICE", "#DVQ PIN 1 A:1 \n", 1016, true},
        {"PIN after NODE", maxi + "#DVQ PIN 1 A:1 \n#DVQ NODE 1 N:45 \n#DVQ PIN 1 B:2 \n", 1017, true},
        {"NODE before PIN", maxi + "#DVQ NODE 1 N:45 \n", 1018, true},
        {"keyword line before DEVICE", ".i 2\n", 1019, true},
        {".e before DEVICE", "#DVQ FILENAME T\n.e\n", 1019, true},
        {"keyword line without PIN", "#DVQ DEVICE KVL18V8\n.i 2\n", 1020, true},
        // An added node (numbered 0) is the design's own and is read back;
        // a numbered one would be a node of the device.
        {"NODE on a device without nodes", kvl + "#DVQ NODE 1 N:3 \n.i 1\n", 1021, true},
        {".i above 64", kvl + ".i 65\n", 1022, true},
        {".o above the outputs of -mo", kvl + ".i 2\n.o 361\n", 1023, true, true},
        {".ilb name unknown", kvl_group + ".ilb A Z\n", 1024, true},
        {".ilb label too few", kvl + ".type f\n.i 2\n.o 1\n.ilb A", 1024, true},
        {".ilb label number out of range", kvl + ".i 2\n.o 1\n.ilb A:99 B\n", 1024, true},
        {"PIN number above the device", "#DVQ DEVICE KVL18V8\n#DVQ PIN 1 A:21 \n", 1024, true},
        {"PIN number negative", "#DVQ DEVICE KVL18V8\n#DVQ PIN 1 A:-1 \n", 1024, true},
        {"PIN number not decimal", "#DVQ DEVICE KVL18V8\n#DVQ PIN 1 A:1x \n", 1024, true},
        {"NODE number above the device", maxi + "#DVQ PIN 1 A:1 \n#DVQ NODE 1 N:109 \n", 1024, true},
        {"-mo NODE number above the nodes", maxi + "#DVQ PIN 1 A:1 \n#DVQ NODE 1 N:65 \n", 1024, true, true},
        {".ob name unknown", kvl + ".i 2\n.o 1\n.ilb A B\n.ob Z\n", 1025, true},
        {".ob label number out of range", kvl + ".i 2\n.o 1\n.ilb A B\n.ob Y:77\n", 1025, true},
    };
    for (const snippet& s : table) {
        SCOPED_TRACE(s.what);
        // A fatal message stops the reader in mid-text, so each row starts from a fresh state. The
        // -mo option is set afterwards because restart() clears the options.
        restart();
        run_opts().mo = s.mo;
        const outcome o = read(s.text);
        if (s.fatal) {
            EXPECT_EQ(o.fatal, s.message) << o.fatal_text;
        } else {
            EXPECT_EQ(o.fatal, 0) << o.fatal_text;
            EXPECT_EQ(warnings_of(s.message), 1);
            // The total must be one as well, so the malformed line may not set off further
            // warnings of another kind.
            EXPECT_EQ(msg_warning_count(), 1);
            EXPECT_EQ(o.groups.size(), 1u);
        }
    }
}

// The message must carry the number of outputs found, so the text is checked and not just the
// number.
TEST_F(PlaReader, TwoOutputsWithoutMoNameTheCount) {
    const outcome o = read(kvl + ".i 2\n.o 2\n");
    EXPECT_EQ(o.fatal, 1004);
    EXPECT_NE(o.fatal_text.find("2 outputs"), std::string::npos) << o.fatal_text;
}

TEST_F(PlaReader, PinBeforeDeviceAndKeywordBeforeDevice) {
    EXPECT_EQ(read("#DVQ PIN 2 A:1 B:2 \n").fatal, 1016);
    restart();
    EXPECT_EQ(read("#DVQ FILENAME T\n.type f\n").fatal, 1019);
}

// The file name starts with dots and stands before the PIN line. If it were taken for a keyword
// line, reading would stop with 1020, the message for a keyword line without pins.
TEST_F(PlaReader, JedFileNameIsNoKeywordLine) {
    const outcome o = read("#DVQ FILENAME T\n#DVQ DEVICE KVL18V8\n#DVQ JED_FILE ../out\n#DVQ PIN 2 A:1 Y:19 \n"
                           ".type f\n.i 1\n.o 1\n.ilb A\n.ob Y\n1 1\n.e\n");
    EXPECT_EQ(o.fatal, 0) << o.fatal_text;
    EXPECT_EQ(o.groups.size(), 1u);
}

// The 300-character name and the 200-character text must arrive uncut in the signal table, the
// equation head and the cover labels. The minus sign belongs to the label: the table and the head
// keep the bare name, while label[1] still ends in "-".
TEST_F(PlaReader, WordsAndLabelsHaveNoLengthLimit) {
    const std::string name(300, 'S');
    const std::string text(200, 'x');
    const outcome o = read("#DVQ DEVICE KVL18V8\n#DVQ PIN 2 " + name + ".X-:3/" + text + " B:2 \n.type f\n.i 2\n.o 1\n.ilb " +
                           name + "- B\n.ob " + name + ".X-\n#.p 1\n1- 1\n.e\n");
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    ASSERT_EQ(o.groups.size(), 1u);
    EXPECT_EQ(ptre_signal_name(3), name);
    EXPECT_EQ(signal_text(3), text);
    const eqn_record* r = o.groups[0].record.get();
    EXPECT_EQ(head_name(r->heads[0]), name);
    EXPECT_EQ(r->heads[0]->name.signal, 3);
    EXPECT_EQ(r->vector->signal[0], 3);
    EXPECT_EQ(o.groups[0].pla->label[1], name + "-");
    EXPECT_EQ(o.groups[0].pla->label[0], name + "-.bar");
}

// ---- edge cases of groups and rows ----

TEST_F(PlaReader, PCountOfZeroWithoutRowsGivesOneCoverOfOneCube) {
    // The second group names its output Y-, so the two groups take the two polarities through the
    // same path, and the second can show nothing left over from the first.
    const outcome o = read(kvl_group + ".p 0\n.e\n" + ".type f\n.i 2\n.o 1\n.ilb A B\n.ob Y-\n.p 0\n.e\n");
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    ASSERT_EQ(o.groups.size(), 2u);
    // Polarity 1: the F cover; polarity 0: the R cover. Every bit clear.
    for (int g = 0; g < 2; ++g) {
        const pla_record& p = *o.groups[static_cast<std::size_t>(g)].pla;
        const cover* c = g == 0 ? p.F.get() : p.R.get();
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->count, 1);
        // The cover must exist and hold one cube with no bit set. This differs from a group
        // without covers, which is not handed over at all. The count is stored as -1 to mark this
        // case, and the cover of the other polarity stays null.
        EXPECT_EQ(set_count(cover_cube(*c, 0), c->words), 0);
        EXPECT_EQ(g == 0 ? p.R.get() : p.F.get(), nullptr);
        EXPECT_EQ(o.groups[static_cast<std::size_t>(g)].record->heads[0]->pterms, -1);
    }
}

// The same text as in the test above, but with the min option the head counts one term in place of
// the -1 mark.
TEST_F(PlaReader, PCountOfZeroUnderMinCountsOneTerm) {
    run_opts().min = true;
    const outcome o = read(kvl_group + ".p 0\n.e\n");
    ASSERT_EQ(o.groups.size(), 1u);
    EXPECT_EQ(o.groups[0].record->heads[0]->pterms, 1);
}

// The line beginning with "#" is a remark and leaves the count at 0. The plain ".p 5" is taken as
// written, although only one row follows: the count comes from the line and not from the rows.
TEST_F(PlaReader, InformationalPCountLeavesTheCount) {
    const outcome o = read(kvl_group + "#.p 3\n11 1\n.e\n" + ".type f\n.i 2\n.o 1\n.ilb A B\n.ob Y\n.p 5\n11 1\n.e\n");
    ASSERT_EQ(o.groups.size(), 2u);
    EXPECT_EQ(o.groups[0].record->heads[0]->pterms, 0);
    EXPECT_EQ(o.groups[1].record->heads[0]->pterms, 5);
}

TEST_F(PlaReader, BadRowCharacterDropsTheRowAndEchoesTheRest) {
    // The rest of the bad row goes to standard output, so it is captured around the read, and the
    // capture ends before the first assertion that could leave the test.
    testing::internal::CaptureStdout();
    const outcome o = read(kvl_group + "1x 1 rest\n11 1\n.e\n");
    const std::string echoed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    ASSERT_EQ(o.groups.size(), 1u);
    EXPECT_EQ(warnings_of(1012), 1);
    // The row stands on line 9 of the group (the group began with the file).
    EXPECT_NE(log().find("line 9 of the group"), std::string::npos) << log();
    EXPECT_NE(echoed.find(" 1 rest\n"), std::string::npos) << echoed;
    const cover& f = *o.groups[0].pla->F;
    ASSERT_EQ(f.count, 1); // only the good row
    // A field of 2 stands for a "1" in the row, 1 for a "0" and 3 for a "-". Both inputs read 2,
    // so the remaining cube comes from "11" and not from the dropped row.
    EXPECT_EQ(in_field(f, 0, 0), 2);
    EXPECT_EQ(in_field(f, 0, 1), 2);
}

// The first group splits two rows and the second splits one, yet there are two warnings and not
// three: the mark is per group and starts again with the next. Split rows are joined and kept, so
// the covers hold two cubes and one.
TEST_F(PlaReader, SplitRowWarnsOncePerGroup) {
    const std::string second = ".type f\n.i 2\n.o 1\n.ilb A B\n.ob Y\n1\n1 1\n.e\n";
    const outcome o = read(kvl_group + "1\n1 1\n0\n0 1\n.e\n" + second);
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    ASSERT_EQ(o.groups.size(), 2u);
    EXPECT_EQ(warnings_of(1010), 2);
    EXPECT_EQ(o.groups[0].pla->F->count, 2);
    EXPECT_EQ(o.groups[1].pla->F->count, 1);
}

// The text ends three times and yields no group: the first call meets a group with nothing in it,
// the second the ENDGRP line and the third the end of the file. A driver has to go on after the
// first two.
TEST_F(PlaReader, GroupWithoutCoversAndEndsOfSignalAndFile) {
    const outcome o = read(kvl_group + "#.p 0\n.e\n#DVQ ENDGRP 0\n");
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    EXPECT_TRUE(o.groups.empty());
    ASSERT_EQ(o.ends.size(), 3u);
    EXPECT_EQ(o.ends[0], pla_end::empty_group);
    EXPECT_EQ(o.ends[1], pla_end::signal_end);
    EXPECT_EQ(o.ends[2], pla_end::file_end);
}

// The complete row is kept and the half row "0" is dropped without a fatal message. The group is
// still handed over, although neither ".e" nor a final newline closes it.
TEST_F(PlaReader, FileEndingInsideAGroupHandsItOver) {
    const outcome o = read(kvl_group + "11 1\n0");
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    ASSERT_EQ(o.groups.size(), 1u);
    EXPECT_EQ(o.groups[0].pla->F->count, 1);
    EXPECT_EQ(o.ends.back(), pla_end::file_end);
}

TEST_F(PlaReader, CrLfAndCtrlZ) {
    std::string text = kvl_group + "11 1\n.e\n";
    std::string crlf;
    // Each line gets a carriage return. The name is later compared with plain "Y", which shows
    // that the return does not stick to the last word of a line. The text after Ctrl-Z must not be
    // read, since it would be no valid line.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const outcome o = read(crlf + "\x1a" + "garbage\n");
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    ASSERT_EQ(o.groups.size(), 1u);
    EXPECT_EQ(head_name(o.groups[0].record->heads[0]), "Y");
    EXPECT_EQ(o.ends.back(), pla_end::file_end);
}

// ".phase" sets the head's phase, while "#.phase" sets only its second state. The first text gives
// both and the phase wins; the second gives only the "#" form, so the phase stays unset and the
// PLA record gets no phase set at all.
TEST_F(PlaReader, PhaseLinesSetPhaseOrSecondState) {
    const outcome o = read(kvl_group + ".phase 0\n#.phase 1\n11 1\n.e\n");
    ASSERT_EQ(o.groups.size(), 1u);
    const group& g = o.groups[0];
    EXPECT_EQ(g.record->heads[0]->phase, 0);
    EXPECT_FALSE(pla_phase(*g.pla, g.desc, 0));
    // A row met with both the phase and the second state set resets the
    // second state.
    EXPECT_EQ(g.record->heads[0]->state2, unset8);

    restart();
    const outcome h = read(kvl_group + "#.phase 0\n11 1\n.e\n");
    ASSERT_EQ(h.groups.size(), 1u);
    EXPECT_EQ(h.groups[0].record->heads[0]->state2, 0);
    EXPECT_EQ(h.groups[0].record->heads[0]->phase, unset8);
    EXPECT_EQ(h.groups[0].pla->phase, nullptr);
}

// Each row goes to one cover by its output character: 1 to F, 0 to R, - to D. The row with ~ goes
// to none, so four rows give three cubes. The type 7 has the bits of all three covers set.
TEST_F(PlaReader, TypeWordsAndRowOutputs) {
    const outcome o = read(kvl + ".type fdr\n.i 2\n.o 1\n.ilb A B\n.ob Y\n11 1\n00 0\n-- -\n1- ~\n.e\n");
    ASSERT_EQ(o.groups.size(), 1u);
    const pla_record& p = *o.groups[0].pla;
    EXPECT_EQ(p.pla_type, 7);
    EXPECT_EQ(p.F->count, 1);
    EXPECT_EQ(p.R->count, 1);
    EXPECT_EQ(p.D->count, 1);
}

// A label is read as name, attribute after ".", polarity sign, number after ":" and text after
// "/", and all but the name may be absent. Without a sign the polarity is 1, and without a number
// the number is 0.
TEST_F(PlaReader, LabelParse) {
    pla_label_parts l = pla_label_parse("Q0.R:17");
    EXPECT_EQ(l.name, "Q0");
    EXPECT_EQ(l.attribute, "R");
    EXPECT_EQ(l.polarity, 1);
    EXPECT_EQ(l.number, 17);
    EXPECT_TRUE(l.text.empty());
    l = pla_label_parse("Y1.X-:18");
    EXPECT_EQ(l.name, "Y1");
    EXPECT_EQ(l.attribute, "X");
    EXPECT_EQ(l.polarity, 0);
    EXPECT_EQ(l.number, 18);
    l = pla_label_parse("A:1/TEXT");
    EXPECT_EQ(l.name, "A");
    EXPECT_EQ(l.attribute, "");
    EXPECT_EQ(l.number, 1);
    EXPECT_EQ(l.text, "TEXT");
    l = pla_label_parse("Y1.X-");
    EXPECT_EQ(l.name, "Y1");
    EXPECT_EQ(l.attribute, "X");
    EXPECT_EQ(l.polarity, 0);
    EXPECT_EQ(l.number, 0);
    l = pla_label_parse("B+");
    EXPECT_EQ(l.name, "B");
    EXPECT_EQ(l.polarity, 1);
    // After the slash everything is text, so the colon and the minus in "T:X-1" change neither the
    // number nor the polarity.
    l = pla_label_parse("N:0/T:X-1");
    EXPECT_EQ(l.number, 0);
    EXPECT_EQ(l.text, "T:X-1");
    // A bad number is flagged and not treated as fatal here; the reader itself turns it into
    // message 1024 or 1025, depending on the line.
    l = pla_label_parse("A:x");
    EXPECT_FALSE(l.number_ok);
}

// The names are case-sensitive: "REG" is a kind and "reg" is none. The kind and the attribute are
// separate questions about one word, so "T" gives kind 10 and attribute 612, while "C" gives
// attribute 50 and no kind.
TEST_F(PlaReader, LabelKindsAndAttributes) {
    for (const char* a : {"FB", "X", "XORL_X"}) EXPECT_EQ(label_kind(a), 24) << a;
    for (const char* a : {"G", "LAT", "L", "XORR_L"}) EXPECT_EQ(label_kind(a), 700) << a;
    for (const char* a : {"Q", "REG", "D", "T", "T1", "T2", "S", "J", "K", "R"}) EXPECT_EQ(label_kind(a), 10) << a;
    for (const char* a : {"", "C", "OE", "reg"}) EXPECT_EQ(label_kind(a), 0) << a;

    // An XORL_ prefix adds 10000 and XORR_ adds 20000 to the code of the rest: XORL_T is 10000 +
    // 612 = 10612 and XORR_OE is 20000 + 53 = 20053. With no rest, or one whose code is 0 such as
    // Q, the plain base remains.
    const std::pair<const char*, int> codes[] = {
        {"C", 50},   {"CP", 50},    {"RE", 51},    {"AR", 51},    {"SR", 51},     {"PR", 48},    {"AP", 48},
        {"SP", 48},  {"OE", 53},    {"LE", 53},    {"CE", 53},    {"CMBF", 49},   {"PRLD", 96},  {"TURBO", 800},
        {"SETUP", 52}, {"D", 0},    {"T", 612},    {"XORL", 10000}, {"XORR", 20000}, {"T1", 610}, {"T2", 6105},
        {"R", 608},  {"S", 609},    {"J", 606},    {"K", 607},    {"X", 0},       {"", 0},       {"XORL_T", 10612},
        {"XORR_OE", 20053}, {"XORL_", 10000}, {"XORR_Q", 20000},
    };
    for (const auto& [a, code] : codes) EXPECT_EQ(label_attr(a), code) << a;
    // The names the writer gives attributes read back as their codes.
    for (int code : {50, 51, 48, 53, 49, 96, 800, 52, 612, 610, 6105, 608, 609, 606, 607})
        EXPECT_EQ(label_attr(attr_name_of(code)), code) << code;
    // Code 611 is the exception to the round trip: its name reads back as 0, so the attribute is
    // not preserved as a code of its own.
    EXPECT_EQ(label_attr(attr_name_of(611)), 0);
    for (int assign : {10, 24, 700}) EXPECT_EQ(label_kind(assign_attr_name(assign)), assign) << assign;
}

// The carried 99 would raise the count from 32760 to 32859, but it stops at 32767. The memory
// figure is above the largest signed 32-bit number, so it has to be read as unsigned.
TEST_F(PlaReader, WarningCountAndMemoryAreCarried) {
    msg_add_warnings(32760);
    const outcome o = read("#DVQ MEMORY 1 4000000000\n#DVQ WARNCNT 1 99\n#DVQ ENDGRP 0\n");
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    ASSERT_TRUE(run_carried().memory.has_value());
    EXPECT_EQ(*run_carried().memory, 4000000000u);
    EXPECT_EQ(msg_warning_count(), 32767);
    EXPECT_EQ(o.ends.front(), pla_end::signal_end);
}

// 20 times 18 gives 360, the largest accepted count; 361 is refused in the table of malformed
// snippets. The group has no .ob line, and the record must still grow from one output to 360.
TEST_F(PlaReader, MoTakesAnOutputPerAttributeOfEachSignal) {
    // 20 signals of 18 attributes each.
    run_opts().mo = true;
    const outcome o = read(kvl + ".type f\n.i 2\n.o 360\n.ilb A B\n11 " + std::string(360, '1') + "\n.e\n");
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    ASSERT_EQ(o.groups.size(), 1u);
    EXPECT_EQ(o.groups[0].record->outputs, 360);
    EXPECT_EQ(o.groups[0].desc.outputs, 360);
}

// With -mo a node label counts from the first node and not from the first pin, so N1:1 becomes
// signal 44 + 1 = 45 and N2:64 becomes 108. Number 0 marks a node the design adds itself; it is
// placed after the device's last signal, at 109.
TEST_F(PlaReader, MoNodeLabelsCountWithinTheNodes) {
    run_opts().mo = true;
    const outcome o = read(maxi + "#DVQ PIN 1 A:1 \n#DVQ NODE 2 N1:1 N2:64 \n#DVQ NODE 1 N3:0 \n");
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    EXPECT_EQ(ptre_signal_name(45), std::string("N1"));
    EXPECT_EQ(ptre_signal_name(108), std::string("N2"));
    EXPECT_EQ(ptre_signal_name(109), std::string("N3"));
    EXPECT_EQ(design().AP, 0);
    EXPECT_EQ(design().AN, 1);
}

// ---- read-back of the files condense writes ----

TEST_F(PlaReader, ReadsBackDemo) {
    const outcome o = read_file(fs::path(DESIGNS_DIR) / "demo.PLA");
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    EXPECT_EQ(msg_warning_count(), 0);
    // Directives: the design name, title, device and signals.
    EXPECT_EQ(run_carried().file_name.value_or(""), "DEMO");
    EXPECT_EQ(pla_reader().title.value_or("?"), "DEMO");
    EXPECT_EQ(design().title, "DEMO");
    EXPECT_EQ(device_info().name, "KVL18V8");
    EXPECT_EQ(design().P, 20);
    EXPECT_EQ(design().N, 0);
    EXPECT_EQ(design().AP, 0);
    ASSERT_EQ(ptre_signal_count(), 20);
    const struct {
        int s;
        const char* name;
        int flag, storage;
    } signals[] = {{1, "A", 1, 0},   {2, "B", 1, 0},    {3, "C", 1, 0},   {4, "D", 1, 0},  {5, "NC", 1, 0},
                   {10, "GND", 1, 0}, {17, "Q0", 1, 10}, {18, "Y1", 0, 24}, {19, "Y2", 1, 24}, {20, "VCC", 1, 0}};
    for (const auto& e : signals) {
        EXPECT_EQ(std::string(ptre_signal_name(e.s)), e.name) << e.s;
        EXPECT_EQ(ptre_signal_flag(e.s), e.flag) << e.s;
        // Entries are indexed from 0 while signals are numbered from 1, hence the minus one.
        EXPECT_EQ(ptre_entry(e.s - 1, 0)->storage, e.storage) << e.s;
    }
    // Three groups, each closing its signal.
    ASSERT_EQ(o.groups.size(), 3u);
    const std::vector<pla_end> ends = {pla_end::group, pla_end::signal_end, pla_end::group, pla_end::signal_end,
                                       pla_end::group, pla_end::signal_end, pla_end::file_end};
    EXPECT_EQ(o.ends, ends);
    struct expect_group {
        const char* name;
        const char* attr;
        int assign, signal;
        std::vector<int> vector;
        // The fields follow the order of the inputs in vector. For Y2 over C and D, {2, 3} is the
        // row "1-" and {3, 1} is the row "-0".
        std::vector<std::vector<int>> f; // input fields per cube
    } expected[] = {
        {"Y2", "X", 24, 19, {3, 4}, {{2, 3}, {3, 1}}},
        {"Y1", "X", 24, 18, {1, 2}, {{2, 2}}},
        {"Q0", "REG", 10, 17, {1, 17}, {{1, 2}, {2, 1}}},
    };
    for (std::size_t g = 0; g < 3; ++g) {
        SCOPED_TRACE(expected[g].name);
        const group& gr = o.groups[g];
        const eqn_record* r = gr.record.get();
        ASSERT_EQ(r->outputs, 1);
        const eqn_head* h = r->heads[0];
        EXPECT_EQ(head_name(h), expected[g].name);
        EXPECT_EQ(head_attr(h), expected[g].attr);
        // REG and X are kinds and not attributes, so the attribute code stays 0 and the
        // information is found in assign.
        EXPECT_EQ(h->name.attr, 0);
        EXPECT_EQ(h->name.assign, expected[g].assign);
        EXPECT_EQ(h->name.polarity, 1);
        EXPECT_EQ(h->name.signal, expected[g].signal);
        EXPECT_EQ(h->phase, 1);
        EXPECT_EQ(h->state, state_on);
        EXPECT_EQ(h->state2, unset8);
        EXPECT_EQ(h->pterms, 0);
        ASSERT_EQ(r->vector->count, static_cast<int>(expected[g].vector.size()));
        for (std::size_t k = 0; k < expected[g].vector.size(); ++k) EXPECT_EQ(r->vector->signal[k], expected[g].vector[k]);
        EXPECT_EQ(gr.pla->pla_type, pla_type_f);
        EXPECT_EQ(gr.desc.inputs, 2);
        EXPECT_EQ(gr.desc.outputs, 1);
        ASSERT_TRUE(gr.pla->F);
        ASSERT_EQ(gr.pla->F->count, static_cast<int>(expected[g].f.size()));
        for (std::size_t c = 0; c < expected[g].f.size(); ++c) {
            for (int k = 0; k < 2; ++k) EXPECT_EQ(in_field(*gr.pla->F, static_cast<int>(c), k), expected[g].f[c][static_cast<std::size_t>(k)]);
            EXPECT_TRUE(out_bit(gr.desc, *gr.pla->F, static_cast<int>(c), 0));
        }
        // The record may have no R cover or an empty one; both mean that the group had no such
        // rows.
        EXPECT_EQ(gr.pla->R ? gr.pla->R->count : 0, 0);
        // Labels: inputs' complemented and true parts, then the output.
        ASSERT_EQ(gr.pla->label.size(), 5u);
        // Each input k takes two labels, the complement at 2k and the true form at 2k + 1, and the
        // outputs follow. Two inputs and one output make five labels, with the output at index 4.
        EXPECT_EQ(gr.pla->label[1], ptre_signal_name(expected[g].vector[0]));
        EXPECT_EQ(gr.pla->label[0], std::string(ptre_signal_name(expected[g].vector[0])) + ".bar");
        EXPECT_EQ(gr.pla->label[4], std::string(expected[g].name) + "." + expected[g].attr);
    }
}

// Covers the forms that demo.PLA lacks: a signal group, constant equations, a state change, a
// group with both covers and an inverted output.
TEST_F(PlaReader, ReadsBackForms) {
    const outcome o = read_file(fs::path(DESIGNS_DIR) / "forms.PLA");
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    ASSERT_EQ(design().groups.size(), 1u);
    EXPECT_EQ(design().groups[0].name, "BUS");
    EXPECT_EQ(design().groups[0].members, (std::vector<std::string>{"Y3", "Y4"}));
    ASSERT_EQ(o.groups.size(), 5u);

    const group& y3 = o.groups[0];
    EXPECT_EQ(head_name(y3.record->heads[0]), "Y3");
    ASSERT_EQ(y3.record->vector->count, 1);
    EXPECT_EQ(y3.record->vector->signal[0], 20); // VCC
    // Constants are written over a supply pin. Field 3 accepts either value, so the cube for Y3 is
    // true at every point; field 0 accepts none, so the one for Y4 is never true.
    EXPECT_EQ(in_field(*y3.pla->F, 0, 0), 3);

    const group& y4 = o.groups[1];
    EXPECT_EQ(y4.record->vector->signal[0], 10); // GND
    EXPECT_EQ(in_field(*y4.pla->F, 0, 0), 0);

    // The group after "-Dcheck" is in state off.
    const group& y5 = o.groups[2];
    EXPECT_EQ(head_name(y5.record->heads[0]), "Y5");
    // The off state must hold for this group only. The next group is checked for state on, which
    // shows that the state does not carry over.
    EXPECT_EQ(y5.record->heads[0]->state, state_off);
    EXPECT_EQ(y5.record->heads[0]->name.signal, 17);
    EXPECT_EQ(o.groups[3].record->heads[0]->state, state_on);

    const group& y2 = o.groups[3];
    EXPECT_EQ(y2.pla->pla_type, pla_type_f | pla_type_r);
    ASSERT_EQ(y2.pla->F->count, 1);
    ASSERT_EQ(y2.pla->R->count, 1);
    EXPECT_EQ(in_field(*y2.pla->F, 0, 0), 2);
    // The two covers hold opposite values of the one input, 2 in F and 1 in R, so rows with
    // different output characters have not been mixed up.
    EXPECT_EQ(in_field(*y2.pla->R, 0, 0), 1);
    EXPECT_TRUE(out_bit(y2.desc, *y2.pla->R, 0, 0));

    const group& y1 = o.groups[4];
    const eqn_head* h = y1.record->heads[0];
    EXPECT_EQ(head_name(h), "Y1");
    // The inverted output shows in several places that must agree: polarity 0 in the name, phase 0
    // in the head and in the phase set, type r, and rows in R while F exists but is empty. The
    // signal is still the plain pin 3.
    EXPECT_EQ(h->name.polarity, 0);
    EXPECT_EQ(h->name.signal, 3);
    EXPECT_EQ(h->phase, 0);
    EXPECT_FALSE(pla_phase(*y1.pla, y1.desc, 0));
    EXPECT_EQ(y1.pla->pla_type, pla_type_r);
    EXPECT_EQ(y1.pla->F->count, 0);
    ASSERT_EQ(y1.pla->R->count, 1);
    EXPECT_EQ(in_field(*y1.pla->R, 0, 0), 2);
    EXPECT_EQ(in_field(*y1.pla->R, 0, 1), 2);
    EXPECT_EQ(y1.pla->label[4], "Y1.X-");
}

// All three equations arrive as one group sharing seven inputs, so the heads, the phase bits and
// the output bits are checked by their index, 0 to 2.
TEST_F(PlaReader, ReadsBackDemoMultipleOutput) {
    run_opts().mo = true;
    const outcome o = read_file(fs::path(DESIGNS_DIR) / "demo-mo.PLA");
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    ASSERT_EQ(o.groups.size(), 1u);
    const group& g = o.groups[0];
    const eqn_record* r = g.record.get();
    ASSERT_EQ(r->outputs, 3);
    EXPECT_EQ(g.desc.inputs, 7);
    EXPECT_EQ(g.desc.outputs, 3);
    const struct {
        const char* name;
        const char* attr;
        int assign, signal;
    } heads[] = {{"Q0", "REG", 10, 17}, {"Y1", "X", 24, 18}, {"Y2", "X", 24, 19}};
    for (int k = 0; k < 3; ++k) {
        const eqn_head* h = r->heads[k];
        EXPECT_EQ(head_name(h), heads[k].name);
        EXPECT_EQ(head_attr(h), heads[k].attr);
        EXPECT_EQ(h->name.assign, heads[k].assign);
        EXPECT_EQ(h->name.signal, heads[k].signal);
        EXPECT_EQ(h->phase, 1);
        EXPECT_TRUE(pla_phase(*g.pla, g.desc, k));
    }
    EXPECT_EQ(r->heads[0]->pterms, 5);
    // With -mo the inputs are placed through the column maps.
    EXPECT_EQ(r->vector->count, 0);
    // The two maps are inverses: column_signal gives the signal of an input column, and
    // signal_column gives the column of a signal or -1 if it is no input. Signal 17, for example,
    // sits in column 4. The design holds its own copy of the first map.
    const std::vector<int> columns = {1, 2, 3, 4, 17, 18, 19};
    EXPECT_EQ(pla_reader().column_signal, columns);
    EXPECT_EQ(design().column_signal, columns);
    for (std::size_t j = 0; j < columns.size(); ++j)
        EXPECT_EQ(pla_reader().signal_column[static_cast<std::size_t>(columns[j])], static_cast<int>(j));
    EXPECT_EQ(pla_reader().signal_column[5], -1);
    const cover& f = *g.pla->F;
    ASSERT_EQ(f.count, 5);
    // "0---1-- 1~~" and "---0--- ~~1".
    const int first[] = {1, 3, 3, 3, 2, 3, 3};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(in_field(f, 0, k), first[k]);
    EXPECT_TRUE(out_bit(g.desc, f, 0, 0));
    EXPECT_FALSE(out_bit(g.desc, f, 0, 1));
    // In the fifth row "---0---" the only literal is in column 3, the signal D, and its output
    // part "~~1" sets output 2 alone. The ~ entries set no bit and add nothing to R, which stays
    // empty.
    EXPECT_EQ(in_field(f, 4, 3), 1);
    EXPECT_TRUE(out_bit(g.desc, f, 4, 2));
    EXPECT_FALSE(out_bit(g.desc, f, 4, 0));
    EXPECT_EQ(g.pla->R->count, 0);
}

// The device gives 44 pins and 64 nodes, and the design adds one of each, which makes 110 signals.
// The added pin comes directly after the device's own at 109, and the added node follows at 110.
TEST_F(PlaReader, ReadsBackEveryLabelForm) {
    const outcome o = read_file(fs::path(PLA_FIXTURES) / "labels.PLA");
    ASSERT_EQ(o.fatal, 0) << o.fatal_text;
    const design_state& d = design();
    EXPECT_EQ(d.P, 44);
    EXPECT_EQ(d.N, 64);
    EXPECT_EQ(d.AP, 1);
    EXPECT_EQ(d.AN, 1);
    ASSERT_EQ(ptre_signal_count(), 110);
    const struct {
        int s;
        const char* name;
        int flag, storage;
        const char* text;
    } signals[] = {
        {1, "A", 1, 0, "TEXT"},   {2, "B", 0, 0, ""},    {17, "Q0", 1, 10, ""},  {18, "Y1", 0, 24, ""},
        {19, "L1", 1, 700, ""},   {22, "GND", 1, 0, ""}, {45, "N1", 1, 10, "Q0"}, {46, "N2", 1, 0, ""},
        {47, "NC", 1, 0, ""},     {109, "EXTRA", 1, 0, ""}, {110, "NN", 0, 700, ""},
    };
    for (const auto& e : signals) {
        SCOPED_TRACE(e.s);
        EXPECT_EQ(std::string(ptre_signal_name(e.s)), e.name);
        EXPECT_EQ(ptre_signal_flag(e.s), e.flag);
        EXPECT_EQ(ptre_entry(e.s - 1, 0)->storage, e.storage);
        EXPECT_EQ(signal_text(e.s), e.text);
    }
    ASSERT_EQ(d.groups.size(), 1u);
    EXPECT_EQ(d.groups[0].members, (std::vector<std::string>{"Q0", "Y1"}));

    // The first two groups belong to one signal, Q0 and its clock, so a single signal end closes
    // both. The two signal ends in a row near the end show that one can also come without a group
    // before it.
    const std::vector<pla_end> ends = {pla_end::group,      pla_end::group, pla_end::signal_end, pla_end::group,
                                       pla_end::signal_end, pla_end::group, pla_end::signal_end, pla_end::group,
                                       pla_end::signal_end, pla_end::signal_end, pla_end::file_end};
    EXPECT_EQ(o.ends, ends);
    ASSERT_EQ(o.groups.size(), 5u);

    // Q0: both covers, inputs A and the inverted B.
    {
        const group& g = o.groups[0];
        const eqn_head* h = g.record->heads[0];
        EXPECT_EQ(head_name(h), "Q0");
        EXPECT_EQ(head_attr(h), "REG");
        EXPECT_EQ(h->name.assign, 10);
        EXPECT_EQ(h->name.attr, 0);
        EXPECT_EQ(h->name.signal, 17);
        ASSERT_EQ(g.record->vector->count, 2);
        EXPECT_EQ(g.record->vector->signal[0], 1);
        EXPECT_EQ(g.record->vector->signal[1], 2);
        // The inverted input keeps its minus sign in the labels, while the vector holds just the
        // number of signal B.
        EXPECT_EQ(g.pla->label[3], "B-");
        EXPECT_EQ(g.pla->label[2], "B-.bar");
        ASSERT_EQ(g.pla->F->count, 1);
        ASSERT_EQ(g.pla->R->count, 1);
        EXPECT_EQ(in_field(*g.pla->F, 0, 0), 2);
        EXPECT_EQ(in_field(*g.pla->R, 0, 0), 1);
        EXPECT_EQ(in_field(*g.pla->R, 0, 1), 3);
    }
    // Q0.C over the added pin.
    {
        const group& g = o.groups[1];
        const eqn_head* h = g.record->heads[0];
        EXPECT_EQ(head_attr(h), "C");
        // Here the label names an attribute and no kind, the reverse of the group before: attr
        // carries the code 50 and assign stays 0. Both groups point to the same signal 17.
        EXPECT_EQ(h->name.attr, 50);
        EXPECT_EQ(h->name.assign, 0);
        EXPECT_EQ(h->name.signal, 17);
        EXPECT_EQ(g.record->vector->signal[0], 109);
    }
    // Y1 inverted, in phase 0, over a node, the added node and a pin.
    {
        const group& g = o.groups[2];
        const eqn_head* h = g.record->heads[0];
        EXPECT_EQ(h->name.polarity, 0);
        EXPECT_EQ(h->name.assign, 24);
        EXPECT_EQ(h->phase, 0);
        // The inputs keep the order of the label line and are not sorted by number: 45, then 110,
        // then 1. The cube's fields follow the same order.
        ASSERT_EQ(g.record->vector->count, 3);
        EXPECT_EQ(g.record->vector->signal[0], 45);
        EXPECT_EQ(g.record->vector->signal[1], 110);
        EXPECT_EQ(g.record->vector->signal[2], 1);
        ASSERT_EQ(g.pla->R->count, 1);
        EXPECT_EQ(in_field(*g.pla->R, 0, 0), 2);
        EXPECT_EQ(in_field(*g.pla->R, 0, 1), 3);
        EXPECT_EQ(in_field(*g.pla->R, 0, 2), 1);
    }
    // L1 latched, state off, ".p 0": one cube with every bit clear.
    {
        const group& g = o.groups[3];
        const eqn_head* h = g.record->heads[0];
        EXPECT_EQ(head_attr(h), "LAT");
        EXPECT_EQ(h->name.assign, 700);
        EXPECT_EQ(h->state, state_off);
        // The -1 and the empty cube belong together as the marks of a ".p 0" group.
        EXPECT_EQ(h->pterms, -1);
        ASSERT_EQ(g.pla->F->count, 1);
        EXPECT_EQ(set_count(cover_cube(*g.pla->F, 0), g.pla->F->words), 0);
    }
    // Q0.T with the minimizer's "#.phase" and a real ".p".
    {
        const group& g = o.groups[4];
        const eqn_head* h = g.record->heads[0];
        // T is both an attribute and a kind, so attr and assign are set together. The phase stays
        // unset because "#.phase" reaches only the second state.
        EXPECT_EQ(h->name.attr, 612);
        EXPECT_EQ(h->name.assign, 10);
        EXPECT_EQ(h->state, state_on);
        EXPECT_EQ(h->state2, 0);
        EXPECT_EQ(h->phase, unset8);
        EXPECT_EQ(h->pterms, 1);
        EXPECT_EQ(in_field(*g.pla->F, 0, 0), 1);
    }
    EXPECT_EQ(run_carried().memory.value_or(0), 12345u);
    EXPECT_EQ(msg_warning_count(), 3);
}

// Damaged copies of the files condense writes: every reading ends with
// the groups read or with one of the reader's fatal messages (or the
// device table's, for a damaged device name), and never out of bounds.
TEST_F(PlaReader, DamagedFilesEndInAMessage) {
    const std::string files[] = {file_text(fs::path(DESIGNS_DIR) / "demo.PLA"),
                                 file_text(fs::path(DESIGNS_DIR) / "forms.PLA"),
                                 file_text(fs::path(PLA_FIXTURES) / "labels.PLA")};
    const std::string pieces = "01-~?x2.#: \n\t/+A9";
    // The seed is fixed and the generator's sequence is defined by the standard, so a failing
    // round fails again in the same way.
    std::mt19937 rng(4109);
    std::map<int, int> seen;
    for (int round = 0; round < 600; ++round) {
        // The file changes with every round and -mo is on in every seventh. As 3 and 7 share no
        // factor, each file is read in both modes.
        std::string text = files[round % 3];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // The position is taken modulo the text's length, so the files must not be empty. One
            // to four single-character edits replace, insert or delete, which keeps most of a text
            // intact and lets the damage reach the later stages of reading.
            const std::size_t at = rng() % text.size();
            const char c = pieces[rng() % pieces.size()];
            switch (rng() % 3) {
            case 0: text[at] = c; break;
            case 1: text.insert(at, 1, c); break;
            default: text.erase(at, 1); break;
            }
        }
        restart();
        run_opts().mo = round % 7 == 0;
        // Damaged rows are echoed to standard output; capturing and dropping that text keeps the
        // test's own output readable.
        testing::internal::CaptureStdout();
        const outcome o = read(text);
        testing::internal::GetCapturedStdout();
        ++seen[o.fatal];
        const bool reader_message = o.fatal >= 1001 && o.fatal <= 1025;
        // The text is printed on failure, so the damaged input can be turned into a test of its
        // own. Besides 1001 to 1025 only 1795 is allowed, which also rules out the -1 for a
        // message without a number.
        EXPECT_TRUE(o.fatal == 0 || reader_message || o.fatal == 1795) << o.fatal_text << "\n" << text;
    }
    // At least one damaged file must still be read to its end; otherwise the rounds would show
    // only early refusals and nothing about complete readings.
    EXPECT_GT(seen[0], 0);
}

} // namespace
