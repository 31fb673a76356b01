#pragma once

#include <QList>
#include <QStringList>

class QtArg;

// The command line: the words after the program name and the options registered on it.
//
// Syntax: "--name" names an option (names match case-sensitively); "-x" holds one-letter flags;
// a value-taking option takes the next word whatever it looks like, and "--name=value" is the
// same as "--name value"; "--" alone ends parsing. Errors raise QtArgBaseException; the help
// option prints and raises QtArgHelpHasPrintedEx.
class QtArgCmdLine
{
public:
    // The words after argv[0], decoded from the local 8-bit encoding.
    QtArgCmdLine(int argc, const char *const *argv);
    explicit QtArgCmdLine(const QStringList &words);

    // Registers an option (not owned); the order of registration is the order of the help.
    void addArg(QtArg &arg);
    const QList<QtArg *> &args() const { return m_args; }
    QStringList words() const { return m_words; }

    QtArg *findByName(const QString &name) const;
    QtArg *findByFlag(QChar flag) const;
    // A word naming one option: "--name", "-f" or the bare name.
    QtArg *findByWord(const QString &word) const;

    void parse();

    // The kit's message for a word that names no option: "--name" or "-f" as given; a bare
    // name is shown with two hyphens.
    static QString unknownArgumentMessage(const QString &word);

private:
    [[noreturn]] void handleHelp(const QtArg *help, const QStringList &words, int next) const;

    QStringList m_words;
    QList<QtArg *> m_args;
};
