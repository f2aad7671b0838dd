// A seeded mutation test: variants of the checked-in fixtures, with lines
// dropped, doubled, swapped, renumbered, cut or garbled, are read through
// everything the dump tool reads, under both profiles and in one-equation
// mode. Only the library's own answer codes may come back, and nothing may
// be left in counted memory.
#include <algorithm>
#include <random>
#include <map>
#include <set>

#include "ptree/tests/support.h"
#include "ptree/tools/dump.h"

namespace {

// Only the line feed is taken off, so a carriage return stays part of its line. A last line
// without a line feed is kept, and join_lines then gives it one.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Replacement values for mutate. Beside numbers the fixture writer also puts out, such as 65, 512
// and -200, stand values at and past the 16-bit edges, such as 32767, -32769 and 70000.
const int interesting[] = {-32768, -32769, -200, -104, -103, -102, -100, -9, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3,
                           4, 10, 18, 24, 26, 35, 40, 52, 60, 65, 71, 73, 74, 75, 77, 81, 82, 300, 301, 500,
                           512, 523, 524, 700, 701, 703, 706, 801, 802, 32767, 70000};

std::string mutate(const std::string& base, std::mt19937& rng) {
    std::vector<std::string> lines = split_lines(base);
    // n must be at least 1, as n - 1 would wrap for 0. Hence the checks for emptiness in the loop
    // condition and before the final cut.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const int rounds = 1 + static_cast<int>(pick(3));
    for (int r = 0; r < rounds && !lines.empty(); ++r) {
        const std::size_t at = pick(lines.size());
        // Draws 9 to 12 all fall to the default case, so a token change has 4 chances in 13 and
        // each other change has one.
        switch (pick(13)) {
        case 0: lines.erase(lines.begin() + static_cast<long>(at)); break;
        // Inserting an element of the same vector is allowed by the standard library, even if the
        // storage moves.
        case 1: lines.insert(lines.begin() + static_cast<long>(at), lines[at]); break;
        case 2: std::swap(lines[at], lines[pick(lines.size())]); break;
        case 3: {
            // One of the numbers of the line becomes another.
            std::string& l = lines[at];
            const std::size_t first = l.find_first_of("-0123456789");
            if (first == std::string::npos) break;
            std::size_t start = first;
            // Half the time the second number is tried: in "3  24" first is 0, gap is 1 and second
            // is 3. A line with one number falls back to the first.
            if (pick(2) == 1) {
                const std::size_t gap = l.find(' ', first);
                const std::size_t second = gap == std::string::npos ? gap : l.find_first_of("-0123456789", gap);
                if (second != std::string::npos) start = second;
            }
            // Steps over the sign or first digit, so that -5 is replaced whole.
            std::size_t end = start + 1;
            while (end < l.size() && std::isdigit(static_cast<unsigned char>(l[end]))) ++end;
            l.replace(start, end - start, std::to_string(interesting[pick(std::size(interesting))]));
            break;
        }
        // Cuts the file off before this line; with at 0 nothing is left and the rounds end.
        case 4: lines.resize(at); break;
        // The position may be the line's end, and the byte may be a line feed or a zero.
        case 5: lines[at].insert(pick(lines[at].size() + 1), std::string(1, static_cast<char>(pick(256)))); break;
        case 6: lines[at] += "  " + std::string(60 + pick(60), 'q'); break;
        case 7: lines.insert(lines.begin() + static_cast<long>(at), ""); break;
        case 8: {
            // A record moved one to three levels up or down.
            std::string& l = lines[at];
            std::size_t end = 0;
            while (end < l.size() && (l[end] == '-' || std::isdigit(static_cast<unsigned char>(l[end])))) ++end;
            if (end == 0) break;
            const int level = std::atoi(l.substr(0, end).c_str());
            // Runs from -3 to 3; a draw of 3 leaves the level as it is.
            const int delta = static_cast<int>(pick(7)) - 3;
            l.replace(0, end, std::to_string(level + delta));
            break;
        }
        default: {
            // The token of a record inside a part becomes another: the
            // file keeps its shape and the readers meet what it holds.
            std::string& l = lines[at];
            // Lines that start with a minus, such as the end record -5 -5, are left alone, so
            // sections still close where they did.
            if (l.empty() || l[0] == '-' || !std::isdigit(static_cast<unsigned char>(l[0]))) break;
            const std::size_t gap = l.find(' ');
            if (gap == std::string::npos) break;
            const std::size_t start = l.find_first_not_of(' ', gap);
            if (start == std::string::npos) break;
            std::size_t end = start;
            while (end < l.size() && (l[end] == '-' || std::isdigit(static_cast<unsigned char>(l[end])))) ++end;
            l.replace(start, end - start, std::to_string(interesting[pick(std::size(interesting))]));
            break;
        }
        }
    }
    std::string out = join_lines(lines);
    // One variant in ten is also cut at a random byte, which may fall inside a record.
    if (pick(10) == 0 && !out.empty()) out.resize(pick(out.size()));
    return out;
}

TEST(Mutation, VariantsAnswerOnlyTheLibrarysCodes) {
    const std::set<int> allowed = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 14, 15, 16, 17, 28, 29, 30, 31, 32};
    std::vector<std::filesystem::path> fixtures;
    for (const auto& entry : std::filesystem::directory_iterator(PTREE_FIXTURES))
        if (entry.path().extension() == ".desc") fixtures.push_back(entry.path());
    // Directory order is not specified. All fixtures draw from one generator, so sorting keeps
    // each fixture's variants the same from run to run; adding a fixture changes those of the ones
    // sorted after it.
    std::sort(fixtures.begin(), fixtures.end());
    ASSERT_FALSE(fixtures.empty());

    ptree_env env;
    std::mt19937 rng(0x5eed2024u);
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    std::map<int, int> seen;
    for (const auto& fixture : fixtures) {
        const std::string base = tre_text(read_all(fixture.string()));
        for (int variant = 0; variant < 150; ++variant) {
            const std::string text = mutate(base, rng);
            const std::string file = env.path("MUTANT.TRE");
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before tredump_run reads it.
            std::ofstream(file, std::ios::binary) << text;
            // Mode 0 sets neither option, mode 1 sets zlmjoin and mode 2 one_eqn; the two are not
            // combined.
            for (int mode = 0; mode < 3; ++mode) {
                tredump_options options;
                options.file = file;
                options.zlmjoin = mode == 1;
                options.one_eqn = mode == 2;
                msg_reset();
                const int rc = tredump_run(options, sink);
                seen[rc]++;
                EXPECT_TRUE(allowed.count(rc)) << fixture.filename() << " variant " << variant << " mode " << mode
                                               << " answered " << rc << "\n" << text;
                // Checked after each run, refused or not, so a leak is reported with the variant
                // and mode that caused it.
                EXPECT_EQ(zalloc_total(), 0u) << fixture.filename() << " variant " << variant << " mode " << mode;
                // Each dump overwrites the last, so the unread sink does not grow with every run.
                std::rewind(sink);
            }
        }
    }
    std::fclose(sink);
    common_set_program(program_id::condense);
    // The variants reach both the readers' successes and their refusals.
    EXPECT_GT(seen[0], 0);
    // Without these two checks the test would also pass if every variant met the same answer.
    EXPECT_GT(seen[29], 0);
}

} // namespace
