// kitbench: speed and memory of the kit's complement ("kitbench complement
// FILE") and of condense's sum-of-products expansion on generated wide
// equations ("kitbench expand [TERMS] [WIDTH] [SEED]"). Not a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include "common/heap.h"
#include "common/msg.h"
#include "common/profile.h"
#include "common/unwind.h"
#include "common/zalloc.h"
#include "condense/equation.h"
#include "condense/kit_glue.h"
#include "condense/kit/tools/kitbench_lib.h"

namespace {

// Builds a name leaf (token 1), wrapped in an inversion (token 18) on request. The index must fit
// 16 bits, which the width check in run_expand ensures.
ptre_node leaf_name(int index, bool inverted) {
    ptre_node n = ptre_fresh_node();
    n.token = 1;
    n.number = static_cast<std::int16_t>(index);
    n.list = 0;
    return inverted ? expr_unary(18, n) : n;
}

// The complement of a sum of `terms` random products over `width`
// signals: expanding it takes the kit's complement of the whole sum.
ptre_node wide_equation(int terms, int width, unsigned seed) {
    std::mt19937 rng(seed);
    ptre_node sum = ptre_fresh_node();
    for (int t = 0; t < terms; ++t) {
        ptre_node product = ptre_fresh_node();
        // Each product has 2 to 5 literals drawn with repetition, so a signal can occur twice or
        // in both polarities in one product.
        const int literals = 2 + static_cast<int>(rng() % 4);
        for (int l = 0; l < literals; ++l) {
            ptre_node lit = leaf_name(static_cast<int>(rng() % static_cast<unsigned>(width)), rng() % 2 == 0);
            // The first literal replaces the empty start node; later ones are put in front with
            // token 17. The sum below grows the same way with token 16.
            product = l == 0 ? lit : expr_binary(17, lit, product);
        }
        sum = t == 0 ? product : expr_binary(16, product, sum);
    }
    return expr_unary(18, sum);
}

int run_expand(int argc, char** argv) {
    const int terms = argc > 2 ? std::atoi(argv[2]) : 40;
    const int width = argc > 3 ? std::atoi(argv[3]) : 24;
    const unsigned seed = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 1;
    // Each signal takes one position of a term cell, hence the upper bound on the width. Text that
    // is no number reads as 0 from atoi and is refused here too, except for the seed.
    if (terms < 1 || width < 1 || width > term_positions) {
        std::fprintf(stderr, "usage: kitbench expand [TERMS] [WIDTH 1..64] [SEED]\n");
        return 2;
    }
    kit_glue_init();
    // Only the fatal hook is replaced; the others stay as kit_glue_init left them, so that call
    // has to come first.
    kit_hooks hooks = kit_get_hooks();
    hooks.fatal = [](int number, const std::string& text) {
        std::fprintf(stderr, "kitbench: kit fatal %d: %s\n", number, text.c_str());
        // Unwinding takes a fatal end of the kit to the catch below, which gives exit code 1.
        throw main_unwind{};
    };
    kit_set_hooks(hooks);
    term_pool_init();
    set_eqn_mode(1);
    try {
        ptre_node eqn = wide_equation(terms, width, seed);
        term_vector vector{};
        // The clock starts after the equation is built, so the time covers the expansion alone.
        const auto start = std::chrono::steady_clock::now();
        term_cell* list = sop_expand(eqn, vector);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The input count is the number of signals the expansion met, which can be below the width
        // asked for when the draw missed some.
        std::printf(".i %d\n.o 1\n.p %d\n", vector.count, terms_count(list));
        // Indexed by the field value, so the order of these characters must follow the numeric
        // order of the field constants.
        static constexpr char row_chars[] = "?01-";
        for (const term_cell* c = list; c; c = c->next) {
            std::string row;
            for (int k = 0; k < vector.count; ++k) row += row_chars[term_field(c, k)];
            std::printf("%s 1\n", row.c_str());
        }
        std::printf(".e\n");
        // The figures go to stderr, leaving a plain PLA file on stdout that can be redirected.
        std::fprintf(stderr, "expand: %d product terms over %d signals -> %d terms, %.6f s, peak %lu bytes\n", terms,
                     vector.count, terms_count(list), seconds, static_cast<unsigned long>(zalloc_peak()));
        terms_free(list);
        ptre_free_value(eqn);
    } catch (const main_unwind&) {
        std::fprintf(stderr, "kitbench: the expansion ended on a fatal message %s\n", msg_buffer().c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    common_set_program(program_id::condense);
    zmalloc_args(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "expand") return run_expand(argc, argv);
    return kitbench_main(argc, argv, stdout, stderr);
}
