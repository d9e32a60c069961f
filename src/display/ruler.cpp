// The column ruler laid over one row of the viewing area.
#include "console/console.h"
#include "display/display.h"
#include "frame/state.h"

// Draws the ruler row, then the text column shown under every tenth screen column. A
// number ends in that column when it is 90 or less, otherwise it starts two columns
// before it. With h 0: "10" in columns 9-10, ..., "80" in columns 79-80; with h 15:
// "25" in 9-10, ..., "85" in 69-70, "95" in 78-79 (column 80 keeps its corner).
void draw_ruler(int16_t h, uint16_t row) {
    con_colours(palette::marked);
    con_goto(1, row);
    con_write_n(ruler_text, 80);
    for (int k = 1; k <= 8; ++k) {
        int16_t n = static_cast<int16_t>(h + 10 * k);
        con_goto(n <= 90 ? 10 * k - 1 : 10 * k - 2, row);
        con_print("%d", n);
    }
    text_colours();
}
