/*
 * Holds one command line option and spells it for the usage line and the help listing.
 */
#include "qtarg.h"

QtArg::QtArg(const QString &name, const QString &description, bool withValue)
    : m_name(name)
    , m_description(description)
    , m_withValue(withValue)
{
}

QtArg::QtArg(QChar flag, const QString &name, const QString &description, bool withValue)
    : m_name(name)
    , m_flag(flag)
    , m_description(description)
    , m_withValue(withValue)
{
}

QtArg::~QtArg() = default;

// Marks the option as given too, so an empty value still counts as defined.
void QtArg::setValue(const QString &value)
{
    m_value = value;
    m_defined = true;
}

// An option with flag s, name srcdir and a value gives "-s|--srcdir <arg>".
QString QtArg::usageForm() const
{
    QString form = QStringLiteral("--") + m_name;
    if (hasFlag())
        form = QStringLiteral("-") + m_flag + QLatin1Char('|') + form;
    if (m_withValue)
        form += QStringLiteral(" <arg>");
    return form;
}

QString QtArg::helpForms() const
{
    const QString name = QStringLiteral("--") + m_name;
    return hasFlag() ? QStringLiteral("-") + m_flag + QStringLiteral(", ") + name : name;
}
