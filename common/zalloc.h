// Counted allocation: every record of the programs is taken here, on top
// of the checking heap, with a running total and a peak of bytes in use.
// A product above the program's limit is system error Z7, a failure Z6;
// both are fatal, so zcalloc returns only with memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

void* zcalloc(std::size_t count, std::size_t size);
int zfree(void* pointer);
void* zrealloc(void* pointer, std::size_t size);

std::uint32_t zalloc_total();
std::uint32_t zalloc_peak();
void zalloc_raise_peak(std::uint32_t bytes); // a peak carried over from an earlier run
void zalloc_reset();                          // tests

// Typed helpers for plain records (no constructors, no destructors).
template <class T> T* znew(std::size_t count = 1) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "records taken from the counted allocation are plain data");
    return static_cast<T*>(zcalloc(count, sizeof(T)));
}

// A copy of a text in counted memory, zero-terminated.
char* strsave(std::string_view text);
