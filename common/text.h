// Text comparisons of DOS-era names, which are blind to case.
#pragma once

#include <cctype>
#include <string_view>

// True when the two texts are equal but for the case of ASCII letters.
inline bool equal_blind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The same for texts that may be absent: an absent text equals nothing.
inline bool equal_blind(const char* a, const char* b) {
    return a && b && equal_blind(std::string_view(a), std::string_view(b));
}
