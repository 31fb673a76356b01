/*
 * Keeps one ruravor::Topic message for the topic editor and works out which file a save goes to.
 * Reads come from content(), while each change is handed to edit() as a function on the message.
 * The remove and value methods check their index first, so a bad one makes no edit. On a save,
 * DocumentController asks planSave() for a target, and write() later picks text or binary by the
 * ending of the path it is given.
 */
#include "topicdocument.h"

#include "contentfile.h"
#include "documentfilewriter.h"
#include "fileoperations.h"
#include "plainfilename.h"
#include "stringconversion.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

TopicDocument::TopicDocument(QObject *parent)
    : TypedMessageDocument<ruravor::Topic>(tr("Topic"), parent)
{
}

QString TopicDocument::displayName() const
{
    const QString title = field(Title);
    if (!title.isEmpty())
        return title;
    const QString id = field(Identification);
    return id.isEmpty() ? Document::displayName() : id;
}

QString TopicDocument::field(Field which) const
{
    const ruravor::Topic &topic = content();
    switch (which) {
    case Identification:
        return topic.has_idref() ? FromStdString(topic.idref().id()) : QString();
    case Title:
        return FromStdString(topic.title());
    case Subtitle:
        return FromStdString(topic.subtitle());
    case Keywords: {
        QStringList keywords;
        for (const std::string &keyword : topic.keywords())
            keywords.append(FromStdString(keyword));
        // keywordsOf() undoes this join: it splits at the comma and trims the space, so "dock,
        // night" comes back as "dock" and "night".
        return keywords.join(QStringLiteral(", "));
    }
    case Description:
        return FromStdString(topic.description());
    }
    return QString();
}

QStringList TopicDocument::keywordsOf(const QString &text)
{
    QStringList keywords;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        keywords.append(part.trimmed());
    return keywords;
}

void TopicDocument::setField(Field which, const QString &value)
{
    // Indexed by Field, so the order must match the enum: Keywords is 3 and picks "Change
    // Keywords". A new field needs an entry here and a case in both switches.
    static const char *const texts[] = {
        QT_TR_NOOP("Change Identification"), QT_TR_NOOP("Change Title"),
        QT_TR_NOOP("Change Subtitle"),       QT_TR_NOOP("Change Keywords"),
        QT_TR_NOOP("Change Description"),
    };
    const std::string text = ToStdString(value);
    // The change holds value and text by reference, so it has to run before setField() returns.
    // The last argument differs by field, 0x7401 for Title and 0x7402 for Subtitle, which keeps
    // typing in one from joining the other's step.
    edit(
        tr(texts[which]),
        [which, &value, &text](ruravor::Topic &topic) {
            switch (which) {
            case Identification:
                topic.mutable_idref()->set_id(text);
                break;
            case Title:
                topic.set_title(text);
                break;
            case Subtitle:
                topic.set_subtitle(text);
                break;
            case Keywords:
                // The text holds the whole list, so the old keywords go first; otherwise each
                // change would append to them.
                topic.clear_keywords();
                for (const QString &keyword : keywordsOf(value))
                    topic.add_keywords(ToStdString(keyword));
                break;
            case Description:
                topic.set_description(text);
                break;
            }
        },
        0x7400 + int(which));
}

void TopicDocument::setTopicType(ruravor::TopicType type)
{
    edit(tr("Change Type"), [type](ruravor::Topic &topic) { topic.set_topictype(type); });
}

void TopicDocument::addImage(const QString &path)
{
    edit(tr("Add Image"), [&path](ruravor::Topic &topic) { topic.add_images(ToStdString(path)); });
}

void TopicDocument::removeImage(int index)
{
    if (index < 0 || index >= content().images_size())
        return;
    // The last image takes the removed one's place.
    edit(tr("Remove Image"), [index](ruravor::Topic &topic) {
        // With A, B, C and index 0, the swap gives C, B, A and the removal leaves C, B. An index
        // the caller still holds for the last image no longer fits.
        topic.mutable_images()->SwapElements(index, topic.images_size() - 1);
        topic.mutable_images()->RemoveLast();
    });
}

