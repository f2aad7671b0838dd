// The call trace and the kit's error window. Kit operations and the
// routines that ask for it push their name on entry and pop it on leaving
// (a scope guard); the trace holds at most trace_max names (deeper calls
// are counted, not kept). A kit error records its code; the error window
// shows the code's text and the trace and waits for a key.
#pragma once

#include <string>
#include <vector>

namespace tw {

inline constexpr int trace_max = 32;

class trace_scope {
public:
    explicit trace_scope(const char* name);
    ~trace_scope();
    trace_scope(const trace_scope&) = delete;
    trace_scope& operator=(const trace_scope&) = delete;
};

// The names on the trace, outermost first.
std::vector<std::string> trace();
int trace_depth();  // the calls under way, kept or not

// Kit error codes.
namespace kerr {
inline constexpr int none = 0;
inline constexpr int no_action = 61;      // a menu item without action
inline constexpr int no_display = 62;     // a field type without display routine
inline constexpr int bad_item = 64;       // a menu's first item out of range
inline constexpr int no_window = 71;      // a form without window
inline constexpr int no_keys = 81;        // key input ended
} // namespace kerr

// Records a kit error (the trace at that moment is kept with it).
void kit_error(int code);
int kit_errno();
void kit_error_clear();
// The text of a kit error code.
std::string kit_error_text(int code);
// The trace kept with the last kit error.
std::vector<std::string> kit_error_trace();

// Shows the last kit error (code, text and trace) in a bordered window
// and waits for a key; the window is removed afterwards.
void error_window();

} // namespace tw
