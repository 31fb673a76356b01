// The prop editor's property sheets: the general sheet with its custom properties, and the
// sheet of each orientation view.

#include "addproperty.h"
#include "documentview.h"
#include "editorwindowtitle.h"
#include "propeditor.h"
#include "qtpropertybrowser.h"
#include "qttreepropertybrowser.h"
#include "qtvarianteditorfactory.h"
#include "qtvariantproperty.h"
#include "qtvariantpropertymanager.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_propeditor.h"

#include <cmath>
#include <functional>

#include <QDebug>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {

// The characters a name or identifier part may hold.
const char *const NamePattern = R"(^[a-zA-Z0-9 \!\@\#\$\%\^\&\(\)\-\_\=\+\[\]\{\}\'\,\.]*$)";

// The row index is cast straight to ruravor::MapLayer in setMapLayer, and the stored layer is used
// as the index when the row is filled. The order here therefore has to match the enum's numbers;
// "Walls" at index 2 stands for the layer with value 2.
const char *const MapLayerNames[] = {
    QT_TRANSLATE_NOOP("PropEditor", "Ground"),
    QT_TRANSLATE_NOOP("PropEditor", "Ground Decorations"),
    QT_TRANSLATE_NOOP("PropEditor", "Walls"),
    QT_TRANSLATE_NOOP("PropEditor", "Wall Decorations"),
    QT_TRANSLATE_NOOP("PropEditor", "Props"),
    QT_TRANSLATE_NOOP("PropEditor", "Actors"),
    QT_TRANSLATE_NOOP("PropEditor", "Regions"),
    QT_TRANSLATE_NOOP("PropEditor", "Paths"),
    QT_TRANSLATE_NOOP("PropEditor", "Lights"),
    QT_TRANSLATE_NOOP("PropEditor", "Invisible Props"),
    QT_TRANSLATE_NOOP("PropEditor", "Under Floor"),
};

// Indexed by the numeric value of ruravor::CoverAmount in both directions, as with the map layers,
// so a new name has to go where its enum number puts it.
const char *const CoverAmountNames[] = {
    QT_TRANSLATE_NOOP("PropEditor", "None"),
    QT_TRANSLATE_NOOP("PropEditor", "Light"),
    QT_TRANSLATE_NOOP("PropEditor", "Medium"),
    QT_TRANSLATE_NOOP("PropEditor", "Heavy"),
};

// Shifted by one against ruravor::NormalsPreset: index 0 means that the field is absent, and index
// n stands for preset n - 1. "Sphere" at index 3 is thus stored as preset 2.
const char *const NormalsPresetNames[] = {
    QT_TRANSLATE_NOOP("PropEditor", "None"),   QT_TRANSLATE_NOOP("PropEditor", "Floor"),
    QT_TRANSLATE_NOOP("PropEditor", "Box"),    QT_TRANSLATE_NOOP("PropEditor", "Sphere"),
    QT_TRANSLATE_NOOP("PropEditor", "Column"), QT_TRANSLATE_NOOP("PropEditor", "Wall N"),
    QT_TRANSLATE_NOOP("PropEditor", "Wall E"), QT_TRANSLATE_NOOP("PropEditor", "Wall S"),
    QT_TRANSLATE_NOOP("PropEditor", "Wall W"), QT_TRANSLATE_NOOP("PropEditor", "Box (Hard)"),
};

// The tables hold only marked source strings, so the lookup happens here, at call time. The
// context has to be the same "PropEditor" used in the QT_TRANSLATE_NOOP marks, or the names would
// come back untranslated. Order is kept because callers use the list position as the enum index.
template<std::size_t N> QStringList translated(const char *const (&names)[N])
{
    QStringList list;
    for (const char *name : names)
        list << QCoreApplication::translate("PropEditor", name);
    return list;
}

// QDimension takes its arguments as width, depth, height; the setters that write a dimension back
// read the same three members.
QDimension dimensionOf(const ruravor::Dimension &d)
{
    return QDimension(d.width(), d.depth(), d.height());
}

} // namespace

// --- The general sheet ---

QtProperty *PropEditor::addUniqueProperty(QtVariantPropertyManager *manager, QtProperty *parent,
                                          int propertyType, QString name)
{
    const QString base = name;
    int counter = 1;
    const auto taken = [manager](const QString &candidate) {
        // The whole manager is searched, not just the parent, so a custom property also gives way
        // to the fixed rows and to the group headings of its sheet.
        const QSet<QtProperty *> properties = manager->properties();
        for (const QtProperty *property : properties)
            if (property->propertyName() == candidate)
                return true;
        return false;
    };
    while (taken(name))
        name = base + QLatin1Char('_') + QString::number(counter++);
    QtVariantProperty *property = manager->addProperty(propertyType, name);
    if (property && parent)
        parent->addSubProperty(property);
    return property;
}

// Compares displayed names, so callers have to pass the same translated label the row was made
// with. A null manager or an unknown name gives null, and callers test for that. The set has no
// fixed order; a dependable answer rests on addUniqueProperty keeping names distinct.
QtVariantProperty *PropEditor::findProperty(QtVariantPropertyManager *manager,
                                            const QString &name) const
{
    if (manager) {
        const QSet<QtProperty *> properties = manager->properties();
        for (QtProperty *property : properties)
            if (property->propertyName() == name)
                return manager->variantProperty(property);
    }
    qDebug() << "No property for property browser found.";
    return nullptr;
}

QString PropEditor::generalValue(const QString &label) const
{
    const QtVariantProperty *row = findProperty(variantManager, label);
    return row ? row->value().toString() : QString();
}

