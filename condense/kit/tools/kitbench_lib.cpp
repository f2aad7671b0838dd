/*
 * Reads a one-output PLA file into a cover, has the kit complement it and writes the result as a
 * PLA file, with time and peak memory on the error stream. kitbench_main installs the call-backs
 * for one run and hands over to run_complement, which opens the file, calls kitbench_read, times
 * the complement and calls kitbench_write. Failures come in two kinds: kitbench_read returns false
 * with a text, while a failure inside the kit prints its message in bench_fatal and unwinds as
 * main_unwind to run_complement.
 */
#include "condense/kit/tools/kitbench_lib.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <string_view>

#include "common/unwind.h"
#include "condense/kit/complement.h"

namespace {

constexpr int ctrl_z = 0x1a;

// Borrows the stream, which the main loop and the kit's row reading use as well. Whoever takes a
// newline has to count it in line, or the error texts name the wrong place.
struct reader {
    std::FILE* in;
    std::string name;
    int line = 1;

    // One word past blanks and tabs on the same line.
    std::string word() {
        int ch = std::getc(in);
        while (ch == ' ' || ch == '\t') ch = std::getc(in);
        std::string w;
        while (ch != EOF && ch != ctrl_z && !std::isspace(ch)) {
            w += static_cast<char>(ch);
            ch = std::getc(in);
        }
        // The character that ended the word goes back, so that a newline is still there for
        // skip_line to take and count.
        if (ch != EOF) std::ungetc(ch, in);
        return w;
    }

    void skip_line() {
        int ch = std::getc(in);
        while (ch != EOF && ch != '\n' && ch != ctrl_z) ch = std::getc(in);
        if (ch == '\n') ++line;
        // Ctrl-Z counts as the end of the file and goes back, so that the main loop meets it and
        // stops.
        if (ch == ctrl_z) std::ungetc(ch, in);
    }

    // The whole word has to be a number: "3x" and an overflowing number are refused, and "-3"
    // parses but fails the last test. value may have changed even when the result is false.
    bool number(int& value) {
        const std::string w = word();
        const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        return !w.empty() && ec == std::errc() && end == w.data() + w.size() && value >= 0;
    }
};

} // namespace

bool kitbench_read(std::FILE* in, const std::string& name, kitbench_input& input, std::string& error,
                   std::string& notes) {
    reader rd{in, name};
    // Captures rd by reference, so the text carries the line reached at the time of the failure.
    const auto fail = [&](const std::string& text) {
        error = name + ":" + std::to_string(rd.line) + ": " + text;
        return false;
    };
    pla_ptr pla = pla_new(pla_type_f);
    // -1 means that no ".i" has come yet; 0 is a valid count of inputs.
    int inputs = -1;
    bool described = false;
    bool split_noted = false;
    cube_desc d;
    for (;;) {
        const int ch = std::getc(in);
        if (ch == EOF || ch == ctrl_z) break;
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f') continue;
        if (ch == '\n') {
            ++rd.line;
            continue;
        }
        if (ch == '#') {
            rd.skip_line();
            continue;
        }
        if (ch == '.') {
            const std::string key = rd.word();
            if (key == "i") {
                if (described) return fail(".i after the cube description");
                if (!rd.number(inputs)) return fail(".i needs a count of inputs");
            } else if (key == "o") {
                int outputs = 0;
                if (described) return fail(".o after the cube description");
                if (inputs < 0) return fail(".o before .i");
                if (!rd.number(outputs)) return fail(".o needs a count of outputs");
                if (outputs != 1)
                    return fail(".o " + std::to_string(outputs) + ": only one-output files are taken");
                // The cube description needs both counts, so it is built here. From now on it is
                // fixed, as the cubes to come are laid out by it, and a further ".i" or ".o" is
                // refused.
                d = cube_desc_make(inputs, 1);
                pla_set_labels(*pla, d);
                described = true;
            } else if (key == "type") {
                const std::string w = rd.word();
                const int flags = pla_type_of(w);
                if (flags < 0) return fail("unknown .type " + w);
                pla->pla_type = flags;
            } else if (key == "mv" || key == "kiss") {
                return fail("." + key + ": only binary inputs are taken");
            } else if (key == "e" || key == "end") {
                break;
            } else if (key == "p") {
                // The count is checked but not used: the rows themselves decide how many cubes
                // there are.
                int rows = 0;
                if (!rd.number(rows)) return fail(".p needs a count of rows");
            }
            rd.skip_line(); // the rest of a keyword line, or a keyword passed over
            continue;
        }
        if (!described) return fail("a cube row before .i and .o");
        // The character already belongs to the row, so it goes back before the kit reads the row
        // from its start.
        std::ungetc(ch, in);
        const row_outcome row = pla_read_cube(in, d, *pla, rd.line);
        // One note per file is enough; later split rows are taken without a word.
        if (row.split && !split_noted) {
            notes += name + ":" + std::to_string(rd.line) + ": a row runs over more than one line\n";
            split_noted = true;
        }
        if (row.status == row_status::truncated) return fail("the file ends inside a row");
        if (row.status == row_status::dropped) {
            // The kit has read past the end of the bad line by now, so the count is set back to
            // the line the character stands on.
            rd.line = row.bad_line;
            char shown[8];
            if (std::isprint(row.bad_char)) std::snprintf(shown, sizeof shown, "%c", row.bad_char);
            else std::snprintf(shown, sizeof shown, "\\x%02x", row.bad_char);
            return fail(std::string("'") + shown + "' is no row character");
        }
    }
    if (!described) return fail("no .i and .o lines");
    // A file without rows leaves F null; an empty cover lets callers use it without a test.
    if (!pla->F) pla->F = cover_new(d, 1);
    input.desc = d;
    input.pla = std::move(pla);
    return true;
}

