#include "placer/dumps.h"
#include "placer/passes.h"

namespace placer {

// The fuse plot: each block a box with its letter, printed from the canvas.
void Wr_xpt() {
    Clr_canvas();
    int n = std::min<int>(std::max<int>(R.n_blocks, 0), max_blocks);
    for (int b = 1; b <= n; ++b) {
        canvas_item box;
        box.kind = 1;
        box.x1 = 2 + (b - 1) * 12;
        box.y1 = 2;
        box.x2 = box.x1 + 8;
        box.y2 = 6;
        Drw_line(box);
        canvas_item t;
        t.kind = 3;
        t.x = box.x1 + 4;
        t.y = 4;
        t.text = std::string(1, block_letter(b));
        Drw_text(t);
    }
    Prt_canvas();
}

}  // namespace placer
