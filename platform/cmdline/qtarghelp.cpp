/*
 * Builds the usage line and the option listing from the registered options, hands both to the
 * shared printer, and ends each print method by throwing, so neither returns to its caller.
 */
#include "qtarghelp.h"

#include "qtargdefaulthelpprinter.h"
#include "qtargexceptions.h"

QtArgHelp::QtArgHelp(QtArgCmdLine *)
    : QtArg(QLatin1Char('h'), QStringLiteral("help"), QStringLiteral("Print this help."))
{
}

const QList<QtArg *> &QtArgHelp::args() const
{
    // Static because a reference is returned; it stands in until setArgs has supplied a list.
    static const QList<QtArg *> none;
    return m_args ? *m_args : none;
}

QtArgDefaultHelpPrinter &QtArgHelp::printer() const
{
    return QtArgDefaultHelpPrinter::instance();
}

QString QtArgHelp::composeUsage() const
{
    QStringList parts;
    for (const QtArg *arg : args())
        parts << QLatin1Char('[') + arg->usageForm() + QLatin1Char(']');
    return parts.join(QLatin1Char(' '));
}

QString QtArgHelp::composeHelpText() const
{
    qsizetype width = 0;
    // A first pass finds the widest forms so that descriptions line up: forms of 4 and 10
    // characters are both padded to 10.
    for (const QtArg *arg : args())
        width = qMax(width, arg->helpForms().size());
    QString text;
    for (const QtArg *arg : args()) {
        text += QStringLiteral("  ") + arg->helpForms().leftJustified(width) + QStringLiteral("  ")
            + arg->description() + QLatin1Char('\n');
    }
    return text;
}

void QtArgHelp::printFullHelp() const
{
    QtArgDefaultHelpPrinter &out = printer();
    out.setUsage(composeUsage());
    out.setHelpText(composeHelpText());
    out.print();
    throw QtArgHelpHasPrintedEx();
}

void QtArgHelp::printOptionHelp(const QtArg &arg) const
{
    QtArgDefaultHelpPrinter &out = printer();
    // Replaces the usage and help text held by the shared printer.
    out.setUsage(arg.usageForm());
    out.setHelpText(QStringLiteral("DESCRIPTION: ") + arg.description() + QLatin1Char('\n'));
    out.print();
    throw QtArgHelpHasPrintedEx();
}
