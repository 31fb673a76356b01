#pragma once

#include "contentindex.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

class CharacterInstanceDocument;
class PackContext;
class QKeyEvent;

namespace Ui {
class CharTemplateSave;
}

namespace ruravor {
class CharacterInstance;
}

// The character-instance file an editor opened: a save onto it needs no question unless it
// changed on disk since. An empty path: the entry listed under the caller's name is taken as
// the caller's own, as the dialog opens.
struct CharTemplateOwnFile
{
    QString path;
    FileStamp stamp;
    // The editor's document of the file: a template written over the file is saved through
    // it, as one step of its history.
    CharacterInstanceDocument *document = nullptr;
};

// Writes the character instance being edited as a hiring template: over a listed character
// instance of the loaded packs, or as a new file in the active pack's "/data/chars/templates/",
// with the hiring type, level, cost and tag chosen here.
class CharTemplateSave : public QDialog
{
    Q_OBJECT

public:
    using OwnFile = CharTemplateOwnFile;

    // Runs the dialog on the instance; 1 when a template was written, 0 otherwise. The
    // instance receives the template's fields only once the file is written.
    // The characters listed, the hiring costs and the folder written are pack's (none without
    // one: nothing is written).
    static int saveAsTemplate(ruravor::CharacterInstance *instance, const QString &name,
                              PackContext *pack, const OwnFile &own = OwnFile());
    // The identifier a typed template name is saved under, and its file named after:
    // "Harbor Guard" gives "harbor_guard". Empty for a name of blanks only.
    static QString templateIdentifier(const QString &name);

    CharTemplateSave(ruravor::CharacterInstance *instance, const QString &name, PackContext *pack,
                     QWidget *parent = nullptr, const OwnFile &own = OwnFile());
    explicit CharTemplateSave(QWidget *parent = nullptr);
    ~CharTemplateSave() override;

    // True when the template file was written.
    bool saveTemplate();
    // With the override off and a level chosen: shows that level's cost and returns it.
    QString showTableCost();
    void updateCostSection();

    static inline const QString NewEntry = QStringLiteral("New");
    static inline const QString TemplatesFolder = QStringLiteral("/data/chars/templates/");

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void done(int result) override;
    void on_nameComboBox_currentIndexChanged(int index);
    void on_hiringTypeComboBox_currentIndexChanged(int index);
    void on_karmaLevelComboBox_currentIndexChanged(int index);
    void on_nuyenOverrideCheckBox_stateChanged(int state);
    void on_nuyenOverrideLineEdit_textChanged(const QString &text);
    void on_hiringTagLineEdit_textChanged(const QString &text);

private:
    void showLevelCost(const QString &level);
    // The level's cost from the dialog's table, adding the level with 0 when it is missing.
    int tableCost(int level);
    QWidget *boxParent();
    // The file of a listed entry of nameComboBox (entry 0 is the new name's).
    QString listedPath(int entry) const;

    Ui::CharTemplateSave *ui = nullptr;
    ruravor::CharacterInstance *characterInstance = nullptr;
    QString initialName;
    OwnFile ownFile;
    PackContext *m_pack = nullptr;
    // The folder and pack of listed files: the files of one folder share one entry.
    struct ListedPlace
    {
        QString root;
        QString folder;
        QString packId;
    };
    // The file of each listed name, in the list's order after the new name's entry: packs may
    // list one identifier more than once. The strings are the pack's own (shared, not copied);
    // the path is put together for the entries asked about.
    struct ListedFile
    {
        qsizetype place;
        QString fileName;
    };
    QList<ListedPlace> listedPlaces;
    QList<ListedFile> listedFiles;
    // The pack of a listed entry of nameComboBox.
    QString listedPack(int entry) const;
    QString overrideCost;
    QString savedOverrideCost;
    QString hiringTag;
    QMap<int, int> hiringCosts;
    int hiringType = 0;
};
