// The help screen: a fixed page of key help over the whole screen until a key is pressed,
// then the screen exactly as it was.
#include <cstdint>
#include <vector>

#include "commands/commands.h"
#include "console/console.h"
#include "display/display.h"
#include "frame/state.h"

namespace {

struct help_line {
    int row;
    int column;
    const char* text;
};

// Rows 1, 3, 7, 13, 21, 23 and 25 stay blank.
// clang-format off
const help_line help_page[] = {
    { 2, 16, "Orvos Version " ORVO_VERSION " by Kirrowenna"},
    { 4,  5, "Use PgUp, PgDn, Home, End - Up, Down, Left and Right Arrow keys"},
    { 5,  5, "Quit with a clear screen by pressing the Escape, X, x, Q or q key"},
    { 6,  5, "Quit and save the screen by pressing the F10 key"},
    { 8,  5, "F or / to Find text(non-case sensitive), S for case sensitive search"},
    { 9,  5, "F3 to Find again. W to toggle wrap text lines"},
    {10,  5, "Go to DOS by using the Alt-D key combination"},
    {11,  5, "Use Shift-P to print a whole file. Press Q to stop Printing."},
    {12,  5, "Press M to MARK a screen starting at the top of the screen"},
    {14,  5, "Use Dn Arrow, Up Arrow, Ctl End or PgDn to MARK the section you want"},
    {15,  5, "Press U to Unmark text at any time"},
    {16,  5, "Press M after MARKING and you will be prompted for"},
    {17,  5, "a F)ile, P)rinter, S)ame File or N)othing. Choose F, P, S or N"},
    {18,  5, "Your MARKED screen will go to File, Same File, Printer or cleared"},
    {19,  5, "Alt-E invokes Editor. Ctl-T Expand Tabs. Alt-L goes to a line."},
    {20,  5, "Alt-R toggles Ruler. Grey + Ruler Down, Grey - Ruler up. Ctl-L repaints."},
    {22,  5, "T means Top line #, H means Horizontal Pos, and L means last line #"},
    {24, 33, "[Press Any Key]"},
};

// The page for --less-keys: the keys of less first, then those that keep their meaning.
// Rows 1, 3, 13, 17, 20, 21, 23 and 25 stay blank.
const help_line less_help_page[] = {
    { 2, 16, "Orvos Version " ORVO_VERSION " by Kirrowenna"},
    { 4,  5, "Keys of less: Space, f, ^F, ^V next page; b, ^B previous page"},
    { 5,  5, "j, e, Enter, ^N, ^E line down; k, y, ^P, ^Y line up; d, u half page"},
    { 6,  5, "g or < first page, G or > last page; the arrows, PgUp, PgDn, Home, End"},
    { 7,  5, "A number before g or G goes to that line, before a move that many lines"},
    { 8,  5, "/ to Find text(non-case sensitive), ? backward, S for case sensitive"},
    { 9,  5, "n Finds again, N the other way, F3 Finds again. W to toggle wrap"},
    {10,  5, "Quit with q, Q, :q, Esc or X; F10 saves the screen. :n and :p go to"},
    {11,  5, "the next and previous file. = or ^G: the file name, lines and percent"},
    {12,  5, "F follows the end of the file. v or Alt-E invokes Editor. Alt-D: DOS"},
    {14,  5, "Press M to MARK, then Dn Arrow, Up Arrow, Ctl End or PgDn, U unmarks"},
    {15,  5, "Press M again for F)ile, P)rinter, S)ame File or N)othing"},
    {16,  5, "p or P asks before it prints the whole file. Press Q to stop Printing."},
    {18,  5, "Ctl-T Expand Tabs. Alt-L goes to a line. r or Ctl-L repaints."},
    {19,  5, "Alt-R toggles Ruler. Grey + Ruler Down, Grey - Ruler up. h or F1: help"},
    {22,  5, "T means Top line #, H means Horizontal Pos, and L means last line #"},
    {24, 33, "[Press Any Key]"},
};
// clang-format on

// Writes the lines of a help page on the cleared screen.
template <size_t n>
void write_page(const help_line (&page)[n]) {
    for (const help_line& line : page) {
        con_goto(line.column, line.row);
        con_write(line.text);
    }
}

constexpr size_t screen_bytes = 80 * 25 * 2; // glyph and attribute per cell

} // namespace

// F1: the help page of the keys in use until any key, which is used up; the screen is then
// put back cell for cell. Leaves the whole screen as window and the text colours set.
void show_help() {
    std::vector<uint8_t> saved(screen_bytes);
    con_whole_screen();
    con_save(1, 1, 80, 25, saved.data());
    text_colours();
    con_clear();
    if (vs.less_keys)
        write_page(less_help_page);
    else
        write_page(help_page);
    key_read();
    con_restore(1, 1, 80, 25, saved.data());
}
