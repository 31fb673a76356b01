/*
 * Builds one lookup table that gives script type names and getter function names an integer
 * category, often the same one for a type and its getter. The first call fills the table, and
 * later calls return the same map by reference. Keys are matched exactly, case and spaces
 * included.
 */
#include "scenescripttypes.h"

#include <QStringList>

const QMap<QString, int> &ScriptTypeCategories()
{
    static const QMap<QString, int> categories = [] {
        QMap<QString, int> table;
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
        // The row for Actor adds both "Actor" and "Get Map Item (Actor)" with code 0. As 0 is a
        // real category, a lookup must tell it apart from the 0 that QMap::value returns for a
        // missing name.
        for (const Entry &entry : entries) {
            const QString type = QString::fromLatin1(entry.type);
            table.insert(type, entry.code);
            if (entry.getter)
                table.insert(getter.arg(type), entry.code);
        }
        // These do not fit a row: the getter spells the name differently from the type ("Actor
        // Reference", "Trigger"), or, for Scene, has code 9 where the type has 10.
        table.insert(QStringLiteral("ActorReference"), 1);
        table.insert(getter.arg(QStringLiteral("Actor Reference")), 1);
        table.insert(getter.arg(QStringLiteral("Trigger")), 8);
        table.insert(getter.arg(QStringLiteral("Scene")), 9);
        const QStringList valueTypes = { QStringLiteral("bool"), QStringLiteral("int"),
                                         QStringLiteral("float"), QStringLiteral("string") };
        // The code stands for the getter family, not the value type: "Get Variable (int)" and "Get
        // Variable (string)" are both 30.
        for (const QString &type : valueTypes) {
            table.insert(QStringLiteral("Get Variable (%1)").arg(type), 30);
            table.insert(QStringLiteral("Get Story Variable (%1)").arg(type), 31);
            table.insert(QStringLiteral("Get Previous Story Variable (%1)").arg(type), 32);
            table.insert(QStringLiteral("Get Topic Variable (%1)").arg(type), 34);
            // The bool form of the preset getter gets no entry, so it has no category.
            if (type != QLatin1String("bool"))
                table.insert(QStringLiteral("Get Preset Value (%1)").arg(type), 35);
        }
        return table;
    }();
    return categories;
}
