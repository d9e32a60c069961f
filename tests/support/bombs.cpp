/*
 * Reads a ready-made stream from ORVO_BOMBS_DIR, named as in "zeros.xz".
 */
#include "support/bombs.h"

#include "support/harness.h"

std::string bomb_stream(const std::string& what, const std::string& codec) {
    return file_text(std::string(ORVO_BOMBS_DIR) + "/" + what + "." + codec);
}
