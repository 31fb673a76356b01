#include "commandlinemain.h"

#include <cerrno>
#include <cstdio>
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

int main(int argc, char *argv[])
{
    return RunCommandLine(argc, argv, &execWindow);
}
