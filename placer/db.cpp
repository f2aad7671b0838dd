/*
 * Turns the scrambled .LIB file beside the program into a plain working copy, placer.pdf, and
 * opens that copy, or the installed database when no copy is made. locate_db runs the whole path
 * and leaves the open file in R.db; erase_copy removes the copy again, guided by the flag
 * Unpack_pdf sets in R.
 */
#include "placer/db.h"

#include <array>

#include "placer/msg.h"
#include "placer/state.h"
#include "platform/files.h"
#include "platform/process.h"

namespace placer {

namespace {

constexpr std::size_t record = 128;
constexpr std::size_t block_bytes = 256 * record;
const char* const copy_final = "placer.pdf";

// Built once, on the first call. Each word follows from the one before it modulo 65536: 0x5A3C is
// 23100, and 23100 * 25173 + 13849 leaves 9221, or 0x2405. Changing a constant changes what an
// existing .LIB file unpacks to.
const std::array<std::uint16_t, block_bytes / 2>& table() {
    static const auto t = [] {
        std::array<std::uint16_t, block_bytes / 2> w{};
        std::uint32_t v = 0x5A3C;
        for (auto& x : w) {
            x = static_cast<std::uint16_t>(v);
            v = (v * 25173u + 13849u) & 0xFFFFu;
        }
        return w;
    }();
    return t;
}

[[noreturn]] void copy_failed(const std::string& tmp) {
    if (!tmp.empty()) os_remove(tmp);
    con("|> ERROR - Working copy of the device database cannot be written - placer.pdf\n");
    std::fflush(R.console);
    throw run_exit{-4};
}

}  // namespace

void scramble(std::vector<std::uint8_t>& bytes) {
    const auto& t = table();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Even bytes take the low half of the word and odd ones the high half, whatever the byte
        // order of the machine: byte 0 meets 0x3C and byte 1 meets 0x5A.
        std::uint16_t w = t[(i % block_bytes) / 2];
        bytes[i] ^= static_cast<std::uint8_t>(i % 2 == 0 ? (w & 0xFF) : (w >> 8));
    }
}

std::string installed_db_name() {
    auto k = os_env("KAVRIN");
    if (!k || k->empty()) return os_find_input("Placer.PDF");
    std::string dir = os_dos_path(*k);
    if (dir.back() != '/') dir += '/';
    return os_find_input(dir + "dat/Placer.PDF");
}

// False sends locate_db to the installed database; a failed read, write or rename ends the run
// through copy_failed instead.
bool Unpack_pdf(const std::string& installed) {
    std::string self = R.self_path.empty() ? os_self_path() : R.self_path;
    if (self.empty()) return false;
    std::string lib = self + ".LIB";
    file_ptr in = os_open_input(lib, "rb");
    if (!in) return false;
    long long size = os_file_size(os_find_input(lib));
    if (size < 0) return false;
    long long free_bytes = R.free_space_override >= 0 ? R.free_space_override
                                                      : static_cast<long long>(os_free_space("."));
    if (free_bytes < 2 * size) {
        con("|> ERROR F010 - Disk space insufficient for program execution\n");
        return false;
    }
    // placer.pdf that is the installed database itself is left alone.
    if (os_exists(copy_final) && os_same_file(copy_final, installed)) return false;
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0) bytes.insert(bytes.end(), buf.begin(), buf.begin() + static_cast<long>(n));
    if (std::ferror(in.get())) copy_failed("");
    scramble(bytes);
    // Padding comes after descrambling, so the fill bytes stay plain 26. A length of 300 grows to
    // 384, three records.
    std::size_t whole = (bytes.size() + record - 1) / record * record;
    bytes.resize(whole, 26);
    // A new file beside it, renamed into place: never written through a link.
    std::string tmp;
    file_ptr out;
    for (int i = 0; i < 100 && !out; ++i) {
        tmp = std::string(copy_final) + ".new" + std::to_string(i);
        out = os_create_new(tmp);
    }
    if (!out) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size() || !os_close(out)) copy_failed(tmp);
    if (!os_rename(tmp, copy_final, false)) copy_failed(tmp);
    // Set only after the rename, so erase_copy leaves alone a placer.pdf this run did not put
    // there.
    R.copy_name = copy_final;
    R.made_copy = true;
    return true;
}

void locate_db() {
    std::string installed = installed_db_name();
    std::string name = Unpack_pdf(installed) ? std::string(copy_final) : installed;
    R.db.reset(std::fopen(name.c_str(), "rb"));
    if (!R.db) {
        erase_copy();
        con("|> ERROR F015 - Device database file not found! - Placer.PDF\n");
        std::fflush(R.console);
        throw run_exit{-4};
    }
    R.db_name = name;
}

void erase_copy() {
    if (R.made_copy) {
        os_remove(R.copy_name);
        R.made_copy = false;
    }
}

}  // namespace placer
