// Runs the unburnx program in a fresh temporary directory with KAVRIN at
// the sample installation (or as a test sets it), and gives its console
// text and exit code.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

struct ux_result {
    int code = -1;
    std::string out;
};

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct ux_dir {
    fs::path dir;
    std::string kavrin = SAMPLE_DIR; // empty: KAVRIN unset
    ux_dir() {
        char tmpl[] = "/tmp/unburnx_test_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~ux_dir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const std::string& name, const std::string& text) const {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream f(dir / name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& name) const { return fs::exists(dir / name); }
    // The names of the files the directory holds.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        return names;
    }
    ux_result run(const std::vector<std::string>& args) const {
        std::string cmd = "cd " + shell_quote(dir.string()) + " && ";
        cmd += kavrin.empty() ? std::string("env -u KAVRIN ") : "KAVRIN=" + shell_quote(kavrin) + " ";
        cmd += UNBURNX_EXE;
        for (const std::string& a : args) cmd += " " + shell_quote(a);
        cmd += " </dev/null 2>&1";
        ux_result r;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        const int st = pclose(p);
        r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
};

// A map for the device word `device` with the fields given, its
// transmission checksum left to the caller.
inline std::string jed_map(const std::string& device, const std::string& fields, const std::string& tail = "0000") {
    return std::string("\x02") + device + "*\n" + fields + "\x03" + tail;
}

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
