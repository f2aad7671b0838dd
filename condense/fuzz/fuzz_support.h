// What the fuzz targets of condense's readers share: a private
// installation (KAVRIN) in a temporary folder with the sample message
// file, device table and databases, the input written to a file there, a
// run of the reader under the recovery points, and a fresh state after it.
//
// The readers end a run through exceptions (fatal messages unwind to the
// main recovery point); the parse-tree reader ends the program itself for
// a section of 8190 records or more, which the target turns into an
// exception of its own through the exit clean-up hook. A reader that gives
// counted memory back is checked to do so: the counted total must come
// back to where it stood before the input (a leak there is no leak to the
// leak checker, because the heap segments stay reachable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "common/msg.h"
#include "common/profile.h"
#include "common/unwind.h"
#include "common/zalloc.h"

namespace fuzz {

struct program_exit {}; // the library's own end of the program

// The private installation, made on first use: KAVRIN points at it, the
// console (standard output) goes to /dev/null unless KAVRIN_FUZZ_VERBOSE
// is set, and the program is condense.
const std::filesystem::path& root();

// Writes the input to a file of the private installation; returns its path.
inline std::string put(std::string_view name, std::string_view bytes) {
    const std::filesystem::path p = root() / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

// Splits a first line (at most 40 characters of it) off the input: the
// targets whose reader looks a name up take it from there.
inline std::string_view first_line(std::string_view& bytes) {
    const std::size_t nl = bytes.find('\n');
    std::string_view line = bytes.substr(0, nl);
    bytes = nl == std::string_view::npos ? std::string_view() : bytes.substr(nl + 1);
    return line.substr(0, 40);
}

// Runs one reading under the recovery points.
template <class F> void guarded(F&& f) {
    try {
        f();
    } catch (const main_unwind&) {
    } catch (const phase_unwind&) {
    } catch (const program_exit&) {
    }
}

// Aborts (a finding) when the counted total is not back at its start.
inline void expect_total(std::uint32_t before, const char* reader) {
    if (zalloc_total() != before) {
        std::fprintf(stderr, "%s: %lu counted bytes not given back\n", reader,
                     static_cast<unsigned long>(zalloc_total() - before));
        std::abort();
    }
}

} // namespace fuzz
