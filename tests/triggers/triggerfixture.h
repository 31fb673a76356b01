#pragma once

#include <functional>

#include <QList>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class MainWindow;
class QAction;
class QMenu;
class QWidget;
class SceneDocument;
class TriggerModel;

namespace google::protobuf {
class Message;
}

namespace ruravor {
class SceneDef;
class TsVariant;
class TsBlock;
class TsCall;
class TsLibrary;
class TsTriggerDef;
} // namespace ruravor

// The example packs copied to a temporary folder and opened in the real window, with what the
// trigger widgets read added: a trigger library, a story of thirty variables, a story in the
// dependency pack, conversations, items, editor libraries, and a scene with every kind of
// object and two triggers (one calling functions the library lacks).
class TriggerFixture
{
public:
    TriggerFixture();
    ~TriggerFixture();

    // Opens the story pack in a new window and the scene in it.
    bool open();
    // Opens the scene file again (after a save).
    bool reopenScene();

    MainWindow *window() const { return m_window.data(); }
    SceneDocument *scene() const { return m_scene; }
    TriggerModel *trigger(const QString &name) const;
    QString storyPack() const { return m_root.path() + QStringLiteral("/story"); }
    QString basePack() const { return m_root.path() + QStringLiteral("/base"); }
    QString scenePath() const;

    static ruravor::TsLibrary library();
    // The ids of the scene's objects.
    static const char *const GuardId;
    static const char *const SheetActorId;
    static const char *const PierRegionId;
    static const char *const GateRegionId;
    static const char *const RouteId;
    static const char *const CrateNodeId;
    static const char *const CrateLabelId;
    static const char *const BarrelId;
    static const char *const BaseStoryPackId;
    static const char *const StoryPackId;

private:
    void writePacks();

    QTemporaryDir m_root;
    QScopedPointer<MainWindow> m_window;
    SceneDocument *m_scene = nullptr;
};

// Values and calls for building stored triggers.
ruravor::TsVariant stringValue(const char *text);
ruravor::TsVariant intValue(int value);
ruravor::TsVariant floatValue(float value);
ruravor::TsVariant callValue(const ruravor::TsCall &call);
ruravor::TsCall makeCall(const char *function, const QList<ruravor::TsVariant> &args = {});
// A message in the text format, for comparing what lands in a model with what was stored.
QString textFormat(const google::protobuf::Message &message);

// Runs an action on the next popup menu as soon as it shows, from inside its event loop; a
// popup left open after the action, or still open after a few seconds, is closed.
class PopupDriver
{
public:
    explicit PopupDriver(std::function<void(QMenu *)> action);
    ~PopupDriver();
    bool ran() const { return m_ran; }

private:
    struct Private;
    Private *d;
    bool m_ran = false;
};

// The entry of a menu (or of its sub-menus, by path) with that text; null when none.
QAction *menuEntry(QMenu *menu, const QStringList &path);
// Chooses the entry as a user would: opens each sub-menu on the way and clicks the entry.
void chooseEntry(QMenu *menu, const QStringList &path);
