#include "ScriptFile.h"

#include <cctype>
#include <climits>

namespace zepris {

bool ReadScriptLine(FILE* file, std::string& line, bool* complete)
{
    line.clear();
    int c = std::getc(file);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        line += char(c);
        c = std::getc(file);
    }
    if (complete)
        *complete = c == '\n';
    return true;
}

std::string ScriptListText(const std::vector<std::string>& paths)
{
    std::string list;
    for (const auto& p : paths)
        list += p + "\n";
    return list;
}

int WriteScriptFile(const char* fileName, int users, int segsPerUser, const std::string& original,
                    const std::string& listText)
{
    FILE* f = std::fopen(fileName, "wb");
    if (!f)
        return -1;
    const int written = std::fprintf(f, "%d\n%d\n%s\n%s\n", users, segsPerUser, original.c_str(), listText.c_str());
    const bool closed = std::fclose(f) == 0;
    return written > 0 && closed ? 1 : -1;
}

std::string ScriptFileName(const std::string& chosen)
{
    return chosen.find(".zpr") == std::string::npos ? chosen + ".zpr" : chosen;
}

int ScriptInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace((unsigned char)text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit((unsigned char)text[i]); ++i)
        value = value * 10 + (text[i] - '0') < INT_MAX ? value * 10 + (text[i] - '0') : INT_MAX;
    return int(negative ? -value : value);
}

int ReadScriptList(const char* fileName, ScriptListFields& fields)
{
    FILE* f = std::fopen(fileName, "rb");
    if (!f)
        return -1;
    std::string line;
    bool complete = false;
    for (int n = 1; ReadScriptLine(f, line, &complete) && complete; ++n) {
        if (n == 1)
            fields.users = ScriptInteger(line);
        else if (n == 2)
            fields.segsPerUser = ScriptInteger(line);
        else if (n == 3)
            fields.original = line;
        else if (n == 4)
            fields.listText = line;
        else
            fields.listText += "\n" + line;
    }
    std::fclose(f);
    return 1;
}

}  // namespace zepris
