#include <cctype>
#include <sstream>

#include "placer/passes.h"

namespace placer {

namespace {

// One pin or node line: keyword, number, name and a fourth word.
struct plc_line {
    std::string keyword;
    int number = 0;
    std::string name;
};

bool read_piece(std::FILE* f, std::string& piece) {
    piece.clear();
    int c;
    while (piece.size() < 99 && (c = std::fgetc(f)) != EOF) {
        if (c == '\n') return true;
        piece.push_back(static_cast<char>(c));
    }
    return !piece.empty();
}

}  // namespace

// Reads the pin and node lines of an open Placer.PLC. The fit here
// places by count and order, so what it reads changes nothing.
void Rd_plc() {
    if (!R.plc) return;
    std::string piece;
    std::vector<plc_line> lines;
    while (read_piece(R.plc.get(), piece)) {
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        std::string up = piece;
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (up.compare(0, 3, "PIN") != 0 && up.compare(0, 4, "NODE") != 0) continue;
        std::istringstream in(piece);
        plc_line l;
        long n = 0;
        if (in >> l.keyword && in >> n) {
            l.number = static_cast<int>(n & 0xFF);
            in >> l.name;
        }
        if (l.keyword.size() > 9) l.keyword.resize(9);
        if (l.name.size() > 24) l.name.resize(24);
        lines.push_back(std::move(l));
    }
}

}  // namespace placer
