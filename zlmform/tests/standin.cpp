// Stand-in for the program zlmform hands over to: writes its argument
// count and arguments, one a line, to the file named by ZLMFORM_STANDIN_OUT.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* out = std::getenv("ZLMFORM_STANDIN_OUT");
    if (!out) return 3;
    std::FILE* f = std::fopen(out, "w");
    if (!f) return 4;
    std::fprintf(f, "%d\n", argc);
    for (int i = 0; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    return std::fclose(f) == 0 ? 0 : 5;
}
