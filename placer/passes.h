// The pass table: the seventeen fitting passes main calls in a fixed
// order. The built-in stand-ins do what each pass must leave behind and
// no more; tests put scripted passes in their place.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "placer/state.h"

namespace placer {

enum pass_id {
    p_Rd_tre, p_Rd_pla, p_Rd_plc, p_Prt_rpt, p_Pass_a, p_Pass_b, p_Pass_c, p_Pass_d, p_Pass_e,
    p_Partition, p_Repartition, p_Fit, p_Pass_f, p_Pass_h, p_Wr_xpt, p_Pass_g, p_Wr_jed, pass_count
};

struct pass_entry {
    const char* name;
    std::function<void(int e, int a)> run;
};

extern std::array<pass_entry, pass_count> pass_table;

// Puts the built-in passes back into the table.
void reset_pass_table();
void call_pass(pass_id id, int e = 0, int a = 0);

// The built-in passes.
void Rd_tre();
void Rd_pla();
void Rd_plc();
void Prt_rpt();
void Pass_a();
void Partition();
void Repartition();
void Fit(int e, int a);
void Wr_xpt();
void Wr_jed();
void Pass_h();
void Pass_b();
void Pass_c();
void Pass_d();
void Pass_e();
void Pass_f();
void Pass_g();

// The device lines of the database: "=DEV code name pins blocks cells
// pterms iocells inputs"; a device by code or by name (blind to case).
std::optional<device_line> find_device_code(int code);
std::optional<device_line> find_device_name(std::string_view name);
// Takes a device for the run: the pin count is set at once.
void use_device(const device_line& d);
// One fault of a design reader: "RD.ERR" with its reason and line number.
void rd_err(std::string_view reason, long line);

}  // namespace placer
