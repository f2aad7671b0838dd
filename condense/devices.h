// Device families: the family of the selected device and its flags, the
// product-term limit and unit of the family, and the capability answers
// of the device rules, given through a table of operations installed per
// family. The families with a device database (KVL, VEXA, TVQ) load the
// device from it when the family is set up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Family codes.
enum : std::int16_t {
    family_none = 0,
    family_kvl = 1,
    family_tvq = 2,
    family_qlr = 3,
    family_maxidie = 5,
    family_vexa = 6,
};

// The device of the design: fields 1 to 4 of its parse.msg record.
struct device_fields {
    std::int16_t code = 0;
    std::string name;
    std::int16_t pin_count = 0;
    std::int16_t node_count = 0;
};

// The device fields; the design loader fills them (device_fields_from_record)
// before it sets the family up.
device_fields& device_info();
// Takes fields 1 to 4 of the current parse.msg record into the device
// fields (numbers read as decimal, 0 when there is none).
void device_fields_from_record();

// Stores the names of the three device databases; called at run start
// (no memory: fatal 1730). family_setup stores them when that has not
// happened yet.
void family_names_store();

// Reads the device record by number (no parse.msg: fatal 1790; no such
// record: fatal 1795) and sets the family by the name's prefix ("KVL",
// "TVQ", "QLR", "MAXIDIE", "VEXA"; none of them: family 0) and the flags.
void family_from_device(int device_code);

// family_from_device, then: family 0 fatal 1700, QLR fatal 1785; installs
// the family's operations and loads its device database (a failure is
// fatal: 1701-1703 KVL, 1721-1723 VEXA, 1711-1714 TVQ).
void family_setup(int device_code);

// The device of a PLA input, by name without regard to case: the record
// (fatal 1790/1795), the device fields, then family_setup.
void device_select(std::string_view name);

// Releases the family's device database when it was loaded.
void family_unload();

int device_family();
bool family_kvl610(); // the device is KVL610 or KVL630
bool family_vexa1();  // the name begins with VEXA1
bool family_vexa2();  // the name begins with VEXA2

// Largest product-term count of an equation: 12 for VEXA1, 16 for VEXA2
// (12 for device code 231), else 0.
int family_pterm_limit();
// Product terms a register form costs in units of: KVL 1 (8 with the
// KVL610 flag), VEXA 4, any other family 1.
int family_pterm_unit();

// The device name as the databases key it: without its family prefix
// (three characters, four for VEXA).
std::string pdf_device_name();

// The capability answers for an output (signal number, attribute code):
// may it be split into XOR halves; its fixed polarity (1 when it has
// none); may its polarity be chosen.
int cap_xor_split(int signal, int attribute);
int cap_out_polarity(int signal, int attribute);
int cap_prog_polarity(int signal, int attribute);

// Back to the state before any setup, releasing the database and the
// stored names (tests, and a fresh run).
void family_reset();
