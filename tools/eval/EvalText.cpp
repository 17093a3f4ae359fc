#include "EvalText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zepris {

std::string NumberText(double v)
{
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

bool ParseNumber(const std::string& text, double& v)
{
    if (text == "nan") {
        v = std::nan("");
        return true;
    }
    if (text == "inf" || text == "-inf") {
        v = text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(v);
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

bool ParseCsvLine(const std::string& line, std::vector<std::string>& fields, std::string& why)
{
    fields.clear();
    size_t end = line.size();
    if (end > 0 && line[end - 1] == '\r')
        --end;
    size_t i = 0;
    for (;;) {
        std::string field;
        if (i < end && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= end) {
                    why = "unterminated quote";
                    return false;
                }
                if (line[i] == '"') {
                    if (i + 1 < end && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (i < end && line[i] != ',') {
                why = "text after a closing quote";
                return false;
            }
        } else {
            while (i < end && line[i] != ',')
                field += line[i++];
        }
        fields.push_back(field);
        if (i >= end)
            return true;
        ++i;  // the comma
    }
}

}  // namespace zepris