// Works on rows the user cannot edit too, since disabling a row blocks its editor and not
// setValue. A changed value is signalled by the manager and so passes through
// variantManager_valueChanged like typed input.
void PropEditor::setGeneralValue(const QString &label, const QString &value)
{
    if (QtVariantProperty *row = findProperty(variantManager, label))
        row->setValue(value);
}

// The order Tileset, Category, Internal Name is shared with setupPropDefProperties, which fills
// the rows from positions 0 to 2, and with variantManager_valueChanged, which passes the position
// to setIdentifierRow. A change of order has to be made in all three.
QStringList PropEditor::identifierRows() const
{
    return { generalValue(tr("Tileset")), generalValue(tr("Category")),
             generalValue(tr("Internal Name")) };
}

// Widens the name column to the longest row name and gives the sheet a minimum width that leaves
// valueWidth for the values. A name of 100 pixels with an average character of 6 asks for 100 + 18
// + 8 = 126. It never narrows the column, so the callers that build a sheet set the splitter to
// 100 first.
void PropEditor::fitSheet(QtTreePropertyBrowser *browser, QtVariantPropertyManager *manager,
                          int valueWidth)
{
    Q_UNUSED(manager);
    QTreeWidget *tree = browser->treeWidget();
    const QFontMetrics metrics(tree->font());
    int widest = 0;
    // A std::function, because the lambda has to call itself for the children. Each level adds one
    // indentation to the width of the name, with the top-level items at depth 0.
    const std::function<void(QtBrowserItem *, int)> walk = [&](QtBrowserItem *item, int depth) {
        // Groups span both columns; only rows with a value need the name column.
        if (item->property()->hasValue())
            widest = qMax(widest,
                          metrics.horizontalAdvance(item->property()->propertyName())
                              + depth * tree->indentation());
        for (QtBrowserItem *child : item->children())
            walk(child, depth + 1);
    };
    for (QtBrowserItem *top : browser->topLevelItems())
        walk(top, 0);
    // The item's own margins and a little air; a very long custom name is cut rather than
    // pushing the values out of sight.
    const int nameWidth = qMin(widest + 3 * metrics.averageCharWidth() + 8, 260);
    // The cap of 260 applies to the computed width alone; a splitter that already stands further
    // right stays there.
    browser->setSplitterPosition(qMax(browser->splitterPosition(), nameWidth));
    const int frame = 2 * tree->frameWidth() + 4;
    browser->setMinimumWidth(browser->splitterPosition() + valueWidth + frame);
    // The maximum is raised along with the minimum, so that a smaller maximum set earlier cannot
    // contradict it.
    browser->setMaximumWidth(qMax(browser->maximumWidth(), browser->minimumWidth()));
}

