#pragma once

#include "modaldriver.h"
#include "testfiles.h"

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

class CharEditor;
class MainWindow;
class PropInstance;
class QAbstractButton;
class QUndoStack;

namespace google::protobuf {
class Message;
}

namespace ruravor {
class Character;
class CharacterInstance;
} // namespace ruravor

// The example packs copied into a temporary folder, with the character data the character
// editor tests need, and the main window opened on them:
// - base pack: sheets "ganger" (body 3, hp 0, essence 6, morale 60, ranged combat 2, fire Less,
//   attitude Cautious, archetype "Guard - Protect", portrait "Rogue_pcref_A7") and "elite"
//   (hp 12 and the model "Core/Troll", nothing else); the perception table "Low 25, Normal 50, High
//   75, Alert 75"; the archetypes "guard" and "Guard - Protect"; the hiring set "gangs"; cyberware
//   items eye_a and eye_b (both named "Eye", -0.5 and -1.5 essence), body_a (-0.25), jack_a (only a
//   plain Essence value), arm_a (-1) and leg_a (nothing); a prefab library with HumanMale in two
//   groups; the portraits Rogue_pcref_A7.png and Rogue.png; the equipment sheet "guards" (pistol,
//   and a vest with a custom property);
// - story pack: the sheet "local" (hp 0, body 2); the scene's Dock Guard on "ganger" with a body
// difference of 1, the unknown
//   randomizer "ghosts", the equipment sheets "guard_kit" and the missing "lost_kit".
class CharFixture
{
public:
    CharFixture();
    ~CharFixture();

    QString base() const { return m_work.path() + "/examples/base"; }
    QString story() const { return m_work.path() + "/examples/story"; }

    // Opens the window on the story pack and its scene.
    void openWindow();
    MainWindow *window() const { return m_window.get(); }
    QUndoStack *undoStack() const;
    // The scene's Dock Guard and its character instance.
    PropInstance *actor() const;
    ruravor::CharacterInstance *actorInstance() const;
    // Selects the actor on the map, so that the property dock shows it.
    void selectActor();
    // Clicks the dock's character-editor button; the action runs on the dialog that opens.
    void editActor(std::function<void(CharEditor *)> action);

    // Writes a message as text into a pack-relative path of a pack.
    static void write(const QString &packRoot, const QString &relative,
                      const google::protobuf::Message &message);

private:
    QTemporaryDir m_work;
    std::unique_ptr<MainWindow> m_window;
};

// Widgets of a dialog by object name.
template<class T> T *child(QWidget *parent, const QString &name)
{
    return parent->findChild<T *>(name);
}

// A click as a user makes it.
void click(QAbstractButton *button);

// The debug and warning lines of a run, for as long as it lives.
class MessageLog
{
public:
    MessageLog();
    ~MessageLog();
    int count(const QString &line) const { return int(m_lines.count(line)); }
    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// Answers the pop-up menu the next step opens by triggering the entry of that path
// ("Category/item").
void chooseFromNextMenu(const QStringList &path);

// Answers the modal dialogs that come up one after another, one step each, in order.
class ModalSteps
{
public:
    using Step = std::function<void(QWidget *)>;
    explicit ModalSteps(QList<Step> steps);
    int left() const { return int(m_steps.size()); }
    QStringList titles() const { return m_titles; }

    // Enters a text into a StringInputDialog and accepts it.
    static Step type(const QString &text);
    // Presses a standard button of a message box, keeping its text.
    static Step press(int standardButton, QString *text = nullptr);
    // Presses the button of a message box that reads buttonText ("Replace"), keeping its text.
    static Step pressNamed(const QString &buttonText, QString *text = nullptr);

private:
    void next();
    QList<Step> m_steps;
    QStringList m_titles;
    std::unique_ptr<ModalDriver> m_driver;
    std::unique_ptr<ModalDriver> m_answered;
};
