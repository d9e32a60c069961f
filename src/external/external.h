// The DOS shell and the editor hand-off.
#pragma once

#include <cstdint>

uint16_t shell_to_dos();
uint16_t run_editor(uint16_t bottom);
