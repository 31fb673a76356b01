#pragma once

// The command line's messages, written to standard error in blocks rather than a write per
// line: a build says a line per file, and a write each cost a tenth of the build's time
// through a pipe. Lines go out when some have gathered, with the first line said a moment after
// the last write, at a warning or worse, and when the scope ends; the text is what Qt's own handler
// writes (its message pattern included).
namespace MessageBuffer {

// Gathers the messages while it lives; writes what is left and restores the handler before.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

// Writes what has gathered.
void flush();

} // namespace MessageBuffer
