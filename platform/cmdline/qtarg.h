#pragma once

#include <QChar>
#include <QString>

// One option of the command line: a name written with two leading hyphens, an optional
// one-letter flag written with one, a help text, and whether it takes a value.
class QtArg
{
public:
    QtArg(const QString &name, const QString &description, bool withValue = false);
    QtArg(QChar flag, const QString &name, const QString &description, bool withValue = false);
    virtual ~QtArg();

    QString name() const { return m_name; }
    QChar flag() const { return m_flag; }
    bool hasFlag() const { return !m_flag.isNull(); }
    QString description() const { return m_description; }
    bool isWithValue() const { return m_withValue; }

    // Whether the option was given, and its value (the last one given wins).
    bool isDefined() const { return m_defined; }
    QString value() const { return m_value; }
    void setDefined(bool defined) { m_defined = defined; }
    void setValue(const QString &value);

    // "-h|--help", "--srcdir <arg>": the option as the usage line shows it.
    QString usageForm() const;
    // "-h, --help", "--srcdir": the first column of the help listing.
    QString helpForms() const;

private:
    QString m_name;
    QChar m_flag;
    QString m_description;
    bool m_withValue = false;
    bool m_defined = false;
    QString m_value;
};
