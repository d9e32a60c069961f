// Opening a file as the viewed file without running the whole viewer, so that tests can
// call the reading and drawing procedures directly.
#pragma once

#include <cstdint>
#include <string>

// Opens path for reading and sets up the viewer state as view_file does before its first
// page: view_fp, file_kind (kind_text or kind_binary), line_buf, show_buf and a zero-filled
// line index. The stream stands at offset 0 and the text colours are in force. Returns
// false when the file cannot be opened. reset_all() closes it again.
bool open_view(const std::string& path, int16_t kind);
