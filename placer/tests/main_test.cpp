// main's order of passes, its tests between them, the closing messages
// and the exit codes, with scripted passes in the pass table.
#include <functional>
#include <map>
#include <sstream>

#include "placer/msg.h"
#include "placer/passes.h"
#include "placer/tests/fixture.h"

namespace placer::test {
namespace {

// Every key main passes prints as KEY|text1|text2.
std::string keyed_db() {
    std::string db;
    for (const char* k : {"OUT.FILE", "ABORT", "STATUS", "SUCCES", "FAILED", "BLNK.LN", "DFBK.RT", "SML.DSG", "JED.OFF",
                          "PT.EXPN", "DFLT.OE", "ST-STS", "RPC.MSG", "BLK.MSG", "DEV.UTL", "UN.PLC", "PLC.DM"})
        db += std::string("? ") + k + " 0 " + k + "|%1|%2\n";
    db += "? RD.ERR -1 RD.ERR|%1|%2\n";
    db += "@ FX help\nhelp text\n$\n";
    return db;
}

using action = std::function<void(int e, int a)>;

struct script {
    std::map<std::string, action> on; // what a pass does when called
};

class main_run : public placer_test {
protected:
    std::vector<std::string> calls;

    void SetUp() override {
        placer_test::SetUp();
        use_db(keyed_db());
        spit(dir / "work" / "KAVRIN2.TRE", "T.ZLM     NNNNNN\n1 223\n");
    }
    int go(const std::vector<std::string>& args, const script& s) {
        for (auto& p : pass_table) {
            std::string name = p.name;
            action act = s.on.count(name) ? s.on.at(name) : action{};
            p.run = [this, name, act](int e, int a) {
                calls.push_back(name == "Fit" ? "Fit(" + std::to_string(e) + "," + std::to_string(a) + ")" : name);
                if (act) act(e, a);
            };
        }
        return run_placer(args);
    }
    // The keyed messages the run printed, in order.
    std::vector<std::string> keys() {
        std::vector<std::string> out;
        std::istringstream in(console());
        std::string line;
        while (std::getline(in, line))
            if (line.find('|') != std::string::npos) out.push_back(line);
        return out;
    }
    static std::string joined(const std::vector<std::string>& v) {
        std::string s;
        for (const auto& x : v) s += x + " ";
        return s;
    }
};

// A fit that succeeds; one that fails and lets the further calls run.
const action fits_100 = [](int, int) {
    R.fits = 1;
    R.percent = 100;
    R.stop = 1;
    R.jedec_switch = 1;
};
const action fails_go_on = [](int, int) {
    R.fits = 0;
    R.stop = 0;
    if (R.pass_counter > 0) --R.pass_counter;
};

TEST_F(main_run, the_order_of_the_passes_and_the_closing_messages) {
    struct row {
        std::vector<std::string> args;
        script s;
        int code;
        std::string calls, keys;
    } rows[] = {
        {{}, {{{"Fit", fits_100}}}, 0,
         "Rd_tre Rd_plc Pass_a Pass_b Pass_c Pass_d Pass_e Fit(0,0) Pass_f Prt_rpt Wr_jed Pass_h ",
         "SML.DSG|| DEV.UTL|0|% OUT.FILE|Design Doc is |T.Rpt BLNK.LN|| STATUS|0|0 SUCCES|T.ZLM| BLNK.LN|| "},
        // The reader found errors: the report pass, ABORT, -2.
        {{}, {{{"Rd_tre", [](int, int) { Msg("RD.ERR", "x", "1"); }}}}, -2, "Rd_tre Rd_plc Prt_rpt ",
         "|> ERROR RD.ERR|x|1 OUT.FILE|Design Doc is |T.Rpt ABORT|1|0 "},
        // A partition after the first operator page; the JEDEC switch off.
        {{"-Q"}, {{{"Pass_a", [](int, int) { R.util = 1; }}, {"Fit", [](int, int) { R.fits = 1; R.percent = 96; R.jedec_switch = 0; }}}}, 0,
         "Rd_tre Rd_plc Pass_a Pass_b Pass_c Pass_e Partition Fit(0,0) Pass_f Pass_h ", ""},
        // -E 0: the four calls without repeat loop and without "RPC.MSG".
        {{"-E", "0"}, {{{"Fit", fails_go_on}}}, 1,
         "Rd_tre Rd_plc Pass_a Pass_b Pass_c Pass_d Pass_e Fit(0,0) Fit(1,0) Fit(0,1) Fit(1,1) Prt_rpt ",
         "SML.DSG|| DEV.UTL|0|% OUT.FILE|Design Doc is |T.Rpt BLNK.LN|| STATUS|0|0 FAILED|T.ZLM|99 BLNK.LN|| "},
        // A placement percentage of exactly 95 is no fit; the block message and PT.EXPN follow.
        {{}, {{{"Fit", [](int, int) { R.fits = 1; R.percent = 95; R.selector = 1; R.pt_flag = 1; }}}}, 1,
         "Rd_tre Rd_plc Pass_a Pass_b Pass_c Pass_d Pass_e Fit(0,0) Prt_rpt ",
         "SML.DSG|| DEV.UTL|0|% OUT.FILE|Design Doc is |T.Rpt BLK.MSG| (too low) | PT.EXPN|| BLNK.LN|| STATUS|0|0 FAILED|T.ZLM|99 BLNK.LN|| "},
        // A stopped fit without repeat count is an abort.
        {{}, {{{"Fit", [](int, int) { R.fits = 0; R.stop = 1; }}}}, -2,
         "Rd_tre Rd_plc Pass_a Pass_b Pass_c Pass_d Pass_e Fit(0,0) Prt_rpt ",
         "SML.DSG|| DEV.UTL|0|% OUT.FILE|Design Doc is |T.Rpt BLNK.LN|| ABORT|0|0 BLNK.LN|| "},
        // -W and -Z head the report; selector 3 names itself.
        {{"-w", "-z", "1"}, {{{"Fit", [](int, int) { R.fits = 0; R.stop = 0; R.selector = 4; }}}}, 1,
         "Rd_tre Rd_plc Pass_a Pass_b Pass_c Pass_d Pass_e Fit(0,0) Prt_rpt ",
         "DFBK.RT|| BLNK.LN|| DFLT.OE|High| BLNK.LN|| SML.DSG|| DEV.UTL|0|% OUT.FILE|Design Doc is |T.Rpt BLK.MSG| (too high) |4 BLNK.LN|| STATUS|0|0 FAILED|T.ZLM|99 BLNK.LN|| "},
        // -Y after a failed partition: the first errors reported once and forgotten.
        {{"-Y"}, {{{"Pass_a", [](int, int) { R.util = 1; }}, {"Partition", [](int, int) { R.fits = 0; Msg("RD.ERR", "p", ""); }},
                     {"Repartition", [](int, int) { R.fits = 1; }}, {"Fit", fits_100}}}, 0,
         "Rd_tre Rd_plc Pass_a Pass_b Pass_c Pass_d Pass_e Partition Repartition Fit(0,0) Pass_f Prt_rpt Wr_jed Pass_h ",
         "|> ERROR RD.ERR|p| DEV.UTL|0|% ST-STS|1|0 DEV.UTL|0|% OUT.FILE|Design Doc is |T.Rpt BLNK.LN|| STATUS|0|0 SUCCES|T.ZLM| BLNK.LN|| "},
    };
    for (row& r : rows) {
        calls.clear();
        std::fclose(con_file);
        con_file = R.console = std::tmpfile();
        std::vector<std::string> args = r.args;
        args.push_back("KAVRIN2.TRE");
        int code = go(args, r.s);
        std::string c = joined(calls);
        // Not fitted: the "Flags Used:" lines go to the report before the report pass.
        bool flags = slurp(dir / "work" / "T.Rpt").find("Flags Used:") != std::string::npos;
        EXPECT_EQ(flags, r.code != 0 && r.calls.find("Fit") != std::string::npos) << joined(r.args);
        EXPECT_EQ(code, r.code) << joined(r.args);
        EXPECT_EQ(c, r.calls) << joined(r.args);
        EXPECT_EQ(joined(keys()), r.keys) << joined(r.args);
    }
}

TEST_F(main_run, repeat_counts) {
    // -E 12: the count, "Too Large", then up to 9 further calls.
    int code = go({"-E", "12", "KAVRIN2.TRE"}, {{{"Fit", fails_go_on}}});
    EXPECT_EQ(code, 1);
    std::string c = joined(calls);
    EXPECT_NE(c.find("Fit(0,0) Fit(1,0) Fit(0,1) Fit(1,1) " + [] {
        std::string s;
        for (int i = 0; i < 9; ++i) s += "Fit(0,0) ";
        return s;
    }() + "Prt_rpt"), std::string::npos) << c;
    EXPECT_NE(joined(keys()).find("DEV.UTL|0|% RPC.MSG|Repeat Count:|12 RPC.MSG|Repeat Count Too Large (9 Used)| OUT.FILE"),
              std::string::npos)
        << joined(keys());

    // A fit that leaves the counter alone still gets at most the repeat count of calls.
    calls.clear();
    go({"-E", "3", "KAVRIN2.TRE"}, {{{"Fit", [](int, int) { R.fits = 0; R.stop = 0; }}}});
    int fits = 0;
    for (const auto& x : calls) fits += x == "Fit(0,0)";
    EXPECT_EQ(fits, 1 + 3);

    // -E followed by a word: Expand Small and one fitting call.
    calls.clear();
    spit(dir / "work" / "word", "T.ZLM     NNNNNN\n");
    go({"-E", "word"}, {{{"Fit", fits_100}}});
    fits = 0;
    for (const auto& x : calls) fits += x.rfind("Fit", 0) == 0;
    EXPECT_EQ(fits, 1);
    EXPECT_NE(joined(calls).find("Fit(1,0)"), std::string::npos);
}

TEST_F(main_run, options_and_the_design_argument) {
    // -D 100: 100 is the verbosity and the design argument.
    int code = go({"-D", "100"}, {});
    EXPECT_EQ(code, 4);
    EXPECT_NE(console().find("|> ERROR F025 - User Design file not found! - 100"), std::string::npos);
    // No arguments and -H: the help text, exit 0, no pass called.
    calls.clear();
    EXPECT_EQ(go({}, {}), 0);
    EXPECT_EQ(go({"-h", "-A"}, {}), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_NE(console().find("@ FX help\nhelp text\n"), std::string::npos);
    // An option needing a number as the last argument reads -99.
    EXPECT_EQ(go({"KAVRIN2.TRE", "-X"}, {{{"Fit", fits_100}}}), 0);
}

TEST_F(main_run, a_fitted_design_at_verbosity_2_gets_its_fuse_plot) {
    int code = go({"-D", "2", "KAVRIN2.TRE"}, {{{"Fit", fits_100}, {"Wr_xpt", [](int, int) { rpt("PLOT\n"); }}}});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(slurp(dir / "work" / "T.xpt"), "PLOT\n");
    EXPECT_NE(console().find("OUT.FILE| Fuse Plot is |T.xpt"), std::string::npos);
}

TEST_F(main_run, a_missing_pla_design_ends_with_4) {
    int code = go({"-A"}, {});
    EXPECT_EQ(code, 4);
    EXPECT_FALSE(std::filesystem::exists("placer.pdf"));
}

}  // namespace
}  // namespace placer::test
