// The call trace, kit errors and the error window.
#include "textwin/trace.h"

#include "textwin/keys.h"
#include "textwin/window.h"

#include <algorithm>

namespace tw {

namespace {
// Keeps one shared record of the calls under way and of the last kit error, and shows that error
// in a window. Scope guards push and pop names in ts(), and kit_error copies the names of that
// moment beside the code. error_window reads the copy, so scopes entered or left later do not
// alter what it shows.
struct trace_state {
    std::vector<const char*> names;
    int depth = 0;
    int error = 0;
    std::vector<std::string> error_trace;
};
trace_state& ts() {
    static trace_state s;
    return s;
}
} // namespace

trace_scope::trace_scope(const char* name) {
    auto& s = ts();
    if (static_cast<int>(s.names.size()) < trace_max) s.names.push_back(name);
    ++s.depth;
}

trace_scope::~trace_scope() {
    auto& s = ts();
    // Tests the depth before lowering it, so that a call too deep to be kept pops nothing. With 34
    // calls nested, 32 names are held: leaving depths 34 and 33 pops none, leaving 32 pops the
    // last.
    if (s.depth <= static_cast<int>(s.names.size()) && !s.names.empty()) s.names.pop_back();
    if (s.depth > 0) --s.depth;
}

std::vector<std::string> trace() {
    std::vector<std::string> out;
    for (const char* n : ts().names) out.emplace_back(n ? n : "?");
    return out;
}

int trace_depth() { return ts().depth; }

void kit_error(int code) {
    ts().error = code;
    ts().error_trace = trace();
}

int kit_errno() { return ts().error; }

void kit_error_clear() {
    ts().error = 0;
    ts().error_trace.clear();
}

std::vector<std::string> kit_error_trace() { return ts().error_trace; }

std::string kit_error_text(int code) {
    switch (code) {
    case kerr::none: return "No error";
    case kerr::no_action: return "Menu item has no action";
    case kerr::no_display: return "Field type has no display routine";
    case kerr::bad_item: return "Menu item out of range";
    case kerr::no_window: return "Form has no window";
    case kerr::no_keys: return "Key input ended";
    default: return "Unknown kit error";
    }
}

void error_window() {
    auto names = kit_error_trace();
    int code = kit_errno();
    int lines = static_cast<int>(std::min<std::size_t>(names.size(), 14));
    // Six rows beyond the names: two of border, two of heading, a blank and the prompt. With 14
    // names the window covers screen rows 4 to 23.
    window w(4, 10, lines + 6, 60, border::double_line, 0x4F, " Window Kit Error ");
    w.show();
    w.put(0, 1, "Error " + std::to_string(code) + ": " + kit_error_text(code));
    w.put(1, 1, "Call trace:");
    // innermost call first
    for (int i = 0; i < lines; ++i)
        w.put(2 + i, 3, names[names.size() - 1 - static_cast<std::size_t>(i)]);
    w.put(lines + 3, 1, "Press any key to continue.");
    cursor_show(false);
    get_key();
    cursor_show(true);
    w.hide();
}

} // namespace tw