// Builds the general sheet anew from propDef and the document's identifier rows. Most rows follow
// one pattern: create the row, register its handler and, where the handler needs it, a pointer
// into the definition, then set the value. Those pointers are raw, so the sheet has to be rebuilt
// whenever propDef is replaced by another message.
void PropEditor::setupPropDefProperties()
{
    // The browser lets go of its items before the manager that owns the properties is deleted.
    ui->propertyBrowser->clear();
    delete variantManager;
    variantManager = new QtVariantPropertyManager;
    connect(variantManager, &QtVariantPropertyManager::valueChanged, this,
            &PropEditor::variantManager_valueChanged);

    QtProperty *group =
        variantManager->addProperty(QtVariantPropertyManager::groupTypeId(), tr("Prop Def"));
    QtBrowserItem *groupItem = ui->propertyBrowser->addProperty(group);
    ui->propertyBrowser->setAlternatingRowColors(true);
    ui->propertyBrowser->setBackgroundColor(groupItem, QColor(255, 255, 191));

    // All three values are copied before the first row is filled. Filling a row can signal a
    // change that leads to setIdentifierRow, and the later rows should not depend on what that
    // does.
    const QStringList rows = m_document->identifierRows();
    const QRegularExpression pattern { QString::fromLatin1(NamePattern) };
    const auto row = [&](const QString &label, int type) {
        // The cast holds because addUniqueProperty returns what
        // QtVariantPropertyManager::addProperty made, merely typed as QtProperty.
        return static_cast<QtVariantProperty *>(
            addUniqueProperty(variantManager, group, type, label));
    };

    QtVariantProperty *tileset = row(tr("Tileset"), QMetaType::QString);
    // The pattern is set before the value because the manager checks values against it: text with
    // a character outside the pattern is refused and leaves the row as it was.
    tileset->setAttribute(QStringLiteral("regExp"), pattern);
    QtVariantProperty *category = row(tr("Category"), QMetaType::QString);
    category->setAttribute(QStringLiteral("regExp"), pattern);
    QtVariantProperty *internalName = row(tr("Internal Name"), QMetaType::QString);
    internalName->setAttribute(QStringLiteral("regExp"), pattern);
    tileset->setValue(rows.value(0));
    category->setValue(rows.value(1));
    internalName->setValue(rows.value(2));
    // Tileset and Category are for display in this sheet; Internal Name remains open to typing.
    tileset->setEnabled(false);
    category->setEnabled(false);

    QtVariantProperty *name = row(tr("Name"), QMetaType::QString);
    name->setAttribute(QStringLiteral("regExp"), pattern);
    propertyHandlers.insert(name, &PropEditor::setName);
    name->setValue(FromStdString(propDef->ui_name()));

    QtVariantProperty *groupRow = row(tr("Group"), QMetaType::QString);
    propertyHandlers.insert(groupRow, &PropEditor::setStringField);
    // setStringField gets this pointer back as void* and casts it to std::string*. A row with that
    // handler must therefore be bound to a std::string and nothing else.
    propertyFields.insert(groupRow, propDef->mutable_ui_group());
    groupRow->setValue(FromStdString(propDef->ui_group()));

    QtVariantProperty *description = row(tr("Description"), QMetaType::QString);
    propertyHandlers.insert(description, &PropEditor::setStringField);
    propertyFields.insert(description, propDef->mutable_ui_description());
    description->setValue(FromStdString(propDef->ui_description()));

    QtVariantProperty *tags = row(tr("Tags"), QMetaType::QString);
    propertyHandlers.insert(tags, &PropEditor::setTags);
    // Joined with ", " for display; setTags reverses this by splitting at commas and trimming the
    // pieces.
    QStringList tagList;
    for (const std::string &tag : propDef->ui_tag())
        tagList << FromStdString(tag);
    tags->setValue(tagList.join(QStringLiteral(", ")));

    // The names are set before the handler: their reset to the first value writes nothing.
    QtVariantProperty *mapLayer = row(tr("Map Layer"), QtVariantPropertyManager::enumTypeId());
    mapLayer->setAttribute(QStringLiteral("enumNames"), translated(MapLayerNames));
    propertyHandlers.insert(mapLayer, &PropEditor::setMapLayer);
    mapLayer->setValue(int(propDef->maplayer()));

    QtVariantProperty *cover = row(tr("Cover Amount"), QtVariantPropertyManager::enumTypeId());
    cover->setAttribute(QStringLiteral("enumNames"), translated(CoverAmountNames));
    propertyHandlers.insert(cover, &PropEditor::setCoverAmount);
    cover->setValue(int(propDef->coveramount()));

    // The group is requested inside the loop, so a definition without custom properties gets no
    // empty group. The entries are taken as mutable because the rows keep pointers to them for
    // writing.
    for (int i = 0; i < propDef->properties_size(); ++i)
        addCustomPropertyRow(dynamicPropertiesGroup(true), propDef->mutable_properties(i));

    delete variantFactory;
    variantFactory = new QtVariantEditorFactory;
    ui->propertyBrowser->setFactoryForManager(variantManager, variantFactory);
    ui->propertyBrowser->setPropertiesWithoutValueMarked(true);
    ui->propertyBrowser->setRootIsDecorated(false);
    ui->propertyBrowser->setResizeMode(QtTreePropertyBrowser::Interactive);
    // A fixed start for fitSheet, which only widens; otherwise the column would keep the width
    // that an earlier, wider set of rows had needed.
    ui->propertyBrowser->setSplitterPosition(100);
    // "Ground Decorations" is the longest map layer name in the source text, so its width serves
    // as the measure for the value column, with 24 pixels added.
    fitSheet(ui->propertyBrowser, variantManager,
             QFontMetrics(ui->propertyBrowser->font()).horizontalAdvance(tr("Ground Decorations"))
                 + 24);
}

// Finds the group of custom rows by its translated label among the browser's top-level properties.
// With create false a missing group gives null, which callers read as "there are no custom rows";
// with create true it is added below the existing groups.
QtProperty *PropEditor::dynamicPropertiesGroup(bool create)
{
    const QString label = tr("Dynamic Properties");
    const QList<QtProperty *> groups = ui->propertyBrowser->properties();
    for (QtProperty *group : groups)
        if (group->propertyName() == label)
            return group;
    if (!create)
        return nullptr;
    QtProperty *group = variantManager->addProperty(QtVariantPropertyManager::groupTypeId(), label);
    QtBrowserItem *item = ui->propertyBrowser->addProperty(group);
    ui->propertyBrowser->setAlternatingRowColors(true);
    ui->propertyBrowser->setBackgroundColor(item, QColor(199, 255, 255));
    return group;
}

