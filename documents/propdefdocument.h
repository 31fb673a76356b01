#pragma once

#include "document.h"

#include <functional>
#include <memory>
#include <string>

#include <QList>
#include <QString>
#include <QStringList>

namespace ruravor {
class PropDef;
}

// A prop definition open for editing: the definition, the three identifier rows (tileset,
// category, internal name) its file is named by, and the images it takes into its pack. The
// images are written at the save, beside the definition, so that an import changes no file
// until then: Undo takes an import back whole, and closing without saving leaves the pack's
// images as they were. A recovery copy keeps the rows and the images as its extra.
class PropDefDocument : public Document
{
    Q_OBJECT

public:
    // An image a save takes into the pack: the pack's file and the file it is copied from.
    struct ImageCopy
    {
        QString target;
        QString source;
        bool operator==(const ImageCopy &other) const
        {
            return target == other.target && source == other.source;
        }
    };
    // Everything a step puts back.
    struct State
    {
        std::string definition;
        QStringList rows;
        QList<ImageCopy> images;
        bool operator==(const State &other) const
        {
            return definition == other.definition && rows == other.rows && images == other.images;
        }
        bool operator!=(const State &other) const { return !(*this == other); }
    };

    explicit PropDefDocument(QObject *parent = nullptr);
    ~PropDefDocument() override;

    // Reads the definition's file (text or binary by its name); the identifier is the file's
    // name. False with the parser's reason.
    bool load(const QString &path, QString *why);
    bool reload(QString *why) override { return load(filePath(), why); }
    // A definition read elsewhere (an archive's, or a copy the caller holds) under identifier;
    // path is its file, empty when it has none of its own.
    void setOpened(const ruravor::PropDef &definition, const QString &identifier,
                   const QString &path);
    // A definition never saved; path, when given, is where it would have been.
    void setNew(const ruravor::PropDef &definition, const QString &path = QString());

    const ruravor::PropDef &definition() const { return *m_definition; }
    // The editor's row bindings write here, inside an edit().
    ruravor::PropDef *mutableDefinition() { return m_definition.get(); }
    // The identifier the definition was opened or last saved under; empty for a new one.
    QString identifier() const { return m_identifier; }
    QStringList identifierRows() const { return m_rows; }
    void setIdentifierRow(int row, const QString &value);
    // The identifier a save writes under: the one it has while the rows are as they were
    // then, else the rows joined.
    QString savedIdentifier() const;
    QList<ImageCopy> images() const { return m_images; }
    // Takes an image into the pack at the next save; a later one for the same file wins.
    void addImage(const QString &target, const QString &source);
    // The file the picture named fileName is read from until the save: the chosen one, or
    // empty when no image of that name waits.
    QString waitingImage(const QString &fileName) const;

    // Makes change, which writes the content (the definition through mutableDefinition(), the
    // rows, the images), and pushes it as one step named text: Undo puts back the content as it
    // was before change ran. Nothing is pushed when change left the content as it was. Steps of
    // one field that follow each other merge into one (typing into a row); a change made while
    // another runs is part of that one's step.
    void edit(const QString &text, const QString &field, const std::function<void()> &change);
    bool editing() const { return m_editDepth > 0; }
    // Puts a state in place (a step undone or done again).
    void putState(const State &state);
    State state() const;

    // Recovers the copy's definition, rows and images as the first step over the content.
    bool recover(const RecoveryCopy &copy, QString *why) override;

    // A definition saves back to its own file in its own pack (a new identifier renames that
    // file); one of another pack, or a new one, goes to "data/props/" of the pack holding its
    // image or of the active pack. A save replaces what the pack written into builds to the
    // same game file; a rename onto a used identifier is refused.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;
    std::unique_ptr<google::protobuf::Message> contentForRename() const override;
    // Whether a definition of the pack saves back into it: a registered text pack on disk whose
    // project does not say it is read-only.
    static bool packTakesSaves(const QString &packId);

    // The "_"-separated parts of a file name or identifier, without folders, orientation
    // token or suffix.
    static QStringList splitPropName(QString name);
    // Tileset, category and internal name joined with "_", each empty part left out.
    static QString composeIdentifier(const QString &tileset, const QString &category,
                                     const QString &internalName);
    // The rows that show an identifier.
    static QStringList rowsOf(const QString &identifier);
    // The identifier a definition's file is named by.
    static QString identifierOfFile(const QString &path);

protected:
    QString displayName() const override;
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
    QList<RecoveryPart> recoveryParts() const override;
    bool restoreParts(const QList<RecoveryPart> &parts, QString *why) override;
    QStringList recoveryExtra() const override;
    bool reloadUnderHistory(QString *why) override;

private:
    // The definition in the file, or null with why.
    std::unique_ptr<ruravor::PropDef> read(const QString &path, QString *why) const;
    void opened(const QString &identifier);
    void takeSaved(const QString &path);
    void followFile(const QString &path, const QString &oldPath);

    std::unique_ptr<ruravor::PropDef> m_definition;
    QString m_identifier;
    QStringList m_rows;
    // The rows as opened or last saved: while they stay so, the identifier is kept.
    QStringList m_savedRows;
    QList<ImageCopy> m_images;
    // The images a save took in: a later save copies them again only when they changed.
    QList<ImageCopy> m_written;
    int m_editDepth = 0;
};
