// Finding a text and finding it again.
#pragma once

#include <cstdint>

uint16_t find_text(uint16_t bottom);
