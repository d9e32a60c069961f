// The DOS shell and the editor hand-off.
#pragma once

#include <cstdint>

// Alt-D: the user's shell, then the page shown before.
void shell_to_dos();
// Alt-E: the text file handed to the editor at the page's top line, then read again.
void run_editor();
