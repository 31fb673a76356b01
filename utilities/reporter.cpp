/*
 * Hands callers the registered reporter or, while none is set, a static fallback that prints
 * through qDebug and qWarning.
 */
#include "reporter.h"

#include <QDebug>

namespace {
HeadlessReporter headlessReporter;
// Must be reset through setInstance(nullptr) before the registered object dies, or instance()
// returns a dangling pointer.
Reporter *registeredReporter = nullptr;
} // namespace

Reporter::~Reporter() = default;

Reporter *Reporter::instance()
{
    return registeredReporter ? registeredReporter : &headlessReporter;
}

void Reporter::setInstance(Reporter *reporter)
{
    registeredReporter = reporter;
}

void HeadlessReporter::warningBox(const QString &title, const QString &text)
{
    // Without noquote(), QDebug would put the QString in quotes and escape its line breaks.
    qWarning().noquote() << title + ":" << text;
}

void HeadlessReporter::informationBox(const QString &title, const QString &text)
{
    qDebug().noquote() << title + ":" << text;
}

void HeadlessReporter::errorBox(const QString &title, const QString &heading, const QString &detail)
{
    qWarning().noquote() << title + ":" << heading;
    if (!detail.isEmpty())
        qWarning().noquote() << detail;
}

void HeadlessReporter::statusMessage(const QString &text, int)
{
    qDebug().noquote() << text;
}
