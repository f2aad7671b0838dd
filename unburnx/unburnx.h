// unburnx: the JEDEC fuse map of a VEXA device back into design source
// (mode d, ".pl2"), or the map copied with fresh checksums (mode r,
// ".jdm"). The run frame, the JEDEC reader and the writers share the
// state below; the device description and the decoder are in
// cpld_pdf.h and decode.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unburn/frame.h"
#include "unburn/jedfields.h"
#include "unburn/jedfmt.h"
#include "unburnx/cpld_pdf.h"

// ---- run frame ----
struct ux_run_state {
    std::string input, jdm, pl2, plc, log, base;
    std::string device; // from -dev, else the JEDEC file's device word
    char mode = 'd';
    bool plc_wanted = false; // -plc given
    bool stg = false;        // -stg given
    jed_input in;
    frame_output jdm_out, pl2_out;
};
ux_run_state& ux_run();

// One run from the command line (the heap switches already taken out);
// returns the exit code.
int unburnx_run(int argc, char** argv);
void disassemble_file();
void unburnx_reset(); // a fresh run (tests)

// The two checks that end the program at once with exit code 1, after
// their line on the standard output and without closing messages.
struct immediate_stop {};

// ---- JEDEC reader ----
// One signal name of an N note or of the placement file.
struct signal_name_rec {
    std::uint8_t number = 0;
    std::string name; // at most 24 characters
};

// The fields both JEDEC readers keep are jed_reader_state's
// (unburn/jedfields.h).
struct ux_reader_state : jed_reader_state {
    std::int64_t qv = 0;
    cpld_device_rec* device = nullptr; // owned by the run (ux_free_device)
    int row_length = 0;
    std::vector<signal_name_rec> note_names; // from N notes
    std::vector<std::uint8_t> fuses;         // the whole map by address, 1 for a fuse 1
};
ux_reader_state& ux_reader();
void ux_free_device();

void read_jedec();
void jed_field_loop();
void jed_fuses_finish();
void check_transmission_sum();
// The path of UNBURNX.PDF: KAVRIN, "dat/", the name; empty without KAVRIN.
std::string cpld_pdf_path();

// ---- writers (design source, placement file, simulation, rewrite) ----
// The signal-name list of the writers: the N notes' names, else the
// placement file's.
std::vector<signal_name_rec>& ux_signal_names();
void read_plc_file();
// The records of a placement file's text; node numbers get `pin_count` added.
std::vector<signal_name_rec> plc_records(const std::string& text, int pin_count);
// Text into the .pl2 output; the generated name of a signal (after the
// declarations).
void ux_write(const std::string& text);
const std::string& ux_generated_name(int n);
void write_header();
void write_declarations();
void write_equations();
void write_simulation();
void write_vector();
// A signal of the SIMULATION segment: negative for the low level; use 0
// for SETF, CLOCKF and CHECK levels, 1 for PRELOAD and TESTF, 2 for a Z check.
void write_sim_signal(int number, int use);
void ux_sim_reset();
void ux_rewrite_jedec();
