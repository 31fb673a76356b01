#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

// The base of every error of the command-line kit; it carries the message shown to the user.
// Callers that check the command line themselves raise it too, so that their failures end
// exactly like the kit's own.
class QtArgBaseException : public std::exception
{
public:
    explicit QtArgBaseException(const QString &message = QString())
        : m_message(message)
        , m_utf8(message.toUtf8())
    {
    }

    const char *what() const noexcept override { return m_utf8.constData(); }
    QString whatAsQString() const { return m_message; }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Raised once the help has been printed; its message is empty.
class QtArgHelpHasPrintedEx : public QtArgBaseException
{
public:
    QtArgHelpHasPrintedEx()
        : QtArgBaseException(QString())
    {
    }
};
