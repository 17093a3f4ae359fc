/*
 * Turns printf-style calls into text and hands it to one process-wide sink. Print and PrintError
 * format the whole text first and then pass it to whatever Messages returns: the sink of the
 * latest live ScopedMessageSink, or the default one. Scopes must end in reverse order of creation,
 * since each one puts back the pointer it found.
 */
#include "Messages.h"

#include <cstdarg>
#include <cstdio>

namespace zepris {

namespace {

const MessageSink& DefaultSink()
{
    static const MessageSink sink = StandardStreams();
    return sink;
}

const MessageSink* current = nullptr;

void AppendV(std::string& out, const char* format, va_list args)
{
    // The first vsnprintf uses up args, so the second pass for long text needs its own copy.
    va_list again;
    va_copy(again, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    if (n >= 0 && size_t(n) < sizeof small) {
        out.append(small, size_t(n));
    } else if (n >= 0) {
        const size_t start = out.size();
        // vsnprintf also writes a terminating null, so the string grows by one extra byte and is
        // cut back afterwards. A 300-character result needs 301 bytes here, while up to 255
        // characters fit in the small buffer.
        out.resize(start + size_t(n) + 1);
        std::vsnprintf(&out[start], size_t(n) + 1, format, again);
        out.resize(start + size_t(n));
    }
    va_end(again);
}

std::string FormatV(const char* format, va_list args)
{
    std::string text;
    AppendV(text, format, args);
    return text;
}

}  // namespace

MessageSink StandardStreams()
{
    MessageSink sink;
    sink.console = [](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
    sink.error = [](const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); };
    return sink;
}

const MessageSink& Messages()
{
    return current ? *current : DefaultSink();
}

ScopedMessageSink::ScopedMessageSink(MessageSink sink) : sink_(std::move(sink)), previous_(current)
{
    current = &sink_;
}

ScopedMessageSink::~ScopedMessageSink()
{
    current = previous_;
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

void AppendFormat(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendV(out, format, args);
    va_end(args);
}

void Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Messages().Console(FormatV(format, args));
    va_end(args);
}

void PrintError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Messages().Error(FormatV(format, args));
    va_end(args);
}

}  // namespace zepris