// Adds the row for one stored entry. The value field that is present decides the row type, tested
// from int to bool, and an entry with no value field gets no row. The row name may gain a suffix
// to stay unique, while property_id in the definition is left as it was.
void PropEditor::addCustomPropertyRow(QtProperty *group, ruravor::CustomProperty *custom)
{
    const QString name = FromStdString(custom->property_id());
    const auto row = [&](int type) {
        auto *property =
            static_cast<QtVariantProperty *>(addUniqueProperty(variantManager, group, type, name));
        // Every custom row is tied to its entry here, whatever its type: removal finds the entry
        // through this map, and setCustomBool writes through it.
        m_customRowEntries.insert(property, custom);
        return property;
    };
    if (custom->has_int_value()) {
        QtVariantProperty *property = row(QMetaType::Int);
        customPropertyMessages.insert(property, custom);
        // Int and enum rows share the handler setCustomInt. The setter stored here is what sends
        // the number to int_value in one case and to enum_value in the other.
        customIntSetters.insert(property, &ruravor::CustomProperty::set_int_value);
        propertyHandlers.insert(property, &PropEditor::setCustomInt);
        property->setValue(custom->int_value());
    } else if (custom->has_float_value()) {
        QtVariantProperty *property = row(QMetaType::Double);
        customPropertyMessages.insert(property, custom);
        customFloatSetters.insert(property, &ruravor::CustomProperty::set_float_value);
        propertyHandlers.insert(property, &PropEditor::setCustomFloat);
        property->setValue(double(custom->float_value()));
        property->setAttribute(QStringLiteral("singleStep"), 0.01);
    } else if (custom->has_string_value()) {
        QtVariantProperty *property = row(QMetaType::QString);
        // Presence was tested just above, so the mutable accessor hands out the existing string
        // and adds nothing to the entry. The vector and dimension branches rely on the same test.
        propertyFields.insert(property, custom->mutable_string_value());
        propertyHandlers.insert(property, &PropEditor::setStringField);
        property->setValue(FromStdString(custom->string_value()));
    } else if (custom->has_enum_value()) {
        QtVariantProperty *property = row(QtVariantPropertyManager::enumTypeId());
        customPropertyMessages.insert(property, custom);
        customIntSetters.insert(property, &ruravor::CustomProperty::set_enum_value);
        propertyHandlers.insert(property, &PropEditor::setCustomInt);
        property->setValue(custom->enum_value());
    } else if (custom->has_vector_value()) {
        QtVariantProperty *property = row(QtVariantPropertyManager::vector3TypeId());
        ruravor::Vector *vector = custom->mutable_vector_value();
        propertyFields.insert(property, vector);
        propertyHandlers.insert(property, &PropEditor::setCustomVector);
        property->setValue(QVariant::fromValue(QVector3(vector->x(), vector->y(), vector->z())));
        property->setAttribute(QStringLiteral("singleStep"), 0.01);
    } else if (custom->has_dimension_value()) {
        QtVariantProperty *property = row(QtVariantPropertyManager::dimensionTypeId());
        ruravor::Dimension *dimension = custom->mutable_dimension_value();
        propertyFields.insert(property, dimension);
        propertyHandlers.insert(property, &PropEditor::setCustomDimension);
        property->setValue(QVariant::fromValue(dimensionOf(*dimension)));
        property->setAttribute(QStringLiteral("singleStep"), 0.01);
    } else if (custom->has_bool_value()) {
        QtVariantProperty *property = row(QMetaType::Bool);
        propertyHandlers.insert(property, &PropEditor::setCustomBool);
        property->setValue(custom->bool_value());
    }
}

// The common entry point for value changes in the general sheet and in the view sheets. It looks
// up the handler bound to the row and runs it inside edit(), which gets a label and a merge key.
// Rows without a handler are passed on only if they are one of the three identifier rows of the
// general sheet.
void PropEditor::variantManager_valueChanged(QtProperty *property, const QVariant &value)
{
    // Putting a step back refills the rows from the definition: nothing to write.
    if (m_restoring)
        return;
    // A row that was not registered yields a null member pointer, which the tests below treat as
    // "no handler".
    const PropertyHandler handler = propertyHandlers.value(property);
    // The identifier rows are the document's beside the definition, which does not hold them.
    const int identifierRow = handler || property->propertyManager() != variantManager
        ? -1
        : QStringList({ tr("Tileset"), tr("Category"), tr("Internal Name") })
              .indexOf(property->propertyName());
    // Changes to the component rows of a vector or dimension end here, since they are not
    // registered; the row that holds them signals the combined value itself.
    if (!handler && identifierRow < 0)
        return;
    // Typing into one row again merges into its step; a choice from a list is a step each.
    auto *manager = static_cast<QtVariantPropertyManager *>(property->propertyManager());
    const int type = manager->propertyType(property);
    QString field;
    // The key joins the view and the row name, for example "2/Render Bounds" for orientation 2 and
    // "-1/Name" for the general sheet. The orientation keeps rows with the same label on different
    // views from sharing a step. For enum and bool rows the key stays empty.
    if (type != QtVariantPropertyManager::enumTypeId() && type != QMetaType::Bool)
        field = QString::number(propertyViewPanels.contains(property)
                                    ? propertyViewPanels.value(property).orientation
                                    : -1)
            + QLatin1Char('/') + property->propertyName();
    // The lambda captures the locals by reference, so it has to be run before edit() returns and
    // must not be kept for later.
    edit(
        tr("Edit %1").arg(property->propertyName()),
        [&] {
            if (handler)
                (this->*handler)(property, value);
            else
                m_document->setIdentifierRow(identifierRow, value.toString());
        },
        field);
}

// The definition is written before the title is refreshed, so that a title built from it shows the
// new name. There may be no view yet, whereas the label is updated regardless.
void PropEditor::setName(QtProperty *, QVariant value)
{
    const QString name = value.toString();
    propDef->set_ui_name(ToStdString(name));
    if (m_view)
        m_view->refreshTitle();
    ui->propLabel->setText(name);
}

// Serves the fixed text rows and the custom string rows alike: the bound pointer tells which
// string is written. A row without a binding is ignored.
void PropEditor::setStringField(QtProperty *property, QVariant value)
{
    if (auto *field = static_cast<std::string *>(propertyFields.value(property)))
        *field = ToStdString(value.toString());
}

// Replaces the whole list instead of merging into it. "oak, tall,,old" is stored as the tags oak,
// tall and old: the empty piece is skipped and the space before "tall" is trimmed.
void PropEditor::setTags(QtProperty *, QVariant value)
{
    const QStringList pieces = value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    propDef->clear_ui_tag();
    for (const QString &piece : pieces)
        propDef->add_ui_tag(ToStdString(piece.trimmed()));
}

// The row index is the enum number. An index the enum does not define leaves the stored layer
// unchanged.
void PropEditor::setMapLayer(QtProperty *, QVariant value)
{
    const int layer = value.toInt();
    if (ruravor::MapLayer_IsValid(layer))
        propDef->set_maplayer(ruravor::MapLayer(layer));
}

