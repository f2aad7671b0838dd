// The kit's terminal start names the program through a declaration that
// does not reach the C library's program name; until the kit takes the
// library's own, this gives it one. Remove with the kit's fix.
#include <cerrno>

char* zlmjoin_kit_program_name __asm__("_ZN2tw6detail12_GLOBAL__N_129program_invocation_short_nameE") =
    const_cast<char*>("zlmjoin");
