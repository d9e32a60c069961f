/*
 * Holds the one viewer state and the constant screen texts, and puts that state back in whole or
 * in part. Report lines gather in it until one call hands them all over.
 */
#include "frame/state.h"

#include <algorithm>

#include "console/safe_text.h"
#include "frame/dos.h"

viewer_state vs;

// The ruler row: corners at both ends, an up arrow every ten columns from column 5,
// ticks between. Column c of the screen shows byte c - 1.
const char ruler_text[81] = "\xC0\xC1\xC1\xC1\x18\xC1\xC1\xC1\xC1\xC1"
                            "\xC1\xC1\xC1\xC1\x18\xC1\xC1\xC1\xC1\xC1"
                            "\xC1\xC1\xC1\xC1\x18\xC1\xC1\xC1\xC1\xC1"
                            "\xC1\xC1\xC1\xC1\x18\xC1\xC1\xC1\xC1\xC1"
                            "\xC1\xC1\xC1\xC1\x18\xC1\xC1\xC1\xC1\xC1"
                            "\xC1\xC1\xC1\xC1\x18\xC1\xC1\xC1\xC1\xC1"
                            "\xC1\xC1\xC1\xC1\x18\xC1\xC1\xC1\xC1\xC1"
                            "\xC1\xC1\xC1\xC1\x18\xC1\xC1\xC1\xC1\xD9";

const char keys_text[69] =
    "    Keys: \x10 \x11 \x18\x19 PgDn PgUp End Home M)ark F)ind Q)uit-F1 Help       ";

const char search_blank[36] = {};
const char goto_blank[12] = {};

void reset_viewer_state() {
    // The assignment below overwrites the three stream pointers, so what they point to is closed
    // first; reports not yet taken are lost with it.
    if (vs.view_fp) dos_close(vs.view_fp);
    if (vs.ahead.fp) dos_close(vs.ahead.fp);
    if (vs.out_fp) dos_close_output(vs.out_fp);
    vs = viewer_state{};
}

void forget_file_counts() {
    vs.last_line = 0;
    vs.end_scroll = end_unmet;
    vs.limit_met = mode_off;
    // Only the count goes back: line_index keeps its old entries, which no longer count as this
    // file's.
    vs.lines_indexed = 0;
    vs.search_failed = mode_off;
    vs.lines_counting = mode_off;
    vs.end_entries.clear();
}

void note_unviewable(const char* path, const char* reason, bool once) {
    std::string line = "orvo: " + outside_text(path) + ": " + reason;
    // The whole line is compared, so the same path with another reason is still noted.
    if (once && std::find(vs.reports.begin(), vs.reports.end(), line) != vs.reports.end()) return;
    vs.reports.push_back(line);
}

bool reports_noted() {
    return !vs.reports.empty();
}

std::vector<std::string> take_reports() {
    std::vector<std::string> taken;
    // The swap empties vs.reports, so reports_noted is false until the next note.
    taken.swap(vs.reports);
    return taken;
}
