// Memory files: line ends, tabs, cut width, row limit, Ctrl-Z, labels.
#include "textwin/memfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

using rows = std::vector<std::string>;

TEST(Memfile, ReadingRules) {
    struct {
        const char* name;
        std::string bytes;
        std::size_t width;
        // Tabs fill with blanks up to the next multiple of 8: in "a\tb" seven blanks put b at
        // column 8. With eleven letters before the tab the stop would be 16, so a width of 13
        // leaves two blanks and drops the z.
        rows want;
    } cases[] = {
        {"line feeds", "a\nbb\n", 13, {"a", "bb"}},
        {"cr lf", "a\r\nbb\r\n", 13, {"a", "bb"}},
        {"a lone cr stays", "a\rb\n", 13, {"a\rb"}},
        {"last line without end", "a\nb", 13, {"a", "b"}},
        {"empty lines", "\n\nx\n", 13, {"", "", "x"}},
        {"cut to the width", "ABCDEFGHIJKLMNOP\nQ\n", 13, {"ABCDEFGHIJKLM", "Q"}},
        {"tabs to multiples of 8", "a\tb\n\tc\nabcdefgh\ti\n", 20, {"a       b", "        c", "abcdefgh        i"}},
        {"a tab past the width", "abcdefghijk\tz\n", 13, {"abcdefghijk  "}},
        {"ctrl-z ends", "a\nb\x1A" "c\nd\n", 13, {"a", "b"}},
        {"nothing", "", 13, {}},
    };
    for (const auto& c : cases) {
        auto m = tw::memfile::parse(c.bytes, 300, c.width);
        // Empty input must still give a file, one with no rows, so a null result fails even the
        // last case.
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->rows(), c.want) << c.name;
    }
}

TEST(Memfile, RowLimit) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "x\n";
    EXPECT_TRUE(tw::memfile::parse(text, 300, 13));
    tw::memfile::load_error why{};
    // The added y makes a 301st row although no line feed ends it.
    EXPECT_FALSE(tw::memfile::parse(text + "y", 300, 13, tw::memfile::overflow::fail, &why));
    EXPECT_EQ(why, tw::memfile::load_error::too_many_rows);
    auto cut = tw::memfile::parse(text + "y\n", 300, 13, tw::memfile::overflow::cut);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 300u);
    // why still holds too_many_rows here, so the next check also shows that load sets its own
    // reason.
    EXPECT_FALSE(tw::memfile::load("/nonexistent/TXT.KVL", 300, 13, tw::memfile::overflow::fail, &why));
    EXPECT_EQ(why, tw::memfile::load_error::cannot_open);
}

TEST(Memfile, LoadFromDisk) {
    char name[] = "/tmp/textwin_memfile_XXXXXX";
    // mkstemp writes the final name over the X letters, so name has to be a writable array.
    int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        // The inner block closes the stream, and so flushes it, before load reads the file.
        std::ofstream out(name, std::ios::binary);
        out << "*PIN_NODE\r\nPIN\r\nNODE\r\n";
    }
    auto m = tw::memfile::load(name, 300, 13);
    // Removed before the assertion, which can leave the test early, so no file stays behind.
    std::remove(name);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->items("*PIN_NODE"), (rows{"PIN", "NODE"}));
}

TEST(Memfile, Labels) {
    auto m = tw::memfile::parse(
        "*newDEVICEs\n*moreDEVICEs\nKV16\nmore ...\n*PIN\nshort\n*PIN_NODE with words\nPIN\nNODE\n*PIN_NODE\nlater\n", 300, 13);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->items("*newDEVICEs"), rows{});  // followed directly by a label
    EXPECT_FALSE(m->has_items("*newDEVICEs"));
    EXPECT_EQ(m->items("*moreDEVICEs"), (rows{"KV16", "more ..."}));
    // "*PIN" is shorter than the key; the line with more words matches
    // (cut to 13 characters, it still begins with the key)
    EXPECT_EQ(m->items("*PIN_NODE"), (rows{"PIN", "NODE"}));
    EXPECT_EQ(m->items("*PIN"), rows{"short"});
    EXPECT_EQ(m->items("*pin_node"), rows{});  // case counts
    EXPECT_EQ(m->items("*ABSENT"), rows{});
    // Rows count from 0, and the first match wins over the plain *PIN_NODE in row 9.
    EXPECT_EQ(m->find_label("*PIN_NODE"), std::optional<std::size_t>(6));
}

TEST(Memfile, FromRows) {
    auto m = tw::memfile::from_rows({"VEXA110", "KVL16V8XYZ"}, 8);
    EXPECT_EQ(m.rows(), (rows{"VEXA110", "KVL16V8X"}));
    // Without a width argument the longest row sets it.
    EXPECT_EQ(tw::memfile::from_rows({"ab", "abcd"}).width(), 4u);
}

} // namespace
