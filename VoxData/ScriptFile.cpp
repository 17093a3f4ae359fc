#include "ScriptFile.h"

#include <cstdio>

namespace zepris {

int WriteScriptFile(const char* fileName, int users, int segsPerUser, const std::string& original,
                    const std::vector<std::string>& segmentations)
{
    std::string list;
    for (const auto& s : segmentations)
        list += s + "\n";
    FILE* f = std::fopen(fileName, "wb");
    if (!f)
        return -1;
    const int written = std::fprintf(f, "%d\n%d\n%s\n%s\n", users, segsPerUser, original.c_str(), list.c_str());
    const bool closed = std::fclose(f) == 0;
    return written > 0 && closed ? 1 : -1;
}

}  // namespace zepris