void TopicDocument::addVariable(const QString &name, const QString &typeName)
{
    edit(tr("Add Variable"), [&name, &typeName](ruravor::Topic &topic) {
        ruravor::TsParam *variable = topic.add_variables();
        variable->set_name(ToStdString(name));
        variable->set_typename_(ToStdString(typeName));
        ruravor::TsVariant *value = variable->mutable_defaultvalue();
        // The type decides which kind of value is set. A name other than the three tested gets an
        // empty string value.
        if (typeName == QLatin1String("int"))
            value->set_int_value(0);
        else if (typeName == QLatin1String("float"))
            value->set_float_value(0);
        else if (typeName == QLatin1String("bool"))
            value->set_bool_value(false);
        else
            value->set_string_value(std::string());
        ruravor::TsVariableRef *ref = value->mutable_variableref_value();
        ref->set_scope(ruravor::TsVariableScope_Story_Topic);
        // The reference repeats the variable's own name, and its scope name is the identification
        // the topic has at this moment.
        ref->set_scope_name(topic.idref().id());
        ref->set_name(ToStdString(name));
    });
}

void TopicDocument::removeVariable(int index)
{
    if (index < 0 || index >= content().variables_size())
        return;
    // The last variable takes the removed one's place.
    edit(tr("Remove Variable"), [index](ruravor::Topic &topic) {
        topic.mutable_variables()->SwapElements(index, topic.variables_size() - 1);
        topic.mutable_variables()->RemoveLast();
    });
}

void TopicDocument::setVariableValue(int index, const ruravor::TsVariant &value)
{
    if (index < 0 || index >= content().variables_size())
        return;
    edit(tr("Change Variable"), [index, &value](ruravor::Topic &topic) {
        // CopyFrom() clears the old value first, so the variable reference set by addVariable()
        // remains only if value carries it too.
        topic.mutable_variables(index)->mutable_defaultvalue()->CopyFrom(value);
    });
}

QString TopicDocument::fileBase(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    for (const QLatin1String ending :
         { QLatin1String(".topic.txt"), QLatin1String(".topic.bytes") }) {
        // Both endings have two parts, so completeBaseName() alone would turn "pier.topic.txt"
        // into "pier.topic".
        if (name.endsWith(ending, Qt::CaseInsensitive)) {
            name.chop(ending.size());
            return name;
        }
    }
    return QFileInfo(path).completeBaseName();
}

void TopicDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    // The form follows the file: a pack's text or binary ending.
    writer.add(mainPath, content(),
               !mainPath.endsWith(QLatin1String(".bytes"), Qt::CaseInsensitive));
}

SavePlan TopicDocument::planSave(const SavePlan::Pack &pack, const QString &asked) const
{
    SavePlan plan = TypedMessageDocument<ruravor::Topic>::planSave(pack, asked);
    const QString id = field(Identification);
    // An identification that cannot be a plain name ends the plan before a path is built from it;
    // DocumentController then shows the refusal and writes nothing.
    if (plan.refuseUnplainIdentifier(id, kind()))
        return plan;
    const QString opened = filePath();
    const bool ownFileInPack = SavePlan::liesInPack(opened, pack.path);
    const QString ending = QStringLiteral(".topic") + DataFileExtension(pack.binary);
    // A file already in the pack keeps its folder and base name. For a pack at /p, a new topic
    // "pier" goes to /p/data/topics/pier.topic plus the pack's extension; one opened from
    // elsewhere keeps its file's base name there, even if its identification differs.
    if (ownFileInPack)
        plan.target =
            QFileInfo(opened).absolutePath() + QLatin1Char('/') + fileBase(opened) + ending;
    else
        plan.target = pack.path + QStringLiteral("/data/topics/")
            + (opened.isEmpty() ? id : fileBase(opened)) + ending;
    plan.target = QDir::cleanPath(plan.target);
    plan.what = tr("the Topic \"%1\"").arg(fileBase(plan.target));
    plan.replaceTitle = tr("Replace Topic");
    plan.conflicts = ContentIndex::instance()->conflictsForWrite(
        plan.target, ruravor::Topic::descriptor(), fileBase(plan.target), opened);
    if (ownFileInPack) {
        // Saved back to its own file, a topic that overrides another pack's was made so before.
        plan.keepConflictsOfPack(pack.id);
        // The own file in the form the pack no longer keeps goes.
        if (QFileInfo(opened).isFile() && !IsSameFile(opened, plan.target))
            plan.supersedes << opened;
    }
    return plan;
}
