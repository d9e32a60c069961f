// The one-row input field of the prompts: the text is edited in the caller's buffer,
// typing overwrites, and Enter or Esc ends the editing.
#include <cstring>
#include <iterator>

#include "console/console.h"
#include "console/keys.h"
#include "display/display.h"

// Everything one key needs: the field, the buffer, the editing index and the cursor as
// the console reports it before the key.
struct field_edit {
    int16_t column, row, n;
    char* buffer;
    int16_t at; // editing index: where the next typed character goes
    int x, y;   // cursor column and row
};

namespace {

bool is_ignored(uint16_t key) {
    static constexpr uint16_t ignored[] = {
        0x0000, key_shift_tab, key_tab,  key_ctrl_c, key_f1,       key_f2,        key_f3,
        key_f4, key_f5,        key_f6,   key_f7,     key_f8,       key_f9,        key_f10,
        key_up, key_pgup,      key_down, key_pgdn,   key_wheel_up, key_wheel_down};
    for (uint16_t k : ignored)
        if (k == key) return true;
    return false;
}

int16_t text_length(const char* text) {
    return static_cast<int16_t>(std::strlen(text));
}

// Removes the character at index i: the rest moves one place left, on the screen too
// (written from the cursor, with a blank over the former last character).
void remove_at(field_edit& f, int16_t i, int x) {
    char* rest = f.buffer + i;
    std::memmove(rest, rest + 1, std::strlen(rest + 1) + 1);
    con_goto(x, f.y);
    con_write(rest);
    con_write(" ");
    con_goto(x, f.y);
}

void move_left(field_edit& f) {
    if (f.at <= 0) return con_beep();
    --f.at;
    con_goto(f.x - 1, f.y);
}

void move_right(field_edit& f) {
    if (f.at > f.n || f.buffer[f.at] == 0) return con_beep();
    ++f.at;
    con_goto(f.x + 1, f.y);
}

void rub_out(field_edit& f) {
    if (f.at <= 0) return con_beep();
    --f.at;
    remove_at(f, f.at, f.x - 1);
}

void delete_here(field_edit& f) {
    if (f.buffer[f.at] == 0) return;
    remove_at(f, f.at, f.x);
}

// Opens room for one character at the editing index, holding a blank. Only the bytes up
// to index n move, so the text never reaches past n + 1 characters, even when a key
// without a character has put a zero inside it and the length counts only up to there.
void open_room(field_edit& f) {
    if (text_length(f.buffer) >= f.n + 1 || f.at >= f.n) return con_beep();
    char* rest = f.buffer + f.at;
    std::memmove(rest + 1, rest, static_cast<size_t>(f.n - f.at));
    *rest = ' ';
    con_goto(f.column, f.row);
    con_write(f.buffer);
    con_goto(f.x, f.y);
}

// Any other key is a character that overwrites the one at the editing index.
void type_character(field_edit& f, uint16_t key) {
    if (f.at > f.n) return con_beep();
    char c = static_cast<char>(key & 0xFF);
    f.buffer[f.at++] = c;
    con_print("%c", c);
}

// Enter: the text is taken as it stands.
void accept(field_edit& f) {
    f.buffer[f.n + 1] = 0;
}

// Esc: the answer is a single blank, whatever was typed.
void give_up(field_edit& f) {
    std::memset(f.buffer, 0, static_cast<size_t>(f.n) + 1);
    f.buffer[0] = ' ';
}

void to_start(field_edit& f) {
    f.at = 0;
    con_goto(f.column, f.row);
}

void to_end(field_edit& f) {
    f.at = text_length(f.buffer);
    con_goto(f.column + f.at, f.row);
}

} // namespace

// clang-format off
extern const field_key field_keys[] = {
    // code          ends   action
    {key_enter,      true,  accept},
    {key_esc,        true,  give_up},
    {key_home,       false, to_start},
    {key_end,        false, to_end},
    {key_left,       false, move_left},
    {key_right,      false, move_right},
    {key_backspace,  false, rub_out},
    {key_ins,        false, open_room},
    {key_del,        false, delete_here},
};
// clang-format on
extern const size_t field_keys_size = std::size(field_keys);

namespace {

// Handles one key. Returns false when the key ends the editing.
bool edit_key(field_edit& f, uint16_t key) {
    if (const field_key* row = find_key_row(field_keys, key)) {
        row->run(f);
        return !row->ends;
    }
    if (!is_ignored(key)) type_character(f, key);
    return true;
}

} // namespace

void input_field(int16_t background, int16_t foreground, int16_t column, int16_t row, int16_t n,
                 char* buffer) {
    con_bg(background);
    con_fg(foreground);
    con_goto(column, row);
    con_print("%*s", n, "");
    con_goto(column, row);
    con_write(buffer);
    con_goto(column, row);
    field_edit f{column, row, n, buffer, 0, 0, 0};
    for (;;) {
        uint16_t key = key_read();
        f.x = con_where_x();
        f.y = con_where_y();
        if (!edit_key(f, key)) return;
    }
}
