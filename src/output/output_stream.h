// The output of marked lines and of printing: opening it with the name its messages
// show, closing it, and telling the user when something could not be written.
#pragma once

#include <string>

// Opens name as vs.out_fp and keeps the name for the messages. False when it cannot be
// opened.
bool open_output(const char* name);
// Closes vs.out_fp. When a write or the close failed, shows "can't write %s Press any
// key" on row 1 of the viewing area with a beep and waits for a key. Returns whether
// everything was written.
bool close_output();
