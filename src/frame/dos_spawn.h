// What the OS layer's files share for starting child programs.
#pragma once

#include <spawn.h>
#include <unistd.h> // environ, the environment every child program is handed as it stands

// Spawn attributes giving the child the default action of every signal (the viewer
// ignores or catches many, SIGPIPE among them) and an empty signal mask.
void set_child_signals(posix_spawnattr_t* attr);