void kitbench_write(std::FILE* out, const cube_desc& d, const cover& c) {
    // The whole text is put together first, so a failure while a cube is turned into text leaves
    // nothing half written in out.
    std::string text = ".i " + std::to_string(d.inputs) + "\n.o 1\n.p " + std::to_string(c.count) + "\n";
    for (int i = 0; i < c.count; ++i) {
        text += cube_text(d, cover_cube(c, i));
        text += '\n';
    }
    text += ".e\n";
    std::fwrite(text.data(), 1, text.size(), out);
}

namespace {

int run_complement(const char* file, std::FILE* out, std::FILE* err) {
    std::FILE* in = std::fopen(file, "r");
    if (!in) {
        std::fprintf(err, "kitbench: cannot open %s\n", file);
        return 1;
    }
    kitbench_input input;
    std::string error, notes;
    bool read = false;
    try {
        read = kitbench_read(in, file, input, error, notes);
    } catch (const main_unwind&) {
        // bench_fatal has printed the message already; what remains is to close the file, which
        // nothing else would do on this path.
        std::fclose(in);
        return 1;
    }
    std::fclose(in);
    std::fputs(notes.c_str(), err);
    if (!read) {
        std::fprintf(err, "kitbench: %s\n", error.c_str());
        return 1;
    }
    try {
        // Only the complement is timed, not the reading or the writing.
        const auto start = std::chrono::steady_clock::now();
        cover_ptr r = cover_complement(input.desc, *input.pla->F);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        kitbench_write(out, input.desc, *r);
        std::fprintf(err, "kitbench complement: %s: %d inputs, %d cubes in, %d cubes out, %.6f s, peak %llu bytes\n",
                     file, input.desc.inputs, input.pla->F->count, r->count, took.count(),
                     static_cast<unsigned long long>(kit_default_peak()));
    } catch (const main_unwind&) {
        return 1;
    }
    return 0;
}

} // namespace

namespace {

// The fatal call-back gets no stream as an argument, so it finds the one of the present run here.
std::FILE* fatal_stream = stderr;

void bench_fatal(int number, const std::string& text) {
    std::fprintf(fatal_stream, "kitbench: kit fatal %d: %s\n", number, text.c_str());
    // Throwing keeps control from going back into the kit after a failure.
    throw main_unwind{};
}

// The kit's defaults, with its failures written to the tool's error
// stream, for the time of one run.
struct bench_hooks {
    explicit bench_hooks(std::FILE* err) {
        fatal_stream = err;
        kit_hooks h = kit_default_hooks();
        h.fatal = bench_fatal;
        kit_set_hooks(h);
    }
    ~bench_hooks() {
        kit_set_hooks(kit_default_hooks());
        // The stream belongs to the caller, who may close it after the run, so no pointer to it is
        // kept.
        fatal_stream = stderr;
    }
    bench_hooks(const bench_hooks&) = delete;
    bench_hooks& operator=(const bench_hooks&) = delete;
};

} // namespace

int kitbench_main(int argc, char** argv, std::FILE* out, std::FILE* err) {
    // Needs a name: an unnamed object would be destroyed at the end of this line and take the
    // call-backs with it before the run.
    const bench_hooks hooks(err);
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "complement" && argc == 3) return run_complement(argv[2], out, err);
    // The expansion bench ("kitbench expand") is added with the
    // sum-of-products expansion it measures.
    std::fprintf(err, "usage: kitbench complement FILE\n");
    return 2;
}
