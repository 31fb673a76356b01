#pragma once

#include <string>

#include <QString>

// Conversion at the protocol-buffer boundary, UTF-8 both ways. Both stop at the first NUL.
QString FromStdString(const std::string &text);
std::string ToStdString(const QString &text);
