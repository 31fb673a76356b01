/*
 * Matches command line words against the options registered with addArg() and stores what was
 * given in those option objects. parse() walks a copy of the words, collects the options a word
 * names, then gives them values from the words that follow. Errors leave as QtArgBaseException,
 * and options filled before one stay filled. Options have to be added before parse(), as a word
 * that names none of them is an error.
 */
#include "qtargcmdline.h"

#include "qtarg.h"
#include "qtargexceptions.h"
#include "qtarghelp.h"

namespace {

// Both the word that ends the options and the prefix of a long name, so parse() has to test the
// exact match first.
const QString endOfOptions = QStringLiteral("--");

QString unexpectedMessage(const QString &word, const QString &previousOption)
{
    return QStringLiteral("Unexpected option: %1. Argument \"%2\" doesn't expect any values.")
        .arg(word, previousOption);
}

// "--name=value" becomes "--name" followed by the word "value" (split at the first '=').
void splitAtEquals(QStringList &words, int index)
{
    const QString word = words.at(index);
    const qsizetype equals = word.indexOf(QLatin1Char('='));
    if (equals < 0)
        return;
    words[index] = word.left(equals);
    words.insert(index + 1, word.mid(equals + 1));
}

} // namespace

QtArgCmdLine::QtArgCmdLine(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i)
        m_words << QString::fromLocal8Bit(argv[i]);
}

QtArgCmdLine::QtArgCmdLine(const QStringList &words)
    : m_words(words)
{
}

void QtArgCmdLine::addArg(QtArg &arg)
{
    // Only the address is kept, so the option must outlive its use here. The help option gets the
    // list itself and so sees options added later.
    m_args << &arg;
    if (auto *help = dynamic_cast<QtArgHelp *>(&arg))
        help->setArgs(&m_args);
}

QtArg *QtArgCmdLine::findByName(const QString &name) const
{
    for (QtArg *arg : m_args) {
        if (arg->name() == name)
            return arg;
    }
    return nullptr;
}

QtArg *QtArgCmdLine::findByFlag(QChar flag) const
{
    for (QtArg *arg : m_args) {
        if (arg->hasFlag() && arg->flag() == flag)
            return arg;
    }
    return nullptr;
}

// Takes "--name", "-n" or a bare "name"; a group such as "-ab" finds nothing.
QtArg *QtArgCmdLine::findByWord(const QString &word) const
{
    if (word.startsWith(endOfOptions))
        return findByName(word.mid(2));
    if (word.startsWith(QLatin1Char('-')))
        return word.size() == 2 ? findByFlag(word.at(1)) : nullptr;
    return findByName(word);
}

QString QtArgCmdLine::unknownArgumentMessage(const QString &word)
{
    const QString dash = QStringLiteral("-");
    if (word.startsWith(endOfOptions))
        return QStringLiteral("Unknown argument: %1%1%2").arg(dash, word.mid(2));
    if (word.startsWith(dash))
        return QStringLiteral("Unknown argument: %1%2").arg(dash, word.mid(1));
    return QStringLiteral("Unknown argument: %1%1%2").arg(dash, word);
}

void QtArgCmdLine::handleHelp(const QtArg *help, const QStringList &words, int next) const
{
    const auto *helpArg = static_cast<const QtArgHelp *>(help);
    // printFullHelp() must not return: the code after it reads a word that may not be there.
    if (next >= words.size() || words.at(next) == endOfOptions)
        helpArg->printFullHelp();
    QString target = words.at(next);
    const qsizetype equals = target.indexOf(QLatin1Char('='));
    if (equals >= 0)
        target = target.left(equals);
    const QtArg *arg = findByWord(target);
    if (!arg)
        throw QtArgBaseException(unknownArgumentMessage(target));
    helpArg->printOptionHelp(*arg);
}

void QtArgCmdLine::parse()
{
    QStringList words = m_words;
    QString previousOption;
    int i = 0;
    while (i < words.size()) {
        const QString word = words.at(i);
        if (word == endOfOptions)
            return;

        QList<QtArg *> named;
        if (word.startsWith(endOfOptions)) {
            splitAtEquals(words, i);
            const QString name = words.at(i).mid(2);
            QtArg *arg = findByName(name);
            if (!arg)
                throw QtArgBaseException(unknownArgumentMessage(words.at(i)));
            named << arg;
        } else if (word.startsWith(QLatin1Char('-')) && word.size() > 1) {
            splitAtEquals(words, i);
            const QString flags = words.at(i).mid(1);
            for (const QChar flag : flags) {
                QtArg *arg = findByFlag(flag);
                if (!arg)
                    throw QtArgBaseException(
                        unknownArgumentMessage(QStringLiteral("-") + QString(flag)));
                // Handled before the flags behind it are looked up, so help comes ahead of an
                // error about an unknown one.
                if (dynamic_cast<QtArgHelp *>(arg))
                    handleHelp(arg, words, i + 1);
                named << arg;
            }
        } else {
            // Reached by a word that no option took: "--quiet=1", where quiet takes no value,
            // splits in two and leaves "1" to end here.
            throw QtArgBaseException(unexpectedMessage(word, previousOption));
        }

        previousOption = words.at(i);
        ++i;
        for (QtArg *arg : named) {
            if (dynamic_cast<QtArgHelp *>(arg))
                handleHelp(arg, words, i);
            if (!arg->isWithValue()) {
                arg->setDefined(true);
                continue;
            }
            if (i >= words.size())
                throw QtArgBaseException(
                    QStringLiteral("Not defined value of the argument: %1").arg(arg->name()));
            // Values are dealt out in flag order, so "-ab 1 2" gives 1 to a and 2 to b. The word
            // is taken as it is, even when it starts with a hyphen.
            arg->setValue(words.at(i));
            ++i;
        }
    }
}
