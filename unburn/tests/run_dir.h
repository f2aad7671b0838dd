// Runs a program of the suite in a fresh temporary directory with KAVRIN
// at the sample installation (or as a test sets it), and gives its console
// text and exit code. Shared by the tests of unburn and unburnx.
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

struct run_result {
    int code = -1;
    std::string out;
};

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct run_dir {
    fs::path dir;
    std::string exe;
    std::string kavrin = SAMPLE_DIR; // empty: KAVRIN unset
    run_dir(std::string program, const std::string& prefix) : exe(std::move(program)) {
        std::string tmpl = "/tmp/" + prefix + "_XXXXXX";
        dir = mkdtemp(tmpl.data());
    }
    run_dir(const run_dir&) = delete;
    run_dir& operator=(const run_dir&) = delete;
    ~run_dir() {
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
    run_result run(const std::vector<std::string>& args) const {
        std::string cmd = "cd " + shell_quote(dir.string()) + " && ";
        cmd += kavrin.empty() ? std::string("env -u KAVRIN ") : "KAVRIN=" + shell_quote(kavrin) + " ";
        cmd += exe;
        for (const std::string& a : args) cmd += " " + shell_quote(a);
        cmd += " </dev/null 2>&1";
        run_result r;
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

// A map for the device word `device` with the fields given (each ended by
// '*' and a line end), its transmission checksum left to the caller.
inline std::string jed_map(const std::string& device, const std::string& fields, const std::string& tail = "0000") {
    return std::string("\x02") + device + "*\n" + fields + "\x03" + tail;
}
