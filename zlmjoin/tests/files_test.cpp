// The message file, the device list and the help files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "zlmjoin/choice.h"
#include "zlmjoin/help.h"
#include "zlmjoin/messages.h"
#include "zlmjoin/textfile.h"

namespace fs = std::filesystem;

namespace {

TEST(Messages, FileLines) {
    msgin_text("; a comment\n"
               "\n"
               "12 Pins: %d\n"
               "13  leading blank\n"
               "  14 after blanks\n"
               "15\n"
               "x16 not a message\n"
               "0 zero is none\n"
               "12 Later text\r\n"
               "99999 too big\n");
    EXPECT_EQ(msg_text(12), "Later text"); // the later text of a number wins
    EXPECT_EQ(msg_text(13), " leading blank");
    EXPECT_EQ(msg_text(14), "after blanks");
    EXPECT_EQ(msg_text(15), "");
    EXPECT_EQ(msg_text(16), "choice_get: ERROR: key not found");
    EXPECT_EQ(msg_text(0), "choice_get: ERROR: key not found");
}

TEST(Messages, BuiltInTable) {
    msgin("/nonexistent/ZLMJOIN.MSG");
    EXPECT_NE(msg_text(1).find("zlmjoin.msg"), std::string::npos);
    EXPECT_EQ(msg_text(2), "choice_get: ERROR: key not found");
}

TEST(Messages, Substitution) {
    struct {
        std::string text;
        std::vector<msg_value> values;
        std::string out;
    } cases[] = {
        {"%d binds made", {3}, "3 binds made"},
        {"cannot write %s", {std::string("OUT.ZLM")}, "cannot write OUT.ZLM"},
        {"100% sure %d", {4}, "100% sure 4"},         // another '%' stands as it is
        {"no value %s here", {}, "no value  here"},   // no value: nothing
        {"wrong type %d", {std::string("x")}, "wrong type "},
        {"%s%s%s", {std::string("a")}, "a"},
        {std::string(90, 'm'), {}, std::string(77, 'm')}, // cut, no exit
    };
    for (auto& c : cases) EXPECT_EQ(msg_format(c.text, c.values), c.out) << c.text;
}

TEST(DeviceList, SectionOrderAndRules) {
    kvlin_text("201  KVL18V8  20 0 YES\n"
               "# KVLSX 3\n"
               "# kvls\n"      // fewer than three words
               "# KVLS 4\n"
               "30 ZETA extra words\n"
               "\t99 TABBED\n" // skipped, the next line takes its place
               "10 alpha\n"
               "20 Beta\n"
               "\n"            // an empty entry: number 0, no name
               "40 AFTER\n"
               "# KVLS 9\n");
    const choice_table& t = device_table();
    ASSERT_EQ(t.entries.size(), 4u);
    EXPECT_EQ(t.entries[1].text, "alpha");
    EXPECT_EQ(t.entries[1].key, 10);
    EXPECT_EQ(t.entries[2].key, 20);
    EXPECT_EQ(t.entries[3].text, "ZETA");
    EXPECT_EQ(t.width, 5);
    EXPECT_EQ(choice_get(t, 30), "ZETA");
    EXPECT_EQ(choice_get(t, 40), "choice_get: ERROR: key not found");
    EXPECT_FALSE(choice_find(t, 99).has_value());
    EXPECT_EQ(choice_key(t, "beta"), 20);
    EXPECT_EQ(choice_key(t, ""), 0);
    EXPECT_EQ(choice_key(t, "nosuch"), 0);
}

TEST(DeviceList, SameNumberTwice) {
    kvlin_text("# KVLS 2\n5 ZED\n5 ALF\n");
    const choice_table& t = device_table();
    ASSERT_EQ(t.entries.size(), 2u);
    // Both texts go into the first entry in name order; the later one wins.
    EXPECT_EQ(choice_get(t, 5), "ZED");
    EXPECT_FALSE(t.entries[1].has_text);
}

TEST(DeviceList, NoSectionAndNoFile) {
    kvlin_text("just text\n# DEVICE TABLE\n");
    EXPECT_TRUE(device_table().entries.empty());
    kvlin("/nonexistent/parse.msg");
    EXPECT_EQ(choice_get(device_table(), 221), "VEXA110");
    EXPECT_EQ(choice_get(device_table(), 222), "VEXA210");
    EXPECT_EQ(device_table().width, 11);
}

TEST(DeviceList, SampleParseMsg) {
    kvlin(std::string(SAMPLE_DIR) + "/dat/parse.msg");
    EXPECT_EQ(choice_get(device_table(), 202), "KVL20V8");
    EXPECT_EQ(device_table().entries.size(), 22u);
}

// The "# KVLS" section stands last in parse.msg, and every entry repeats a
// full device record of the same number and name before it, so the
// device table's reader meets the section's short lines only after it.
TEST(DeviceList, SampleSectionFollowsTheTable) {
    std::string text;
    ASSERT_TRUE(read_text_file(std::string(SAMPLE_DIR) + "/dat/parse.msg", text));
    std::vector<std::string> lines;
    for_each_line(text, [&lines](std::string_view l) { lines.emplace_back(l); });
    std::size_t section = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("# KVLS", 0) == 0) section = i;
    ASSERT_LT(section, lines.size());
    for (std::size_t i = section + 1; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::string number, name;
        in >> number >> name;
        bool found = false;
        for (std::size_t j = 0; j < section && !found; ++j) {
            std::istringstream r(lines[j]);
            std::string n2, m2;
            int words = 0;
            std::string w;
            r >> n2 >> m2;
            std::istringstream all(lines[j]);
            while (all >> w) ++words;
            found = n2 == number && m2 == name && words == 15;
        }
        EXPECT_TRUE(found) << lines[i];
    }
}

