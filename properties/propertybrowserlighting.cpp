/*
 * Shows the map's two light colors and its light direction, and writes edits back into the same
 * SceneLighting. showMapLighting keeps the pointer in selectedLighting, fills three rows and then
 * passes the change slot to finishPage. The slot picks the member to change from the row's
 * LightingField tag, so the lighting must stay valid while its page is shown.
 */
#include "propertybrowser.h"
#include "propertybrowser/qtpropertybrowser.h"
#include "scenedatastep.h"
#include "scenelighting.h"

namespace {

enum LightingField {
    AmbientColor,
    DirectionalColor,
    LightDirection,
};

} // namespace

void PropertyBrowser::showMapLighting(SceneLighting *lighting)
{
    if (!lighting) {
        resetBrowser();
        return;
    }
    clearSelectedItem();
    selectedLighting = lighting;

    QtVariantProperty *group = beginPage(LightingPage, QStringLiteral("Map Lighting"));
    addRow(group, QMetaType::QColor, QStringLiteral("Ambient Color"), AmbientColor)
        ->setValue(lighting->ambientColor);
    addRow(group, QMetaType::QColor, QStringLiteral("Directional Color"), DirectionalColor)
        ->setValue(lighting->lightColor);
    QtVariantProperty *direction = addRow(group, QtVariantPropertyManager::vector3TypeId(),
                                          QStringLiteral("Light Direction"), LightDirection);
    direction->setAttribute(QStringLiteral("singleStep"), 0.01);
    // The three separate members become one vector value, edited as a single row.
    direction->setValue(QVariant::fromValue(
        QVector3(lighting->directionX, lighting->directionY, lighting->directionZ)));

    finishPage(&PropertyBrowser::selectedMapLightingValueChanged);
    setButtonsEnabled(false, false, false, false);
}

void PropertyBrowser::selectedMapLightingValueChanged(QtProperty *property, const QVariant &value)
{
    const RowTarget *target = rowTarget(property);
    SceneLighting *lighting = selectedLighting;
    // Without a row target, a lighting object and the lighting page, the change is dropped before
    // a history step is begun.
    if (!target || !lighting || pageKind() != LightingPage)
        return;

    // The lighting is saved with the scene: each edit is a step of its history.
    const SceneDataStep step(tr("Edit Map Lighting"));
    switch (LightingField(target->field)) {
    case AmbientColor:
        lighting->ambientColor = value.value<QColor>();
        break;
    case DirectionalColor:
        lighting->lightColor = value.value<QColor>();
        break;
    case LightDirection: {
        // Unlike the colors, the direction is read from the manager's current value for the row,
        // not from the value argument. All three components are written back, even when one
        // changed.
        const QVector3 direction = variantManager()->value(property).value<QVector3>();
        lighting->directionX = float(direction.x);
        lighting->directionY = float(direction.y);
        lighting->directionZ = float(direction.z);
        break;
    }
    }

    emit selectedItemChanged();
}
