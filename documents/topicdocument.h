#pragma once

#include "messagedocument.h"
#include "ruravor.pb.h"

// A topic: one topic file of a pack's topics folder. Each field the editor shows, each image
// and each topic-scoped variable added or removed is one step; typing into one field in a row
// is one step.
class TopicDocument : public TypedMessageDocument<ruravor::Topic>
{
    Q_OBJECT

public:
    enum Field { Identification, Title, Subtitle, Keywords, Description };

    explicit TopicDocument(QObject *parent = nullptr);

    // The topic's title, else its identification.
    QString displayName() const override;

    // Keywords as one text, separated by ", ".
    QString field(Field field) const;
    void setField(Field field, const QString &value);
    // The keywords a text of them holds: split at commas, trimmed, empty ones left out.
    static QStringList keywordsOf(const QString &text);
    void setTopicType(ruravor::TopicType type);

    void addImage(const QString &path);
    // The last image (variable) takes the removed one's place.
    void removeImage(int index);
    // A variable of the topic's scope, named name, of type "int", "float", "bool" or
    // "string", with that type's empty value.
    void addVariable(const QString &name, const QString &typeName);
    void removeVariable(int index);
    void setVariableValue(int index, const ruravor::TsVariant &value);

    // The name of a topic file before its type's ending: "pier.night" for
    // "pier.night.topic.txt".
    static QString fileBase(const QString &path);

    // A topic goes back into its own file, whatever that file is named and wherever it lies in
    // the pack, in the pack's form; a topic of another pack is copied under the name of its
    // file, so that the copy stands in for it; a new one is named by its identification.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
};
