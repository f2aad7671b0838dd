// The JEDEC fuse-map text format at the level of characters and fields,
// shared by the readers and rewriters of both disassemblers: the one-
// character look-ahead over the file's bytes, blanks, field letters, the
// passing over of a field, decimal and hexadecimal numbers, the fuse
// checksum of the C field and the transmission checksum after ETX.
//
// The file is held as its bytes; both checksums are taken over the bytes as
// they stand, so a CR LF line end counts 13 + 10 = 23 and a bare LF counts
// 10. A Ctrl-Z that ends the file is not part of the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int jed_stx = 2;
inline constexpr int jed_etx = 3;
inline constexpr int jed_eof = -1;

struct jed_input {
    std::vector<unsigned char> bytes; // the whole file
    std::size_t end = 0;              // bytes[0, end) is the text (a final Ctrl-Z left out)
    std::size_t pos = 0;              // index of the byte after the current character
    int cur = jed_eof;                // the current character, or jed_eof
    std::string name;                 // the file's name, for messages
    int eof_message = 150;            // fatal message of skip_blanks at the end of the file
};

// Reads a file into `in` (false when it cannot be read); the look-ahead is
// then before the first character (call jed_rewind or jed_next).
bool jed_load(jed_input& in, const std::string& path);
void jed_set_text(jed_input& in, std::string_view text); // tests and fuzzing

// Back to the start: the current character is the file's first (or eof).
void jed_rewind(jed_input& in);
// Reads the next character into cur and returns it.
int jed_next(jed_input& in);
// The character after the current one, without reading it.
int jed_peek(const jed_input& in);
// The index of the current character in bytes (end at the end of the file).
std::size_t jed_cur_index(const jed_input& in);

bool is_blank(int c);             // 8, 9, 10, 12, 13, 32
bool field_valid(int letter);     // A C D F G L N P Q R S T V X
bool field_handled(int letter);   // valid and not D
bool is_test_letter(int c);       // a V-field state letter
bool is_hex_digit(int c);
// A line feed, or the CR of a CR LF pair.
bool at_line_end(const jed_input& in);

// Reads the next character, then on while it is a blank; the end of the
// file is fatal (eof_message with the file's name).
void skip_blanks(jed_input& in);
// Passes over blanks only when the current character is one.
void pass_blanks(jed_input& in);
// Reads on until '*', ETX or the end of the file; after a '*' the blanks
// that follow are passed over (skip_blanks), so that the current character
// is the next field's letter.
void skip_to_star(jed_input& in);
// Reads on until '*', ETX or the end of the file, without passing the '*'.
void pass_field(jed_input& in);
// Moves to the next STX (false at the end of the file).
bool seek_stx(jed_input& in);

// A decimal number at the current character (leading blanks passed over);
// digits beyond the range saturate, so a long run of digits never wraps.
// False when no digit stands there (the current character is kept).
bool read_decimal(jed_input& in, std::int64_t& value);

// Four upper-case hexadecimal digits of the low 16 bits.
std::string hex4(std::uint32_t value);

// The fuse checksum: fuses in address order, eight to a byte (fuse 8k + i
// is bit i of byte k), the bytes summed.
struct fuse_sum {
    std::uint32_t sum = 0;
    unsigned byte = 0;
    int fill = 0;       // fuses in the partial byte
    std::int64_t count = 0; // fuses added

    void add(int state) {
        if (state) byte |= 1u << fill;
        ++count;
        if (++fill == 8) {
            sum += byte;
            byte = 0;
            fill = 0;
        }
    }
    // Adds n fuses of one state; whole bytes go in at once.
    void add_run(std::int64_t n, int state);
    // The sum with the partial byte's unused bits at `pad` (0 or 1).
    std::uint16_t total(int pad) const;
};

// The transmission checksum: the 16-bit sum of the bytes from STX to ETX,
// both included (to the end of the text when there is no ETX). The index
// of STX is given.
std::uint16_t transmission_sum(const jed_input& in, std::size_t stx_index);
