#pragma once

#include "contentpacklocation.h"
#include "ruravor.pb.h"
#include "typingsteps.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

class ContentPackItem;
class DocumentView;
class DocumentViewHost;
class SceneDocument;
class ScratchpadDocument;

namespace Ui {
class Scratchpad;
}

namespace ruravor {
class CharacterInstance;
class Conversation;
class ScratchpadDef;
class TsFunction;
class TsParam;
class TsVariant;
} // namespace ruravor

// The settings of a test run of a scene: starting values of the scene and story variables the
// scene reads, money, a main character, validation, and named copies of them as scratchpad
// files. The values are a document that lives as long as the process, so every opening finds
// those of the one before and brings them in line with the scene; each change the user makes in
// the dialog is one step of its history. Closing the dialog keeps them; the window's close asks
// about unsaved ones.
class Scratchpad : public QDialog
{
    Q_OBJECT

public:
    // Over the values, brought in line with scene (none: nothing of a scene is read).
    explicit Scratchpad(SceneDocument *scene, QWidget *parent = nullptr);
    ~Scratchpad() override;

    SceneDocument *scene() const;
    // Another scene takes the place of the one the values were brought in line with: they
    // follow it as a new opening would.
    void setScene(SceneDocument *scene);
    // Every scratchpad open follows that scene (the window's, as it opens another).
    static void followScene(SceneDocument *scene);

    // The values' document, made on first use and kept until the process ends.
    static ScratchpadDocument *document();
    // The values a test run sends.
    static const ruravor::ScratchpadDef *activeScratchpad();
    static inline bool validationEnabled = false;
    // The name the save proposes: the last name saved; empty until then, when the open
    // scene's name stands in.
    static inline QString scratchpadFolder;
    static inline bool staticsInitialized = false;
    // The money before the last change of it (the values' own is the document's): a main
    // character loaded again goes back to it.
    static inline int previousNuyen = 0;
    static inline QString lastCharacterChoice = QStringLiteral("Load Main Character");

    // Back to the state before the first opening. Tests open the dialog many times in one
    // process and need each case to start fresh.
    static void resetStatics();

    // Scratchpad files are read as text whatever form the pack keeps. The caller owns the
    // result; null on failure. A fatal protobuf error is passed on.
    static ruravor::ScratchpadDef *loadScratchpadFile(const QString &path,
                                                      ContentPackLocation location);

    // Whether the values differ from the file last saved or loaded (from the values a first
    // opening found, before any). They are kept as a recovery copy until then.
    static bool hasUnsavedEdits();
    // Registers how the values come back from a recovery copy: only over the scene the host
    // shows, whose name the copy must carry; beside the host's window, Go testing the scene there,
    // which may have changed meanwhile (Go asks again).
    static void registerDocumentKind(DocumentViewHost &host);
    // A recovered scratchpad over scene: shown beside window, modeless, or the one already open
    // brought to the front (the values are one document); go runs once the user has pressed Go.
    static Scratchpad *openBeside(QWidget *window, SceneDocument *scene,
                                  const std::function<void()> &go);
    // The one open beside window, brought to the front; null when none is.
    static Scratchpad *shownBeside(QWidget *window);
    // The window's close: true when the values hold nothing unsaved, are saved (Save asks the
    // name) or dropped with their copy (Discard); false for Cancel or a save not made.
    static bool mayCloseValues(QWidget *parent);

    void done(int result) override;

private slots:
    void on_goButton_clicked();
    void on_resetButton_clicked();
    void on_nuyenBox_valueChanged(int newValue);
    void on_validationCheckBox_toggled(bool checked);
    void on_characterOverrideComboBox_currentIndexChanged(int index);
    void on_saveButton_clicked();
    void on_scratchpadComboBox_activated(int index);

private:
    // The values brought in line with the scene: no edit of the user's.
    void matchScene();
    // Again, with what the dialog shows.
    void rematch();
    void followSceneModel();
    void refreshVariables();
    void refreshScratchpadList();
    void collectFromFunction(const ruravor::TsFunction *function);
    void collectFromConversation(const ruravor::Conversation *conversation);
    // Scans the conversation of that identifier once per refresh, when the packs have it.
    void visitConversation(const QString &id);
    bool hasSceneVariable(const ruravor::TsVariant &variable);
    bool hasStoryVariable(const ruravor::TsParam &variable);
    void appendSceneVariable(const ruravor::TsVariant &variable);
    void appendStoryVariable(const ruravor::TsParam &variable);
    void pruneAndSort();
    void fillCharacterOverrides();
    void applyCharacterChoice(const QString &choice);
    // The list's entry of a main character that a scratchpad file holds and no pack lists.
    static QString fromFileEntry(const ruravor::CharacterInstance &loaded);
    // Shows the money and the main character of values (a file just loaded, the document's).
    void showLoadedSettings(ruravor::ScratchpadDef &values);
    // The active pack's registry record, read as text; a default record when unregistered.
    static ContentPackLocation activeLocation();
    static QString folderPath();
    // Asks a name and saves the values as a scratchpad file there; true once written. shown,
    // when given, lists the file.
    static bool saveValues(Scratchpad *shown = nullptr);
    // One step of the document named text: change works on a copy of the document's values,
    // which the widgets it sets write into too. Within a change already under way it joins it.
    void apply(const QString &text, const std::function<void(ruravor::ScratchpadDef &)> &change,
               int mergeId = -1);
    // The boxes show the document's values again (after an undo, a redo).
    void showValues();

    static inline ScratchpadDocument *values_ = nullptr;

    Ui::Scratchpad *ui;
    // Held guarded: a dialog left open never reads a scene that went.
    QPointer<SceneDocument> m_scene;
    static inline QList<Scratchpad *> openPads;
    DocumentView *m_view = nullptr;
    // The values a change under way works on, which become its step; null between changes.
    ruravor::ScratchpadDef *working = nullptr;
    // While the dialog's own step goes on the document: the boxes already show it.
    bool applying = false;
    // Typing a sum in the money box in a row is one step.
    TypingSteps moneyTyping;
    // What Go does once the dialog has closed (a test run); none for a dialog run modally.
    std::function<void()> runOnGo;

    // One refresh's state. Lookups by name go through hashes: scenes with thousands of
    // variables and calls would otherwise cost a walk per call.
    QSet<const ContentPackItem *> visitedConversations;
    std::unordered_set<std::string> sceneVariableNames; // in use, so kept
    std::unordered_set<std::string> storyVariableNames;
    std::unordered_set<std::string> sceneEntryNames; // already in the scratchpad
    std::unordered_set<std::string> storyEntryNames;
    std::unordered_map<std::string, const ruravor::TsVariant *> sceneVariablesByName;
    std::unordered_map<std::string, const ruravor::TsParam *> storyVariablesByName;
    bool hasStory = false;

    // The dialog's own copies of the listed character instances, by identifier.
    QHash<QString, ruravor::CharacterInstance *> characterOverrides;
};
