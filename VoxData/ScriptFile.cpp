/*
 * Turns a study list into fields and back. Reading takes one line at a time through
 * ReadScriptLine, and a line's position alone decides which field it fills. Writing joins the
 * fields in memory and passes the whole text to ReplaceFile.
 */
#include "ScriptFile.h"

#include <cctype>
#include <climits>

namespace zepris {

bool ReadScriptLine(FILE* file, std::string& line, bool* complete, bool* overlong)
{
    line.clear();
    if (overlong)
        *overlong = false;
    int c = std::getc(file);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        line += char(c);
        // Checked before a carriage return is dropped, so a CR LF line can hold one character
        // less.
        if (line.size() > MAX_PATH_LINE) {
            if (overlong)
                *overlong = true;
            if (complete)
                *complete = false;
            // The rest of the line is still unread; another call would return it as a new line.
            return true;
        }
        c = std::getc(file);
    }
    // A list written with CR LF line ends reads as one written with LF.
    if (c == '\n' && !line.empty() && line.back() == '\r')
        line.pop_back();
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
                    const std::string& listText, std::string* why)
{
    // A list text from ScriptListText already ends in a line feed, so the last one here makes the
    // closing empty line.
    const std::string text =
        std::to_string(users) + "\n" + std::to_string(segsPerUser) + "\n" + original + "\n" + listText + "\n";
    return ReplaceFile(fileName, text, why);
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
    // Clamping at every digit keeps the product within long long; "-2147483648" therefore gives
    // -2147483647.
    for (; i < text.size() && std::isdigit((unsigned char)text[i]); ++i)
        value = value * 10 + (text[i] - '0') < INT_MAX ? value * 10 + (text[i] - '0') : INT_MAX;
    return int(negative ? -value : value);
}

int ReadScriptList(const char* fileName, ScriptListFields& fields)
{
    FILE* f = OpenRegularFile(fileName);
    if (!f)
        return -1;
    std::string line;
    bool complete = false, overlong = false;
    // The closing empty line adds a final line feed, so "a\nb\n" comes back unchanged.
    for (int n = 1; ReadScriptLine(f, line, &complete, &overlong) && complete; ++n) {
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
    // A short list still returns 1, with the fields it did not reach left untouched.
    return overlong ? -1 : 1;
}

}  // namespace zepris
