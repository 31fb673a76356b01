#include "commandlinemain.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <QFile>

// The window lives in a program of its own, so that the commands without a window load no
// widget, windowing, OpenGL, D-Bus or network library. This process becomes that program,
// with the same arguments, only when the command line asks for no action.
static int execWindow(int, char *argv[], const QString &)
{
    const QByteArray program =
        QFile::encodeName(ProgramFolder() + QStringLiteral("/duskwirel-editor-window"));
    ::execv(program.constData(), argv);
    std::fprintf(stderr, "cannot start the editor's window, %s: %s\n", program.constData(),
                 std::strerror(errno));
    return 1;
}

#if defined(__SANITIZE_ADDRESS__)
#define LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEAK_CHECK_AT_EXIT 1
#endif
#endif

int main(int argc, char *argv[])
{
    const int code = RunCommandLine(argc, argv, &execWindow);
#ifndef LEAK_CHECK_AT_EXIT
    // Everything is written and closed by now: the libraries' teardown would only page in
    // code of each of them to free what the process gives back anyway (a build's largest
    // footprint came there).
    std::fflush(nullptr);
    std::_Exit(code);
#else
    return code;
#endif
}
