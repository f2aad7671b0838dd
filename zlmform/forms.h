// What the user of zlmform sees: the header form (design mode with the
// CHIP line and the PIN/NODE table, CTL mode without the table), the
// choice lists and help texts from the two memory files, the hooks that
// steer the cursor between header and table, and the form loop with its
// abort question and save.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "textwin/form.h"
#include "textwin/memfile.h"
#include "textwin/window.h"
#include "zlmform/args.h"
#include "zlmform/design_file.h"
#include "zlmform/validators.h"

inline constexpr int table_rows = 200;

// Field indexes of the header form and columns of the table.
enum : int { f_title = 0, f_pattern, f_revision, f_author, f_company, f_date, f_chip, f_device };
enum : int { c_pn = 0, c_number, c_name, c_paired, c_storage, c_io, c_rownum };

// The texts of the forms.
inline constexpr const char* no_field_help = "No field specific help available.";
inline constexpr const char* date_status = "If the date displayed is incorrect, set your computer properly.";
inline constexpr const char* required_status =
    "Entry required.      [Press <ESC>=abort, F1=help, F10=save & exit]            ";
inline constexpr const char* header_status =
    "Enter Header Data.   [Press <ESC>=abort, F1=help, F10=save & exit]            ";
inline constexpr const char* device_status =
    "Select Device.       [Press <ESC>=abort, F1=help, F2=choices, F10=save & exit]";
inline constexpr const char* table_status =
    "Enter PIN/NODE Data. [Press <ESC>=abort, F1=help, F2=choices, F10=save & exit]";

// The run's form state: the module state of zlmform.
struct zlmform_state {
    run_config cfg;
    std::string save_name;      // the file a save writes (CTL mode: the file read)
    check_state checks;
    tw::memfile help;
    tw::memfile lists;
    bool device_active = false; // the Device field is current: F2 chains the device lists
    std::unique_ptr<tw::window> background, header_win, table_win;
    std::unique_ptr<tw::form> header, table;
    tw::form_key saved_f2;
};
zlmform_state& zf();
void zf_reset();

// Form definitions, on the state's windows. The header takes its first
// values (each cut to its field) and today's date.
void define_table(zlmform_state& s);
void define_header(zlmform_state& s, const header_values& initial);
void take_down_forms(zlmform_state& s);

// Hooks and key handlers.
void device_choice(tw::field_event& ev);
tw::move kdlist1(tw::form& f, int key);
void scrlproc(tw::field_event& ev);
void dflt_pinnode(tw::field_event& ev);
void dflt_storage(tw::field_event& ev);
void dflt_io(tw::field_event& ev);
void pin_row_check(tw::field_event& ev);

// The values as the forms hold them.
header_values header_from_form(const zlmform_state& s);
std::vector<pin_row> rows_from_table(const zlmform_state& s);

// The abort question: true for an answer of Y or y.
bool abort_question();

// Reads the header form until it is saved (true) or aborted (false). A
// save that fails shows its message and reads the form again.
bool form_loop(zlmform_state& s);
