// Design naming: which file holds the design, the names of the design,
// the report and the other outputs; the head of the report.
#pragma once

namespace placer {

// Opens the design file and creates the report; every failure ends the run.
bool Open_design();

// The two banner lines and an empty line, on the console or the report.
void banner_console();
void banner_report();
// The frame after Pass_a: an empty line, stars, the fitter line, stars.
void report_frame();

}  // namespace placer
