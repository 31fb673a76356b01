// The property browser's page of the map's lighting, set through the scene's settings.
#include "commandscenesettings.h"
#include "propertybrowser.h"
#include "qtpropertybrowser.h"
#include "scenedocument.h"
#include "scenesettings.h"

#include <QScopedValueRollback>

namespace {

// Shows the ambient colour, directional colour and light direction of a scene and writes changes
// back as whole settings. showMapLighting fills the rows from the model, and
// selectedMapLightingValueChanged changes one value in a copy of the settings.
// shownSettingsChanged rebuilds the page after outside changes, but is held off by
// m_editingLighting while the page makes its own edit.
enum LightingField {
    AmbientColor,
    DirectionalColor,
    LightDirection,
};

} // namespace

void PropertyBrowser::showMapLighting(SceneModel *model)
{
    if (!model) {
        resetBrowser();
        return;
    }
    clearSelectedItem();
    holdShown(SceneObjectKind::PlacedObject, 0, model);
    // The message page also uses LightingPage as its kind, so the kind alone does not prove that
    // lighting is shown. The handlers test this flag as well.
    m_lightingShown = true;
    const SceneLighting &lighting = model->settings().lighting;

    QtVariantProperty *group = beginPage(LightingPage, QStringLiteral("Map Lighting"));
    addRow(group, QMetaType::QColor, QStringLiteral("Ambient Color"), AmbientColor)
        ->setValue(lighting.ambientColor);
    addRow(group, QMetaType::QColor, QStringLiteral("Directional Color"), DirectionalColor)
        ->setValue(lighting.lightColor);
    QtVariantProperty *direction = addRow(group, QtVariantPropertyManager::vector3TypeId(),
                                          QStringLiteral("Light Direction"), LightDirection);
    direction->setAttribute(QStringLiteral("singleStep"), 0.01);
    direction->setValue(QVariant::fromValue(
        QVector3(lighting.directionX, lighting.directionY, lighting.directionZ)));

    finishPage(&PropertyBrowser::selectedMapLightingValueChanged);
    setButtonsEnabled(false, false, false, false);
}

void PropertyBrowser::shownSettingsChanged()
{
    // An undo or another editor changed the lighting shown; this page's own edit shows already.
    if (m_lightingShown && m_pageKind == LightingPage && !m_editingLighting)
        showMapLighting(m_placedModel);
}

void PropertyBrowser::selectedMapLightingValueChanged(QtProperty *property, const QVariant &value)
{
    const RowTarget *target = rowTarget(property);
    SceneModel *model = m_placedModel;
    if (!target || !model || !m_lightingShown || pageKind() != LightingPage)
        return;

    // The whole settings are copied because the whole is replaced: whatever is not lighting must
    // go back unchanged.
    SceneSettings settings = model->settings();
    SceneLighting &lighting = settings.lighting;
    switch (LightingField(target->field)) {
    case AmbientColor:
        lighting.ambientColor = value.value<QColor>();
        break;
    case DirectionalColor:
        lighting.lightColor = value.value<QColor>();
        break;
    case LightDirection: {
        // Holds all three axes, so changing x writes y and z back as shown. Nothing is normalised:
        // 0, -2, 0 is stored with its length of 2.
        const QVector3 direction = variantManager()->value(property).value<QVector3>();
        lighting.directionX = float(direction.x);
        lighting.directionY = float(direction.y);
        lighting.directionZ = float(direction.z);
        break;
    }
    }

    {
        // The lighting is saved with the scene: each edit is a step of its history.
        const QScopedValueRollback<bool> editing(m_editingLighting, true);
        // A step is made only if the document owns the model shown; otherwise the edit would land
        // in another scene, so the model is set directly, without history.
        if (SceneDocument *document = scene(); document && document->sceneModel() == model)
            document->pushStep(
                new CommandSceneSettings(document, tr("Edit Map Lighting"), std::move(settings)));
        else
            model->setSettings(settings);
    }

    emit selectedItemChanged();
}
