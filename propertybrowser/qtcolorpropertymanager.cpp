/*
 * Keeps an RGB colour for each property and mirrors it in four integer rows made by an inner
 * manager. Changes flow both ways: setValue pushes the channels into the rows, and an edited row
 * comes back through slotIntChanged, which rebuilds the colour and calls setValue. The new colour
 * is stored before the rows are touched, which stops the two directions from chasing each other.
 * Rows are found by position, so the order red, green, blue, alpha must be the same throughout.
 */
#include "qtcolorpropertymanager.h"

#include "qtintpropertymanager.h"
#include "qtproperty.h"

#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace {

// Indexes match the row order set up in initializeProperty: 0 red, 1 green, 2 blue, and 3 alpha
// through the default case.
int component(const QColor &color, int index)
{
    switch (index) {
    case 0:
        return color.red();
    case 1:
        return color.green();
    case 2:
        return color.blue();
    default:
        return color.alpha();
    }
}

} // namespace

QtColorPropertyManager::QtColorPropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
    , m_intManager(new QtIntPropertyManager(this))
{
    connect(m_intManager, &QtIntPropertyManager::valueChanged, this,
            &QtColorPropertyManager::slotIntChanged);
    connect(m_intManager, &QtAbstractPropertyManager::propertyDestroyed, this,
            &QtColorPropertyManager::slotPropertyDestroyed);
}

QtColorPropertyManager::~QtColorPropertyManager()
{
    // The rows are deleted here while the inner manager still lives; as a child object it goes
    // later, in the QObject destructor.
    clear();
}

QColor QtColorPropertyManager::value(const QtProperty *property) const
{
    // An unknown property gives an invalid colour, which setValue would refuse.
    return m_values.value(property);
}

void QtColorPropertyManager::setValue(QtProperty *property, const QColor &color)
{
    const auto it = m_values.find(property);
    if (it == m_values.end() || !color.isValid())
        return;
    const QColor val = color.toRgb(); // an HSV red equals an RGB red here
    if (*it == val)
        return;
    *it = val;
    // Slots run by the row updates or by the first signal may delete this manager, hence a test
    // after each of them.
    const QPointer<QtColorPropertyManager> alive(this);
    const QList<QtProperty *> components = m_components.value(property);
    for (int i = 0; i < components.size(); ++i) {
        // With (10, 20, 30, 255) already stored, the red row changing to 10 calls slotIntChanged,
        // which rebuilds the same colour, and the nested setValue returns at its equality test.
        // Outside listeners thus hear of the change once, after the rows are set.
        m_intManager->setValue(components.at(i), component(val, i));
        if (!alive)
            return;
    }
    emit propertyChanged(property);
    if (alive)
        emit valueChanged(property, val);
}

QString QtColorPropertyManager::valueText(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    if (it == m_values.cend())
        return QString();
    return tr("[%1, %2, %3] (%4)").arg(it->red()).arg(it->green()).arg(it->blue()).arg(it->alpha());
}

QIcon QtColorPropertyManager::valueIcon(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    if (it == m_values.cend())
        return QIcon();
    QPixmap swatch(16, 16);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    // A two-by-two checker of 8-pixel squares lies under the colour and shows through when alpha
    // is below 255.
    painter.fillRect(0, 0, 16, 16, Qt::white);
    painter.fillRect(0, 0, 8, 8, Qt::lightGray);
    painter.fillRect(8, 8, 8, 8, Qt::lightGray);
    painter.fillRect(0, 0, 16, 16, *it);
    painter.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so 15 reaches
    // the last of the 16 pixels.
    painter.drawRect(0, 0, 15, 15);
    return QIcon(swatch);
}

void QtColorPropertyManager::initializeProperty(QtProperty *property)
{
    const QColor initial(0, 0, 0, 255);
    m_values.insert(property, initial);
    static const char *const names[] = { "Red", "Green", "Blue", "Alpha" };
    QList<QtProperty *> components;
    for (int i = 0; i < 4; ++i) {
        QtProperty *sub = m_intManager->addProperty(tr(names[i]));
        m_intManager->setRange(sub, 0, 255);
        m_intManager->setValue(sub, component(initial, i));
        components.append(sub);
        // Entered after the range and value are set: until then slotIntChanged finds no owner and
        // ignores the row's signals.
        m_componentOwner.insert(sub, property);
    }
    m_components.insert(property, components);
    for (QtProperty *sub : std::as_const(components))
        property->addSubProperty(sub);
}

void QtColorPropertyManager::uninitializeProperty(QtProperty *property)
{
    const QList<QtProperty *> components = m_components.take(property);
    for (QtProperty *sub : components) {
        // The owner entry goes first, so slotPropertyDestroyed ignores the deletion. A row that
        // went earlier is null in the list, has no entry and is skipped.
        if (m_componentOwner.remove(sub))
            delete sub;
    }
    m_values.remove(property);
}

void QtColorPropertyManager::slotIntChanged(QtProperty *property, int value)
{
    QtProperty *owner = m_componentOwner.value(property);
    if (!owner)
        return;
    QColor color = m_values.value(owner);
    // The row's position tells which channel to replace in the stored colour; the others keep
    // their values. With (0, 0, 0, 255), setting the row at index 1 to 128 gives (0, 128, 0, 255).
    switch (m_components.value(owner).indexOf(property)) {
    case 0:
        color.setRed(value);
        break;
    case 1:
        color.setGreen(value);
        break;
    case 2:
        color.setBlue(value);
        break;
    case 3:
        color.setAlpha(value);
        break;
    default:
        return;
    }
    setValue(owner, color);
}

// Handles a row deleted before its owner. If green goes, the list becomes red, null, blue, alpha,
// and blue is still found at index 2.
void QtColorPropertyManager::slotPropertyDestroyed(QtProperty *property)
{
    QtProperty *owner = m_componentOwner.take(property);
    if (!owner)
        return;
    const auto it = m_components.find(owner);
    if (it != m_components.end()) {
        const qsizetype index = it->indexOf(property);
        if (index >= 0)
            (*it)[index] = nullptr; // keeps the other rows at their positions
    }
}
