// The console as the programs use it: one key read without echo, and the
// stand-in for the warm restart of the machine.
#pragma once

inline constexpr int os_key_esc = 27;

// Reads one key without echo. End of input (or no input at all) reads as
// Esc, so a program never waits on a closed or redirected input.
int os_key_read();

// Where DOS restarted the machine: ends the program as Esc would.
[[noreturn]] void os_warm_restart(int exit_code);
