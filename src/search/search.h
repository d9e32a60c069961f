// Finding a text and finding it again.
#pragma once

#include <cstdint>

// Asks for a text (or, for find again, takes the last one) and reads the file forward
// until a display line holds it, a key is pressed or the file ends; bottom_line is then
// the bottom line of the page shown.
void find_text();

// Makes find again in a newly opened file search it from its first line, as if the text
// had just been typed on its first page, so that no line number of the previous file is
// used. Called by view_file when it opens a file.
void search_new_file();
