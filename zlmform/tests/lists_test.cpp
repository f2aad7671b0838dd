// The memory-file rules as zlmform loads its two data files (300 lines;
// 13 characters for the choice lists, 80 for the help), and the sample
// installation's files against the lists and topics zlmform names.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "temp_dir.h"
#include "textwin/memfile.h"

namespace {

std::optional<tw::memfile> list_file(std::string_view text) { return tw::memfile::parse(text, 300, 13); }

TEST(ChoiceListFile, LabelsMatchOverTheKeysLength) {
    const auto m = list_file("*PIN\nWRONG\n*PIN_NODE and more\nPIN\nNODE\n*PIN_NODE\nLATER\n");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->items("*PIN_NODE"), (std::vector<std::string>{"PIN", "NODE"}));
    // Letter case counts.
    EXPECT_TRUE(m->items("*pin_node").empty());
}

TEST(ChoiceListFile, EmptyAndMissingLists) {
    const auto m = list_file("*newDEVICEs\n*moreDEVICEs\nVEXA116\n");
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->items("*newDEVICEs").empty());
    EXPECT_TRUE(m->items("*VEXA_DEVICE").empty());
    EXPECT_EQ(m->items("*moreDEVICEs"), (std::vector<std::string>{"VEXA116"}));
}

TEST(ChoiceListFile, LineRules) {
    // A longer line offers its first 13 characters; tabs reach the next
    // multiple of 8; CR LF and LF both end a line; no final line end.
    const auto m = list_file("*L\r\nABCDEFGHIJKLMNOPQ\r\nA\tB\n\tX\nLAST");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->items("*L"), (std::vector<std::string>{"ABCDEFGHIJKLM", "A       B", "        X", "LAST"}));
}

TEST(ChoiceListFile, AtMost300Lines) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line\n";
    EXPECT_TRUE(list_file(text));
    EXPECT_FALSE(list_file(text + "one more\n"));
    EXPECT_FALSE(list_file(text + "no line end"));
}

TEST(ChoiceListFile, FoundBlindToCase) {
    temp_dir d;
    d.write("txt.kvl", "*PIN_NODE\nPIN\n");
    const auto m = tw::memfile::load(d.path("TXT.KVL"), 300, 13);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->items("*PIN_NODE").size(), 1u);
}

std::string sample(const std::string& name) { return read_file(std::string(SAMPLE_DAT) + "/" + name); }

// Device names of the sample parse.msg: the records after the first '#'
// line and the one after it, up to the device list.
std::set<std::string> sample_devices() {
    std::istringstream in(sample("parse.msg"));
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line) && line.rfind('#', 0) != 0) {
    }
    std::getline(in, line);
    while (std::getline(in, line) && line.rfind('#', 0) != 0) {
        // A record line holds 15 words; the number lists after some records fewer.
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() == 15) names.insert(w[1]);
    }
    return names;
}

TEST(SampleInstallation, ChoiceLists) {
    const std::string text = sample("TXT.KVL");
    const auto m = list_file(text);
    ASSERT_TRUE(m);
    // Nothing is cut: every line is within 13 characters (the comment lines
    // before the first label are no list's items).
    for (const char* key : {"*newDEVICEs", "*moreDEVICEs", "*VEXA_DEVICE", "*PIN_NODE", "*CMB_REG_LAT", "*INPUT_OUTPUT"}) {
        const auto items = m->items(key);
        EXPECT_FALSE(items.empty()) << key;
        const auto at = m->find_label(key);
        ASSERT_TRUE(at) << key;
        EXPECT_EQ(m->row(*at), key);
    }
    std::istringstream in(text);
    std::string line;
    bool in_lists = false;
    while (std::getline(in, line)) {
        in_lists = in_lists || line.rfind('*', 0) == 0;
        if (in_lists) {
            EXPECT_LE(line.size(), 13u) << line;
        }
    }
    EXPECT_EQ(m->items("*newDEVICEs").back(), "more ...");
    EXPECT_EQ(m->items("*PIN_NODE"), (std::vector<std::string>{"PIN", "NODE"}));

    // Every device of parse.msg can be chosen in design mode; the CTL list
    // holds devices of parse.msg.
    const std::set<std::string> devices = sample_devices();
    std::set<std::string> design;
    for (const char* key : {"*newDEVICEs", "*moreDEVICEs"})
        for (const std::string& d : m->items(key))
            if (d != "more ...") design.insert(d);
    EXPECT_EQ(design, devices);
    for (const std::string& d : m->items("*VEXA_DEVICE")) EXPECT_TRUE(devices.count(d)) << d;
}

TEST(SampleInstallation, HelpTopics) {
    const std::string text = sample("ZLMFORM.HLP");
    const auto m = tw::memfile::parse(text, 300, 80);
    ASSERT_TRUE(m);
    for (const char* key : {"*TITLE", "*PATTERN", "*REVISION", "*AUTHOR", "*COMPANY", "*CHIPNAME", "*DEVICENAME",
                            "*PINNUMBER", "*PINNAME", "*DATA HELP", "*SCROLL HELP"})
        EXPECT_FALSE(m->items(key).empty()) << key;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) EXPECT_LE(line.size(), 80u) << line;
}

} // namespace
