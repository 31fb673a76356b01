#pragma once

#include <QString>

// Opens the editor's window for the pack paths of the command line; returns the exit code.
using RunWindowFunction = int (*)(int argc, char *argv[], const QString &packPaths);

// The whole of main: names the application, parses the command line and runs its action
// without a window (help and errors exit with 2, a failed action with 1), or hands the
// arguments to runWindow when the command line asks for no action.
int RunCommandLine(int argc, char *argv[], RunWindowFunction runWindow);

// The folder of the running executable, which holds the editor's other programs.
QString ProgramFolder();