void PropEditor::setCoverAmount(QtProperty *, QVariant value)
{
    const int amount = value.toInt();
    if (ruravor::CoverAmount_IsValid(amount))
        propDef->set_coveramount(ruravor::CoverAmount(amount));
}

// Needs both the setter and the entry, which are registered together when the row is made; if
// either is missing, nothing is written.
void PropEditor::setCustomInt(QtProperty *property, QVariant value)
{
    const auto setter = customIntSetters.value(property);
    ruravor::CustomProperty *custom = customPropertyMessages.value(property);
    if (setter && custom)
        (custom->*setter)(value.toInt());
}

// The row works in double while the field is a float, so the stored value can differ from the
// typed one in the last digits.
void PropEditor::setCustomFloat(QtProperty *property, QVariant value)
{
    const auto setter = customFloatSetters.value(property);
    ruravor::CustomProperty *custom = customPropertyMessages.value(property);
    if (setter && custom)
        (custom->*setter)(float(value.toDouble()));
}

// A bool row needs no map of its own: the entry recorded for removal is enough, since there is
// just one setter to call.
void PropEditor::setCustomBool(QtProperty *property, QVariant value)
{
    if (ruravor::CustomProperty *custom = m_customRowEntries.value(property))
        custom->set_bool_value(value.toBool());
}

void PropEditor::setCustomVector(QtProperty *property, QVariant value)
{
    const QVector3 vector = value.value<QVector3>();
    if (auto *field = static_cast<ruravor::Vector *>(propertyFields.value(property))) {
        field->set_x(float(vector.x));
        field->set_y(float(vector.y));
        field->set_z(float(vector.z));
    }
}

void PropEditor::setCustomDimension(QtProperty *property, QVariant value)
{
    const QDimension dimension = value.value<QDimension>();
    if (auto *field = static_cast<ruravor::Dimension *>(propertyFields.value(property))) {
        field->set_width(float(dimension.width));
        field->set_depth(float(dimension.depth));
        field->set_height(float(dimension.height));
    }
}

// --- Custom properties ---

