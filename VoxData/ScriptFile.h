// ScriptFile: the study list (".zpr").  Plain text, single line feeds:
// number of users, segmentations per user, the original image, then one
// segmentation path per line, and a closing empty line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "FileAccess.h"

namespace zepris {

// Reads one line, a character at a time, up to a line feed (not kept, nor a
// carriage return just before it) or the end of the file.  False when the
// file is already at its end.  `complete` tells whether the line ended with a
// line feed.  A line longer than MAX_PATH_LINE characters is not read on:
// `overlong` is then set and the line holds its first MAX_PATH_LINE + 1
// characters.
bool ReadScriptLine(FILE* file, std::string& line, bool* complete = nullptr, bool* overlong = nullptr);

// Every path followed by a line feed: the list text of the "Create List"
// window.
std::string ScriptListText(const std::vector<std::string>& paths);

// Writes a study list, "%d\n%d\n%s\n%s\n" with the counters, the original
// and the list text, to a new file that then replaces `fileName` as a whole:
// a failure leaves any earlier list as it was.  Returns 1, or -1 (with `why`
// set when given) when the file cannot be written.
int WriteScriptFile(const char* fileName, int users, int segsPerUser, const std::string& original,
                    const std::string& listText, std::string* why = nullptr);

// The name "Save List" writes to: ".zpr" is appended unless the name holds
// it somewhere.
std::string ScriptFileName(const std::string& chosen);

// What "Load List" puts back into the "Create List" window.
struct ScriptListFields {
    int users = 0;         // "nb user:"
    int segsPerUser = 0;   // "nb seg/user"
    std::string original;  // "Original image:"
    std::string listText;  // the list output
};

// Reads a study list for the "Create List" window: line 1 and 2 as integers,
// line 3 the original, line 4 the list text, and every further line L makes
// it the old text, a line feed and L.  A last line cut short by the end of
// the file is not used.  Returns 1, or -1 when the file is not a readable
// regular file or holds a line longer than any path.
int ReadScriptList(const char* fileName, ScriptListFields& fields);

// Leading integer of a text as C's atoi reads it (0 when there is none),
// without its undefined behaviour on overflow.
int ScriptInteger(const std::string& text);

}  // namespace zepris
