/*
 * Decides whether a proposed name can be taken and answers with a translated reason when it
 * cannot. Scene and story names are checked for their form first, so the taken function is asked
 * only about names that passed. Variables of scenes and of stories share one form test, while file
 * identifiers are left to ContentRename.
 */
#include "namerule.h"

#include "contentrename.h"
#include "scenenamewalk.h"

#include <QObject>
#include <QRegularExpression>

namespace {

bool isVariableName(const QString &name)
{
    // Static, so that the expression is compiled once and not for each name asked about.
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_\\-]+$"));
    return pattern.match(name).hasMatch();
}

QString variableRefusal(const QString &name)
{
    // Asked before the pattern, which would refuse an empty name too, but with a message about
    // letters and digits.
    if (name.isEmpty())
        return QObject::tr("A variable needs a name.");
    if (!isVariableName(name))
        return QObject::tr("A variable's name holds only letters, digits, \"_\" and \"-\".");
    return QString();
}

} // namespace

QString NameRule::kindText(SceneNameKind kind)
{
    switch (kind) {
    case SceneNameKind::Variable:
        return QObject::tr("variable");
    case SceneNameKind::Event:
        return QObject::tr("event");
    case SceneNameKind::Goal:
        return QObject::tr("goal");
    case SceneNameKind::Tag:
        return QObject::tr("tag");
    case SceneNameKind::Team:
        return QObject::tr("team");
    case SceneNameKind::Dimension:
        return QObject::tr("dimension");
    }
    // Reached only by a value outside the cases above; with no default case, a compiler can warn
    // about a kind that lacks its text.
    return QString();
}

QString NameRule::sceneName(SceneNameKind kind, const QString &name, const Taken &taken)
{
    const QString kindName = kindText(kind);
    if (kind == SceneNameKind::Variable) {
        const QString why = variableRefusal(name);
        if (!why.isEmpty())
            return why;
    } else {
        // A name of spaces alone trims to nothing and is reported as missing, not as beginning
        // with a space.
        if (name.trimmed().isEmpty())
            return QObject::tr("A %1 needs a name.").arg(kindName);
        // Scripts and lists show a name on one line, and compare it as typed.
        if (name != name.trimmed())
            return QObject::tr("A %1's name neither begins nor ends with a space.").arg(kindName);
        for (const QChar c : name) {
            if (c.category() == QChar::Other_Control)
                return QObject::tr("A %1's name is one line of text.").arg(kindName);
        }
    }
    // Calling an empty std::function throws, so a caller that passes none skips this test.
    if (taken && taken(name))
        return QObject::tr("The scene has a %1 named \"%2\" already. A rename onto it would make "
                           "the two one: choose another name.")
            .arg(kindName, name);
    return QString();
}

QString NameRule::storyVariable(const QString &name, const Taken &taken)
{
    const QString why = variableRefusal(name);
    if (!why.isEmpty())
        return why;
    if (taken && taken(name))
        return QObject::tr("The story has a variable named \"%1\" already. A rename onto it would "
                           "make the two one: choose another name.")
            .arg(name);
    return QString();
}

QString NameRule::file(const QString &path, const QString &identifier)
{
    return ContentRename::nameRefusal(path, identifier);
}
