#pragma once

#include "qtarg.h"

#include <QList>

class QtArgCmdLine;
class QtArgDefaultHelpPrinter;

// The help option, --help or -h. When the parser meets it, it prints the full help (or the help
// of the one option named by the next word) through the process-wide printer and raises
// QtArgHelpHasPrintedEx. It sits below the parser: registering it (QtArgCmdLine::addArg) hands
// it the parser's list of options, which it only reads.
class QtArgHelp : public QtArg
{
public:
    explicit QtArgHelp(QtArgCmdLine *cmdLine = nullptr);

    // The options the help lists, in order; set by the parser that registers the help.
    void setArgs(const QList<QtArg *> *args) { m_args = args; }

    QtArgDefaultHelpPrinter &printer() const;

    // The usage synopsis and the help listing of every registered option.
    QString composeUsage() const;
    QString composeHelpText() const;

    [[noreturn]] void printFullHelp() const;
    // The help of one option.
    [[noreturn]] void printOptionHelp(const QtArg &arg) const;

private:
    const QList<QtArg *> &args() const;

    const QList<QtArg *> *m_args = nullptr;
};
