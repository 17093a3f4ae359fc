// ScriptFile: the study list (".zpr").  Plain text, single line feeds:
// number of users, segmentations per user, the original image, then one
// segmentation path per line, and a closing empty line.
#pragma once

#include <string>
#include <vector>

namespace zepris {

// Writes a study list in one formatted write ("%d\n%d\n%s\n%s\n" with the
// list text holding every segmentation path followed by a line feed).
// Returns 1, or -1 when the file cannot be created or written.
int WriteScriptFile(const char* fileName, int users, int segsPerUser, const std::string& original,
                    const std::vector<std::string>& segmentations);

}  // namespace zepris