void PropEditor::on_addProperty_clicked()
{
    if (!propDef || !variantManager)
        return;
    // The pattern wants a letter or underscore first, then letters, digits or underscores. The
    // "_1" that addUniqueProperty may append also fits it.
    AddProperty dialog(this, QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.getPropertyName();
    const int type = dialog.getPropertyType();
    // The name is captured by reference, so this step too has to run while the slot is still
    // active. Row and entry are made together within it, which keeps adding a property a single
    // step.
    edit(tr("Add Property"), [this, &name, type] {
        QtProperty *group = dynamicPropertiesGroup(true);
        auto *property =
            static_cast<QtVariantProperty *>(addUniqueProperty(variantManager, group, type, name));
        if (!property)
            return;
        // A repeated message field stores pointers to its elements, so adding one leaves the
        // addresses of the others intact and the existing rows stay bound.
        ruravor::CustomProperty *custom = propDef->add_properties();
        // The id comes from the row and not from the dialog, so it includes a suffix if one was
        // needed. A property entered as "Name" is stored as "Name_1", because the fixed Name row
        // already has that name.
        custom->set_property_id(ToStdString(property->propertyName()));
        m_customRowEntries.insert(property, custom);
        switch (type) {
        case QMetaType::Int:
            // The value field is written even though it is zero, since its presence is what
            // addCustomPropertyRow uses to recognise the type. The new row starts at the same
            // default, so no setValue is needed; the other types work the same way.
            custom->set_int_value(0);
            customPropertyMessages.insert(property, custom);
            customIntSetters.insert(property, &ruravor::CustomProperty::set_int_value);
            propertyHandlers.insert(property, &PropEditor::setCustomInt);
            break;
        case QMetaType::Double:
            custom->set_float_value(0);
            customPropertyMessages.insert(property, custom);
            customFloatSetters.insert(property, &ruravor::CustomProperty::set_float_value);
            propertyHandlers.insert(property, &PropEditor::setCustomFloat);
            property->setAttribute(QStringLiteral("singleStep"), 0.01);
            break;
        case QMetaType::QString:
            custom->set_string_value(std::string());
            propertyFields.insert(property, custom->mutable_string_value());
            propertyHandlers.insert(property, &PropEditor::setStringField);
            break;
        case QMetaType::Bool:
            // Stored, so that the property comes back as a bool row.
            custom->set_bool_value(false);
            propertyHandlers.insert(property, &PropEditor::setCustomBool);
            break;
        default:
            break;
        }
        // A long new name may need a wider name column than the rows so far.
        fitSheet(
            ui->propertyBrowser, variantManager,
            QFontMetrics(ui->propertyBrowser->font()).horizontalAdvance(tr("Ground Decorations"))
                + 24);
    });
}

// The maps are keyed by the row's address. Entries left behind would apply to a later row that
// happened to be allocated at the same address, so this belongs with every deletion of a custom
// row.
void PropEditor::dropRowBindings(QtProperty *row)
{
    propertyHandlers.remove(row);
    propertyFields.remove(row);
    customPropertyMessages.remove(row);
    customIntSetters.remove(row);
    customFloatSetters.remove(row);
    m_customRowEntries.remove(row);
}

void PropEditor::on_removeProperty_clicked()
{
    QtBrowserItem *current = ui->propertyBrowser->currentItem();
    QtProperty *group = dynamicPropertiesGroup(false);
    // The current row has to be a direct child of the custom group. That rules out the fixed rows,
    // the group heading and the component rows of a vector or dimension.
    if (!propDef || !current || !group || !group->subProperties().contains(current->property()))
        return;
    edit(tr("Remove Property"), [this, current, group] {
        // Read before the row leaves the group, because the browser destroys the item belonging to
        // a removed property.
        QtProperty *row = current->property();
        group->removeSubProperty(row);
        // An emptied group goes too, and dynamicPropertiesGroup makes a new one when the next
        // property is added. The group pointer must not be used after this block.
        if (group->subProperties().isEmpty()) {
            ui->propertyBrowser->removeProperty(group);
            delete group;
        }
        // The entry bound to the row: ids are made unique for the rows, not in the definition.
        if (ruravor::CustomProperty *custom = m_customRowEntries.value(row)) {
            google::protobuf::RepeatedPtrField<ruravor::CustomProperty> *list =
                propDef->mutable_properties();
            for (int i = 0; i < list->size(); ++i) {
                if (list->Mutable(i) != custom)
                    continue;
                // The last entry takes its place; entries keep their addresses, so other rows stay
                // bound to theirs.
                list->SwapElements(i, list->size() - 1);
                list->DeleteSubrange(list->size() - 1, 1);
                break;
            }
        }
        // The entry had to be looked up before this, as the call also clears m_customRowEntries.
        // The row itself is deleted last, while its address still serves as the key.
        dropRowBindings(row);
        delete row;
    });
}

// Removal is offered for direct children of the custom group, the same condition
// on_removeProperty_clicked checks. The item may be null when nothing is selected.
void PropEditor::on_propertyBrowser_currentItemChanged(QtBrowserItem *item)
{
    const QtProperty *group = propDef ? dynamicPropertiesGroup(false) : nullptr;
    ui->removeProperty->setEnabled(item && group && item->parent()
                                   && item->parent()->property() == group);
}

// Matches the beginning of the row names without regard to case: "na" keeps "Name" but hides
// "Internal Name". Just the rows directly below a group are tested, and a group with no match is
// hidden with them. An empty text shows everything again.
void PropEditor::on_filterProperty_textChanged(const QString &text)
{
    QtTreePropertyBrowser *browser = ui->propertyBrowser;
    for (QtBrowserItem *group : browser->topLevelItems()) {
        bool anyShown = false;
        for (QtBrowserItem *child : group->children()) {
            const bool shown = text.isEmpty()
                || child->property()->propertyName().startsWith(text, Qt::CaseInsensitive);
            browser->setItemVisible(child, shown);
            anyShown = anyShown || shown;
        }
        browser->setItemVisible(group, text.isEmpty() || anyShown);
    }
}

// --- The view sheets ---

QtVariantProperty *PropEditor::viewRow(int orientation, const QString &label) const
{
    return findProperty(viewPanels.value(orientation).variantManager, label);
}

// Builds the sheet of one orientation in a manager of its own, so the same labels can recur in
// each view without suffixes. If the orientation has no view, the rows are still made but keep
// their defaults, and their handlers find nothing to write to.
void PropEditor::setupViewProperties(ViewPanel &panel, const QString &groupName)
{
    panel.variantManager = new QtVariantPropertyManager;
    connect(panel.variantManager, &QtVariantPropertyManager::valueChanged, this,
            &PropEditor::variantManager_valueChanged);
    QtProperty *group =
        panel.variantManager->addProperty(QtVariantPropertyManager::groupTypeId(), groupName);
    QtBrowserItem *groupItem = panel.propertyBrowser->addProperty(group);
    panel.propertyBrowser->setAlternatingRowColors(true);
    panel.propertyBrowser->setBackgroundColor(groupItem, QColor(255, 230, 191));

    ruravor::PropView *view = findView(panel.orientation);
    // Creates the row but does not register it yet; bind does that later. Setting limits or enum
    // names can change a row's value and signal it, and without a handler such a change writes
    // nothing to the definition.
    const auto row = [&](const QString &label, int type, PropertyHandler handler) {
        auto *property = static_cast<QtVariantProperty *>(
            addUniqueProperty(panel.variantManager, group, type, label));
        return std::make_pair(property, handler);
    };
    const auto bind = [&](const std::pair<QtVariantProperty *, PropertyHandler> &entry) {
        propertyHandlers.insert(entry.first, entry.second);
        // The map keeps a copy of the panel. It already has the new variantManager, but the
        // variantFactory assigned further down does not reach it. The handlers read just the
        // orientation and the manager from it.
        propertyViewPanels.insert(entry.first, panel);
        return entry.first;
    };

    // The boxes take what the editor can draw and mesh; a larger stored size is shown as it is
    // and kept until the user types another.
    const int storedWidth = view && view->has_grid_data() ? view->grid_data().width() : 0;
    const int storedDepth = view && view->has_grid_data() ? view->grid_data().depth() : 0;
    auto width = row(tr("Grid Tiles Width"), QMetaType::Int, &PropEditor::setGridTilesWidth);
    width.first->setAttribute(QStringLiteral("minimum"), 0);
    width.first->setAttribute(QStringLiteral("maximum"), qMax(int(MaxFootprintSide), storedWidth));
    bind(width);
    if (view)
        width.first->setValue(storedWidth);

    auto depth = row(tr("Grid Tiles Depth"), QMetaType::Int, &PropEditor::setGridTilesDepth);
    depth.first->setAttribute(QStringLiteral("minimum"), 0);
    depth.first->setAttribute(QStringLiteral("maximum"), qMax(int(MaxFootprintSide), storedDepth));
    bind(depth);
    if (view)
        depth.first->setValue(storedDepth);

    // Read through the const accessors, which return defaults for absent fields, so working out
    // the limits adds nothing to the view. The mutable calls further down do create the fields, as
    // the rows need something to point to.
    const ruravor::Dimension storedBounds =
        view ? view->render().bounds() : ruravor::Dimension::default_instance();
    const ruravor::Vector storedOffset =
        view ? view->render().offset() : ruravor::Vector::default_instance();
    // Takes the magnitude so that a negative offset fits as well: a stored -7.5 gives limits of at
    // least -7.5 and 7.5.
    const auto limit = [](double stored) { return qMax(MaxRenderSide, std::abs(stored)); };
    auto bounds = row(tr("Render Bounds"), QtVariantPropertyManager::dimensionTypeId(),
                      &PropEditor::setRenderBounds);
    bounds.first->setAttribute(QStringLiteral("singleStep"), 0.01);
    bounds.first->setAttribute(
        QStringLiteral("maximum"),
        QVariant::fromValue(QDimension(limit(storedBounds.width()), limit(storedBounds.depth()),
                                       limit(storedBounds.height()))));
    bind(bounds);
    auto offset = row(tr("Render Offset"), QtVariantPropertyManager::vector3TypeId(),
                      &PropEditor::setRenderOffset);
    offset.first->setAttribute(QStringLiteral("singleStep"), 0.01);
    // The limits of an offset are set on its component rows, one by one. The i-th sub-property is
    // paired with the i-th stored value, so this relies on the order x, y, z.
    const QList<QtProperty *> components = offset.first->subProperties();
    const double storedComponents[3] = { storedOffset.x(), storedOffset.y(), storedOffset.z() };
    for (int i = 0; i < components.size() && i < 3; ++i) {
        if (QtVariantProperty *component =
                panel.variantManager->variantProperty(components.at(i))) {
            component->setAttribute(QStringLiteral("minimum"), -limit(storedComponents[i]));
            component->setAttribute(QStringLiteral("maximum"), limit(storedComponents[i]));
        }
    }
    bind(offset);
    if (view) {
        ruravor::Dimension *renderBounds = view->mutable_render()->mutable_bounds();
        ruravor::Vector *renderOffset = view->mutable_render()->mutable_offset();
        // Both pointers are registered before either value is set, because setting a value can
        // already call the handler, which writes through them.
        propertyFields.insert(bounds.first, renderBounds);
        propertyFields.insert(offset.first, renderOffset);
        bounds.first->setValue(QVariant::fromValue(dimensionOf(*renderBounds)));
        offset.first->setValue(
            QVariant::fromValue(QVector3(renderOffset->x(), renderOffset->y(), renderOffset->z())));
    }

    auto normals = row(tr("Normals Preset"), QtVariantPropertyManager::enumTypeId(),
                       &PropEditor::setNormalsPreset);
    normals.first->setAttribute(QStringLiteral("enumNames"), translated(NormalsPresetNames));
    bind(normals);
    // An absent preset shows as "None" at index 0 and preset 0 as "Floor" at index 1;
    // setNormalsPreset takes the one off again.
    if (view)
        normals.first->setValue(view->has_normals_preset() ? int(view->normals_preset()) + 1 : 0);

    auto lighting =
        row(tr("Lighting"), QtVariantPropertyManager::enumTypeId(), &PropEditor::setLighting);
    lighting.first->setAttribute(QStringLiteral("enumNames"),
                                 QStringList { tr("Lit"), tr("Unlit") });
    bind(lighting);
    if (view)
        lighting.first->setValue(view->lighting_enabled() ? 0 : 1);

    panel.variantFactory = new QtVariantEditorFactory;
    panel.propertyBrowser->setFactoryForManager(panel.variantManager, panel.variantFactory);
    panel.propertyBrowser->setPropertiesWithoutValueMarked(true);
    panel.propertyBrowser->setRootIsDecorated(false);
    panel.propertyBrowser->setResizeMode(QtTreePropertyBrowser::Interactive);
    panel.propertyBrowser->setSplitterPosition(100);
    // Leaves room in the value column for three small numbers with two decimals, the form in which
    // an offset is shown.
    fitSheet(panel.propertyBrowser, panel.variantManager,
             QFontMetrics(panel.propertyBrowser->font())
                     .horizontalAdvance(QStringLiteral("(0.00, 0.00, 0.00)"))
                 + 16);
}

// Cells are stored width first: the index is w * depth + d. A new depth therefore moves the cells,
// and copying the list as it is would mix them up. Growing 2 x 2 with 1, 2, 3, 4 to 2 x 3 gives 1,
// 2, 0, 3, 4, 0. Cells outside the old area, or beyond the end of a list that is too short, become
// 0.
QList<int> PropEditor::resizedFlagmap(const QList<int> &flags, int w0, int d0, int w1, int d1)
{
    w0 = qMax(0, w0), d0 = qMax(0, d0), w1 = qMax(0, w1), d1 = qMax(0, d1);
    QList<int> resized;
    // A side of zero leaves no cells, so the old flags are dropped and do not return when the side
    // grows again.
    if (w1 == 0 || d1 == 0)
        return resized;
    resized.reserve(qsizetype(w1) * d1);
    for (int w = 0; w < w1; ++w) {
        for (int d = 0; d < d1; ++d) {
            const qsizetype old = qsizetype(w) * d0 + d;
            resized << (w < w0 && d < d0 && old < flags.size() ? flags.at(old) : 0);
        }
    }
    return resized;
}

void PropEditor::setGridTilesWidth(QtProperty *property, QVariant value)
{
    resizeGrid(property, value.toInt(), true);
}

void PropEditor::setGridTilesDepth(QtProperty *property, QVariant value)
{
    resizeGrid(property, value.toInt(), false);
}

// Changes one side of a view's grid, carries the flags over, and then passes the size on to the
// views that share its image. It calls itself for those views and is also reached again through
// the rows it sets.
void PropEditor::resizeGrid(QtProperty *property, int size, bool width)
{
    const ViewPanel panel = propertyViewPanels.value(property);
    ruravor::PropView *view = findView(panel.orientation);
    if (!view)
        return;
    const int w0 = view->has_grid_data() ? view->grid_data().width() : 0;
    const int d0 = view->has_grid_data() ? view->grid_data().depth() : 0;
    const int current = width ? w0 : d0;
    // This test ends the recursion. A view that already has the size returns at once, so views
    // passing the size to one another do not go round in circles.
    if (size == current)
        return;
    const QString label = width ? tr("Grid Tiles Width") : tr("Grid Tiles Depth");
    // The flag map holds a cell for every tile: what is made is bounded by the product, so
    // that a side typed beside a larger stored one allocates no more than the editor draws.
    const qint64 cells = qint64(size) * (width ? qMax(0, d0) : qMax(0, w0));
    if (size < 0 || size > MaxFootprintSide || cells > MaxFootprintCells) {
        // Refused: the row goes back to the stored size.
        if (QtVariantProperty *row = findProperty(panel.variantManager, label))
            row->setValue(current);
        return;
    }

    ruravor::GridData *grid = view->mutable_grid_data();
    // Both sizes are required fields.
    grid->set_width(width ? size : w0);
    grid->set_depth(width ? d0 : size);
    // The sizes are stored before the row is set. For a view that follows another, this changes
    // the row and calls back into resizeGrid, which then finds the size in place and returns
    // without touching the flags.
    if (QtVariantProperty *row = findProperty(panel.variantManager, label))
        row->setValue(size);

    // Copied out because the field is cleared and refilled below. w0 and d0 are still the old
    // sizes, which are needed to read the old layout.
    const QList<int> old(grid->flagmap().begin(), grid->flagmap().end());
    const QList<int> resized = resizedFlagmap(old, w0, d0, grid->width(), grid->depth());
    grid->clear_flagmap();
    for (const int flag : resized)
        grid->add_flagmap(flag);

    // Views of the same image follow: the same side unmirrored, the other one mirrored.
    const std::string &image = view->texture().filename();
    const bool flip = view->texture().flip_horizontal();
    for (int orientation = 0; orientation < 4; ++orientation) {
        if (orientation == panel.orientation)
            continue;
        const ruravor::PropView *other = findView(orientation);
        if (!other || other->texture().filename() != image)
            continue;
        const bool sameSide = other->texture().flip_horizontal() == flip;
        // A mirrored view has its sides exchanged: a width of 3 typed here sets a width of 3 on an
        // equally flipped view and a depth of 3 on one flipped the other way.
        const bool otherWidth = sameSide ? width : !width;
        QtVariantProperty *row =
            viewRow(orientation, otherWidth ? tr("Grid Tiles Width") : tr("Grid Tiles Depth"));
        if (row)
            resizeGrid(row, size, otherWidth);
    }
    refreshViews();
}

// Writes through the pointer bound in setupViewProperties and regenerates the mesh afterwards, so
// that it is built from the new bounds. Without a binding, just the refresh takes place.
void PropEditor::setRenderBounds(QtProperty *property, QVariant value)
{
    const QDimension dimension = value.value<QDimension>();
    const ViewPanel panel = propertyViewPanels.value(property);
    auto *bounds = static_cast<ruravor::Dimension *>(propertyFields.value(property));
    if (bounds) {
        bounds->set_width(float(dimension.width));
        bounds->set_depth(float(dimension.depth));
        bounds->set_height(float(dimension.height));
        if (ruravor::PropView *view = findView(panel.orientation))
            regenerateMesh(view);
    }
    refreshViews();
}

// Follows the same order as the bounds: offset first, then the mesh, then the refresh of the
// views.
void PropEditor::setRenderOffset(QtProperty *property, QVariant value)
{
    const QVector3 vector = value.value<QVector3>();
    const ViewPanel panel = propertyViewPanels.value(property);
    auto *offset = static_cast<ruravor::Vector *>(propertyFields.value(property));
    if (offset) {
        offset->set_x(float(vector.x));
        offset->set_y(float(vector.y));
        offset->set_z(float(vector.z));
        if (ruravor::PropView *view = findView(panel.orientation))
            regenerateMesh(view);
    }
    refreshViews();
}

void PropEditor::setNormalsPreset(QtProperty *property, QVariant value)
{
    ruravor::PropView *view = findView(propertyViewPanels.value(property).orientation);
    if (!view)
        return;
    const int index = value.toInt();
    // Takes off the shift from the row: index 3 is stored as preset 2. Index 0, or a number the
    // enum does not define, clears the field.
    if (index >= 1 && ruravor::NormalsPreset_IsValid(index - 1))
        view->set_normals_preset(ruravor::NormalsPreset(index - 1));
    else
        view->clear_normals_preset();
    regenerateMesh(view);
}

// Index 1 is "Unlit" and is written as false. "Lit" clears the field instead of storing true, so
// reading it afterwards gives the field's default.
void PropEditor::setLighting(QtProperty *property, QVariant value)
{
    ruravor::PropView *view = findView(propertyViewPanels.value(property).orientation);
    if (!view)
        return;
    if (value.toInt() == 1)
        view->set_lighting_enabled(false);
    else
        view->clear_lighting_enabled();
}
