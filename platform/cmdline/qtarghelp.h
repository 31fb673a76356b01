#pragma once

#include "qtarg.h"

class QtArgCmdLine;
class QtArgDefaultHelpPrinter;

// The help option, --help or -h. When the parser meets it, it prints the full help (or the help
// of the one option named by the next word) through the process-wide printer and raises
// QtArgHelpHasPrintedEx.
class QtArgHelp : public QtArg
{
public:
    explicit QtArgHelp(QtArgCmdLine *cmdLine);

    QtArgDefaultHelpPrinter &printer() const;

    // The usage synopsis and the help listing of every registered option.
    QString composeUsage() const;
    QString composeHelpText() const;

    [[noreturn]] void printFullHelp() const;
    // word names one option, with or without its hyphens; an unknown name raises the kit's
    // "Unknown argument" error instead.
    [[noreturn]] void printOptionHelp(const QString &word) const;

private:
    QtArgCmdLine *m_cmdLine;
};
