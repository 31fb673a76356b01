#include "stringconversion.h"

QString FromStdString(const std::string &text)
{
    // Stops at the first NUL, as a C string would.
    return QString::fromUtf8(text.c_str());
}

std::string ToStdString(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return (nul < 0 ? text : text.left(nul)).toUtf8().toStdString();
}