// Help files built byte by byte.
std::string page(std::vector<help_link> links, int pages, int up, int down, std::vector<std::string> lines) {
    std::string b;
    b += static_cast<char>(links.size());
    for (auto& l : links) {
        b += static_cast<char>(l.row);
        b += static_cast<char>(l.topic & 0xFF);
        b += static_cast<char>((l.topic >> 8) & 0xFF);
    }
    b += static_cast<char>(pages);
    b += static_cast<char>(up);
    b += static_cast<char>(down);
    b += static_cast<char>(lines.size());
    for (auto& l : lines) b += static_cast<char>(l.size());
    for (auto& l : lines) b += l;
    return b;
}

void put_entry(std::string& index, int topic, const char* base, std::uint32_t offset) {
    if (index.size() < static_cast<std::size_t>(topic) * 8 + 8) index.resize(static_cast<std::size_t>(topic) * 8 + 8, '\0');
    for (int i = 0; i < 4; ++i) index[topic * 8 + i] = base[i];
    for (int i = 0; i < 4; ++i) index[topic * 8 + 4 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
}

TEST(HelpFiles, PageFormat) {
    help_page p;
    const std::string b = page({{2, 700}}, 1, -1, 5, {"Title", "", "x"});
    ASSERT_TRUE(help_parse_page(b, 0, p));
    EXPECT_EQ(p.links.size(), 1u);
    EXPECT_EQ(p.links[0].topic, 700);
    EXPECT_EQ(p.pgup_row, -1);
    EXPECT_EQ(p.pgdn_row, 5);
    EXPECT_EQ(p.lines[2], "x");
    EXPECT_EQ(p.size, b.size());
    // Outside the format or past the end.
    std::vector<std::string> many(22, "l");
    const std::string bad[] = {
        page({}, 1, -1, -1, many),
        page({}, 1, -1, -1, {std::string(80, 'w')}),
        std::string(1, '\x0d') + std::string(40, '\0'),
        b.substr(0, b.size() - 1),
        "",
    };
    for (const std::string& x : bad) EXPECT_FALSE(help_parse_page(x, 0, p));
    EXPECT_FALSE(help_parse_page(b, b.size(), p));
    EXPECT_FALSE(help_parse_page(b, b.size() + 100, p));
}

TEST(HelpFiles, IndexEntries) {
    std::string index;
    put_entry(index, 3, "AB  ", 77);
    std::string base;
    std::uint32_t off = 0;
    ASSERT_TRUE(help_index_entry(index, 3, base, off));
    EXPECT_EQ(base, "AB");
    EXPECT_EQ(off, 77u);
    EXPECT_FALSE(help_index_entry(index, 4, base, off));    // past the index
    EXPECT_FALSE(help_index_entry(index, 0, base, off));
    EXPECT_FALSE(help_index_entry(index, 4096, base, off)); // past 4095
    EXPECT_FALSE(help_index_entry(index, 2, base, off));    // an empty entry
}

struct help_fixture : ::testing::Test {
    fs::path dir;
    std::vector<int> shown;
    int beeps = 0;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zlmjoin_help_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Topic 10: three pages; topic 20 links to 10 and to 30; 30 links
        // to 20 (so that links can be followed in a circle); 40's page file
        // is missing.
        std::string pages;
        const std::uint32_t t10 = 0;
        pages += page({}, 3, -1, 3, {"Ten one", "a", "b"});
        pages += page({}, 3, 3, 3, {"Ten two", "a", "b"});
        pages += page({}, 3, 3, -1, {"Ten three", "a", "b"});
        const std::uint32_t t20 = static_cast<std::uint32_t>(pages.size());
        pages += page({{2, 30}, {3, 10}}, 1, -1, -1, {"Twenty", "see thirty", "see ten"});
        const std::uint32_t t30 = static_cast<std::uint32_t>(pages.size());
        pages += page({{2, 20}}, 1, -1, -1, {"Thirty", "see twenty"});
        std::ofstream(dir / "PAGE.dbf", std::ios::binary) << pages;
        std::string index;
        put_entry(index, 10, "PAGE", t10);
        put_entry(index, 20, "PAGE", t20);
        put_entry(index, 30, "PAGE", t30);
        put_entry(index, 40, "GONE", 0);
        std::ofstream(dir / "LOOKUP.HLP", std::ios::binary) << index;
    }
    void TearDown() override { fs::remove_all(dir); }
    help_viewer viewer() {
        return help_viewer((dir / "LOOKUP.HLP").string(), dir.string(), [this](int n, int) { shown.push_back(n); },
                           [this] { ++beeps; });
    }
};

