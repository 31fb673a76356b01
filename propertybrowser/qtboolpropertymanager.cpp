/*
 * Stores a bool for each property, false at first, and supplies the text and check box picture
 * that stand for it. The base class calls initializeProperty and uninitializeProperty as
 * properties come and go, and the hash entry they make and drop decides whether the other methods
 * know a property. A change goes out as two signals, the general one first.
 */
#include "qtboolpropertymanager.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// The value column shows the state as a check box picture until an editor opens.
QIcon checkIcon(bool checked)
{
    // Styles need a QApplication, so a program without widgets gets a null icon.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return QIcon();
    QStyleOptionButton option;
    option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    QStyle *style = QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option);
    option.rect = QRect(0, 0, w, h);
    QPixmap pixmap(w, h);
    // A new pixmap has undefined contents, and the style need not paint every pixel.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    return QIcon(pixmap);
}

} // namespace

QtBoolPropertyManager::QtBoolPropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
{
}

QtBoolPropertyManager::~QtBoolPropertyManager()
{
    clear();
}

bool QtBoolPropertyManager::value(const QtProperty *property) const
{
    return m_values.value(property, false);
}

void QtBoolPropertyManager::setValue(QtProperty *property, bool val)
{
    const auto it = m_values.find(property);
    if (it == m_values.end() || *it == val)
        return;
    *it = val;
    // A slot on the first signal may delete this manager; the pointer is then null and the second
    // emit is skipped.
    const QPointer<QtBoolPropertyManager> alive(this);
    emit propertyChanged(property);
    if (alive)
        emit valueChanged(property, val);
}

QString QtBoolPropertyManager::valueText(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    if (it == m_values.cend())
        return QString();
    return *it ? tr("True") : tr("False");
}

QIcon QtBoolPropertyManager::valueIcon(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    if (it == m_values.cend())
        return QIcon();
    // Both pictures are drawn on the first call for a known property and reused afterwards.
    static const QIcon on = checkIcon(true);
    static const QIcon off = checkIcon(false);
    return *it ? on : off;
}

void QtBoolPropertyManager::initializeProperty(QtProperty *property)
{
    m_values.insert(property, false);
}

void QtBoolPropertyManager::uninitializeProperty(QtProperty *property)
{
    // Runs after propertyDestroyed was emitted, so slots on that signal can still read the value.
    m_values.remove(property);
}
