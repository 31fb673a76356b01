#pragma once

#include <QString>

class QIODevice;

// The process-wide help printer: it holds the program description, the executable name, the
// usage synopsis and the help text, and prints them on standard output in that order.
class QtArgDefaultHelpPrinter
{
public:
    static QtArgDefaultHelpPrinter &instance();

    void setProgramDescription(const QString &description) { m_description = description; }
    QString programDescription() const { return m_description; }
    void setExecutableName(const QString &name) { m_executable = name; }
    QString executableName() const { return m_executable; }
    void setUsage(const QString &usage) { m_usage = usage; }
    QString usage() const { return m_usage; }
    void setHelpText(const QString &text) { m_helpText = text; }
    QString helpText() const { return m_helpText; }

    // The description, an empty line, "USAGE: " with the executable name and the usage, an
    // empty line, then the help text as it stands (no line break added after it).
    QString text() const;
    void print() const;

    // Where print() writes; null (the default) is standard output.
    void setOutputDevice(QIODevice *device) { m_device = device; }

private:
    QtArgDefaultHelpPrinter() = default;

    QString m_description;
    QString m_executable;
    QString m_usage;
    QString m_helpText;
    QIODevice *m_device = nullptr;
};