TEST_F(help_fixture, PagesAndMarks) {
    help_viewer v = viewer();
    ASSERT_TRUE(v.start(10));
    EXPECT_EQ(v.cursor(), help_on_pgdn);
    std::vector<help_cell_run> d = v.draw();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].attr, 7);
    EXPECT_EQ(d[1].attr, 21);
    EXPECT_EQ(d[3].text, "PgDn for More...");
    EXPECT_EQ(d[3].col, 60);
    EXPECT_EQ(d[3].row, 2);
    EXPECT_EQ(d[3].attr, 9);
    EXPECT_TRUE(v.key(hk_enter)); // Enter on the PgDn mark
    EXPECT_EQ(v.page().lines[0], "Ten two");
    EXPECT_EQ(v.page_number(), 2);
    EXPECT_EQ(v.cursor(), help_on_pgup);
    v.key(hk_down);
    EXPECT_EQ(v.cursor(), help_on_pgdn);
    v.key(hk_pgdn);
    EXPECT_EQ(v.page().lines[0], "Ten three");
    v.key(hk_pgdn); // the last page: nothing
    EXPECT_EQ(v.page_number(), 3);
    v.key(hk_pgup);
    v.key(hk_pgup);
    EXPECT_EQ(v.page().lines[0], "Ten one");
    EXPECT_EQ(v.history_size(), 0u);
    v.key('q'); // an ordinary key on a page without links is ignored
    v.key(-59); // another extended key beeps
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(v.key(hk_f10));
}

