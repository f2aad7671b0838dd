// Shared set-up of the parse-tree tests: a temporary directory, parse
// trees written from descriptions, the library returned to its start
// around each test, and a check that every counted allocation was given
// back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/heap.h"
#include "common/msg.h"
#include "common/profile.h"
#include "common/unwind.h"
#include "common/zalloc.h"
#include "ptree/ptree.h"
#include "ptree/tests/fixture_writer/tre_writer.h"

inline std::string tre_text(const std::string& description) {
    std::string out, error;
    EXPECT_TRUE(tre_describe(description, out, error)) << error;
    return out;
}

// The common start of a file: header line, header number, six empty items.
inline std::string tre_head(const std::string& header_line = "D NNNNNN") {
    return "head " + header_line + "\nnumber 1\nitems\nendhdr\n";
}

inline std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string node_str(const ptre_node& n) {
    std::string s = "(" + std::to_string(n.token);
    if (n.text) s += std::string(" ") + n.text;
    for (int i = 0; i < n.child_count; ++i) s += " " + node_str(n.children[i]);
    return s + ")";
}

struct ptree_env {
    std::filesystem::path dir;

    ptree_env() {
        static int serial = 0;
        dir = std::filesystem::temp_directory_path() /
              ("kv-ptree-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(dir);
    }
    ~ptree_env() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Writes raw parse-tree text and binds it as the library's file.
    std::string put_raw(const std::string& text, const std::string& name = "KAVRIN2.TRE") const {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary) << text;
        EXPECT_EQ(ptre_set_file(p), 0);
        return p;
    }
    std::string put(const std::string& description, const std::string& name = "KAVRIN2.TRE") const {
        return put_raw(tre_text(description), name);
    }
};

inline void ptree_start(program_id program) {
    ptre_finish();
    common_set_program(program);
    ptre_set_one_eqn(false);
    msg_reset();
}

// Each test runs with the library at its start and ends with nothing
// left in counted memory.
struct PtreeTest : ::testing::Test {
    ptree_env env;
    void SetUp() override { ptree_start(program_id::condense); }
    void TearDown() override {
        ptre_finish();
        EXPECT_EQ(zalloc_total(), 0u) << "counted memory left after ptre_finish";
        common_set_program(program_id::condense);
    }
};

// The same, for behaviour both programs share.
struct PtreeProfileTest : ::testing::TestWithParam<program_id> {
    ptree_env env;
    void SetUp() override { ptree_start(GetParam()); }
    void TearDown() override {
        ptre_finish();
        EXPECT_EQ(zalloc_total(), 0u) << "counted memory left after ptre_finish";
        common_set_program(program_id::condense);
    }
    bool zlmjoin() const { return GetParam() == program_id::zlmjoin; }
};

inline std::string profile_name(const ::testing::TestParamInfo<program_id>& info) {
    return info.param == program_id::zlmjoin ? "zlmjoin" : "condense";
}

#define PTREE_BOTH_PROFILES(suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Profiles, suite, ::testing::Values(program_id::condense, program_id::zlmjoin), \
                             profile_name)

// The text of a node handed out by a query, freed afterwards.
template <class F> std::string query_str(F query, int* code = nullptr) {
    ptre_node n = ptre_fresh_node();
    const int rc = query(n);
    if (code) *code = rc;
    std::string s = rc == 0 ? node_str(n) : "";
    ptre_free_value(n);
    return s;
}
