/*
 * Joins the stored description, executable name, usage and help text into one string and writes it
 * to the chosen device or, when none is set, to standard output.
 */
#include "qtargdefaulthelpprinter.h"

#include <cstdio>

#include <QIODevice>
#include <QTextStream>

QtArgDefaultHelpPrinter &QtArgDefaultHelpPrinter::instance()
{
    static QtArgDefaultHelpPrinter printer;
    return printer;
}

QString QtArgDefaultHelpPrinter::text() const
{
    return m_description + QStringLiteral("\n\nUSAGE: ") + m_executable + QLatin1Char(' ') + m_usage
        + QStringLiteral("\n\n") + m_helpText;
}

void QtArgDefaultHelpPrinter::print() const
{
    if (m_device) {
        QTextStream out(m_device);
        out << text();
        return;
    }
    QTextStream out(stdout);
    out << text();
    out.flush();
}
