// Text the core writes for a person, and the one printf-style formatter.
//
// The core never prints: what the program shows on its console (progress
// lines such as "starting forward scan", readers' notes) and on its error
// stream (one line per failure) goes through the current MessageSink.  The
// default sink writes the standard output and the standard error exactly as
// printf and fprintf(stderr, ...) would; a command-line tool installs a sink
// that sends the console text where it wants it, and a test installs one
// that records both streams.
//
// The sink is process-wide: a program sets it once in main (or a test for
// its own scope) with ScopedMessageSink, before any worker thread starts.
// Texts are whole printf results; a line may arrive in more than one piece.
#pragma once

#include <functional>
#include <string>

namespace zepris {

struct MessageSink {
    std::function<void(const std::string&)> console;  // what printf wrote
    std::function<void(const std::string&)> error;    // what fprintf(stderr, ...) wrote

    void Console(const std::string& text) const
    {
        if (console)
            console(text);
    }
    void Error(const std::string& text) const
    {
        if (error)
            error(text);
    }
};

// The standard output (flushed after each text, so that console lines and
// error lines keep their order on a shared terminal) and the standard error.
MessageSink StandardStreams();

// The sink the core writes to now.
const MessageSink& Messages();

// Makes `sink` the current sink until destruction, then restores the one
// before it.
class ScopedMessageSink {
public:
    explicit ScopedMessageSink(MessageSink sink);
    ~ScopedMessageSink();
    ScopedMessageSink(const ScopedMessageSink&) = delete;
    ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

private:
    MessageSink sink_;
    const MessageSink* previous_;
};

// printf into a string, of any length (an invalid format gives "").
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf appended to `out`.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// printf to the current sink's console and error streams.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zepris
