// Stand-in for DOS memory blocks: blocks of 16-byte paragraphs taken from
// a budget that tests can shrink. A block is named by a 16-bit handle,
// which the checking heap uses where DOS gave a paragraph address.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t os_paragraph_bytes = 16;

// Allocates a block; 0 when the budget cannot hold it, with *largest set
// to the largest block that could still be had (in paragraphs).
std::uint16_t os_dos_alloc(std::uint32_t paragraphs, std::uint32_t* largest);

// Memory of a block: paragraphs * 16 bytes, aligned to 16, zeroed when new.
unsigned char* os_dos_memory(std::uint16_t handle);
std::uint32_t os_dos_size(std::uint16_t handle); // in paragraphs

// Gives a block back; 0 on success, else a DOS-style error code
// (9: invalid block).
int os_dos_free(std::uint16_t handle);

// The budget in paragraphs still free, and the whole budget.
std::uint32_t os_dos_available();
void os_dos_set_budget(std::uint32_t paragraphs);
std::uint32_t os_dos_budget();
