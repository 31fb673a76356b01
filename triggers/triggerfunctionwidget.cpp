#include "triggerfunctionwidget.h"

QStringList TriggerFunctionWidget::sectionTitles;

namespace {
QMap<QString, int> g_typeCategories;
bool g_typeCategoriesBuilt = false;
} // namespace

QMap<QString, int> TriggerFunctionWidget::typeCategories()
{
    if (g_typeCategoriesBuilt)
        return g_typeCategories;
    g_typeCategoriesBuilt = true;

    struct Entry
    {
        int code;
        const char *type; // also the "Get Map Item (%1)" getter when getter is set
        bool getter;
    };
    static const Entry entries[] = {
        { 0, "Actor", true },
        { 2, "bool", false },
        { 3, "int", false },
        { 4, "float", false },
        { 5, "string", false },
        { 6, "Variable", false },
        { 7, "Player", true },
        { 8, "trigger", false },
        { 10, "Scene", false },
        { 11, "Prop", true },
        { 12, "InteractableObject", true },
        { 13, "MatrixNodeInteractableObject", false },
        { 14, "DummyMatrixLabel", false },
        { 15, "Item", true },
        { 16, "Conversation", true },
        { 17, "Region", true },
        { 18, "CameraRegion", true },
        { 19, "PatrolRoute", true },
        { 21, "Event", true },
        { 22, "SenseTagList", true },
        { 23, "Goal", true },
        { 24, "Sound", true },
        { 25, "Music", true },
        { 26, "AnimationModifiers", true },
        { 27, "Animation", true },
        { 28, "AnimationType", true },
        { 29, "ImageFileName", true },
        { 33, "PreviousStoryVariable", false },
        { 36, "SceneDimension", true },
    };
    const QString getter = QStringLiteral("Get Map Item (%1)");
    for (const Entry &entry : entries) {
        const QString type = QString::fromLatin1(entry.type);
        g_typeCategories.insert(type, entry.code);
        if (entry.getter)
            g_typeCategories.insert(getter.arg(type), entry.code);
    }
    g_typeCategories.insert(QStringLiteral("ActorReference"), 1);
    g_typeCategories.insert(getter.arg(QStringLiteral("Actor Reference")), 1);
    g_typeCategories.insert(getter.arg(QStringLiteral("Trigger")), 8);
    g_typeCategories.insert(getter.arg(QStringLiteral("Scene")), 9);
    const QStringList valueTypes = { QStringLiteral("bool"), QStringLiteral("int"),
                                     QStringLiteral("float"), QStringLiteral("string") };
    for (const QString &type : valueTypes) {
        g_typeCategories.insert(QStringLiteral("Get Variable (%1)").arg(type), 30);
        g_typeCategories.insert(QStringLiteral("Get Story Variable (%1)").arg(type), 31);
        g_typeCategories.insert(QStringLiteral("Get Previous Story Variable (%1)").arg(type), 32);
        g_typeCategories.insert(QStringLiteral("Get Topic Variable (%1)").arg(type), 34);
        if (type != QLatin1String("bool"))
            g_typeCategories.insert(QStringLiteral("Get Preset Value (%1)").arg(type), 35);
    }

    sectionTitles = {
        QStringLiteral("Manual Value"),
        QStringLiteral("Preset Value"),
        QStringLiteral("Scene Variables"),
        QStringLiteral("Story Variables"),
        QStringLiteral("Previous Story Variables"),
        QStringLiteral("Existing Triggers"),
        QStringLiteral("Existing Scenes"),
        QStringLiteral("Existing Actors"),
        QStringLiteral("Existing Props"),
        QStringLiteral("Existing Scene Dimensions"),
        QStringLiteral("Existing Interactable Objects"),
        QStringLiteral("Existing Interactable Actors"),
        QStringLiteral("Existing Matrix Nodes"),
        QStringLiteral("Existing Matrix Actors"),
        QStringLiteral("Existing Regions"),
        QStringLiteral("Existing Camera Regions"),
        QStringLiteral("Existing Patrol Routes"),
        QStringLiteral("Existing Events"),
        QStringLiteral("Existing Tags"),
        QStringLiteral("Existing Scene Goals"),
        QStringLiteral("Existing Items"),
        QStringLiteral("Existing Conversations"),
        QStringLiteral("Existing Sounds"),
        QStringLiteral("Existing Music"),
        QStringLiteral("Existing Anim Mods"),
        QStringLiteral("Existing Animations"),
        QStringLiteral("Existing Animation Types"),
        QStringLiteral("Existing Image Filenames"),
        QStringLiteral("Functions"),
    };
    return g_typeCategories;
}