TEST_F(help_fixture, LinksHistoryAndEsc) {
    help_viewer v = viewer();
    ASSERT_TRUE(v.start(20));
    EXPECT_EQ(v.cursor(), 0);
    EXPECT_EQ(v.draw()[1].attr, 9); // the current link's line
    v.key(hk_down);
    EXPECT_EQ(v.cursor(), 1);
    v.key(hk_down); // the last link, no following page: stays
    EXPECT_EQ(v.cursor(), 1);
    v.key(hk_up);
    v.key(hk_up); // the first link, no preceding page: stays
    EXPECT_EQ(v.cursor(), 0);
    v.key(hk_enter);
    EXPECT_EQ(v.topic(), 30);
    v.key(hk_enter); // back to 20 through a link
    EXPECT_EQ(v.topic(), 20);
    v.key(hk_down);
    v.key(hk_enter); // to 10 through its second link
    EXPECT_EQ(v.topic(), 10);
    v.key(hk_pgdn);
    EXPECT_EQ(v.page_number(), 2);
    // Esc from a later page returns to the topic shown before 10 was entered.
    EXPECT_TRUE(v.key(hk_esc));
    EXPECT_EQ(v.topic(), 20);
    EXPECT_EQ(v.page_number(), 1);
    v.key('x'); // on a page with links every other key beeps
    EXPECT_EQ(beeps, 1);
}

TEST_F(help_fixture, HistoryFullAndMissingPageFile) {
    help_viewer v = viewer();
    ASSERT_TRUE(v.start(20));
    for (int i = 0; i < 49; ++i) v.key(hk_enter); // 20 -> 30 -> 20 ...
    EXPECT_EQ(v.history_size(), 49u);
    const int topic = v.topic();
    EXPECT_TRUE(shown.empty());
    v.key(hk_enter);
    EXPECT_EQ(shown, std::vector<int>{76});
    EXPECT_EQ(v.topic(), topic);
    help_viewer w = viewer();
    EXPECT_FALSE(w.start(40));
    EXPECT_EQ(shown.back(), 75);
    EXPECT_FALSE(w.start(41)); // past the index
}

TEST_F(help_fixture, EscWithEmptyHistoryEnds) {
    help_viewer v = viewer();
    ASSERT_TRUE(v.start(10));
    EXPECT_FALSE(v.key(hk_esc));
}

} // namespace

namespace {

// Every help key of the menus opens its topic in the sample installation,
// and each topic's pages can be walked to the end.
TEST(SampleInstallation, HelpTopics) {
    const std::string doc = std::string(SAMPLE_DIR) + "/doc";
    std::vector<int> shown;
    for (int topic : {600, 610, 611, 612, 620, 630, 640, 710, 720, 810, 820, 830, 910, 920}) {
        help_viewer v(doc + "/LOOKUP.HLP", doc, [&shown](int n, int) { shown.push_back(n); }, [] {});
        ASSERT_TRUE(v.start(topic)) << topic;
        EXPECT_FALSE(v.page().lines.empty());
        for (int p = 1; p < v.page().page_count; ++p) v.key(hk_pgdn);
        EXPECT_EQ(v.page_number(), std::max(1, v.page().page_count)) << topic;
        for (const help_link& l : v.page().links) {
            help_viewer w(doc + "/LOOKUP.HLP", doc, [](int, int) {}, [] {});
            EXPECT_TRUE(w.start(l.topic)) << topic << " links to " << l.topic;
        }
    }
    EXPECT_TRUE(shown.empty());
}

// The sample message file has a text for every message number zlmjoin
// shows; 42 takes one number, 60 one text, the others no value.
TEST(SampleInstallation, MessageFile) {
    msgin(std::string(SAMPLE_DIR) + "/dat/ZLMJOIN.MSG");
    for (int n = 1; n <= 81; ++n) {
        if (n == 55 || n == 61 || n == 68 || (n > 76 && n < 81)) continue;
        const std::string t = msg_text(n);
        EXPECT_NE(t, "choice_get: ERROR: key not found") << n;
        EXPECT_FALSE(t.empty()) << n;
        EXPECT_LT(t.size(), 78u) << n;
        const std::size_t d = t.find("%d"), s = t.find("%s");
        if (n == 42) {
            EXPECT_NE(d, std::string::npos);
            EXPECT_EQ(t.find('%', d + 1), std::string::npos);
        } else if (n == 60) {
            EXPECT_NE(s, std::string::npos);
            EXPECT_EQ(t.find('%', s + 1), std::string::npos);
        } else {
            EXPECT_EQ(t.find('%'), std::string::npos) << n;
        }
    }
}

} // namespace
