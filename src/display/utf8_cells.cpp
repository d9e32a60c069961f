// UTF-8 text shown as its characters (--utf8): each well-formed sequence becomes the one
// code page 437 cell of its character, so that the page, the sideways offset, the ruler
// and the search all count characters.
#include <cstddef>
#include <string_view>

#include "console/cp437.h"
#include "console/utf8.h"
#include "display/display.h"
#include "frame/state.h"

size_t utf8_cells(const char* in, size_t n, char* out) {
    size_t cells = 0;
    for (size_t i = 0; i < n;) {
        utf8_char c = first_utf8_char(std::string_view(in + i, n - i));
        if (c.length == 0) { // ASCII, or a byte that is not UTF-8: its own glyph
            out[cells++] = in[i++];
            continue;
        }
        int cell = cp437_cell(c.code);
        if (cell != cp437_combining) out[cells++] = static_cast<char>(cell);
        i += c.length;
    }
    return cells;
}

bool showing_utf8() {
    return vs.utf8_on == mode_on && vs.file_kind == kind_text;
}

size_t shown_cells(char* text, size_t n) {
    return showing_utf8() ? utf8_cells(text, n, text) : n;
}
