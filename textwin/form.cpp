// Forms: under construction.
#include "textwin/form.h"

namespace tw {
move fk_help(form&, int) { return move::none; }
move fk_choose(form&, int) { return move::none; }
move fk_edit(form&, int) { return move::none; }
} // namespace tw
