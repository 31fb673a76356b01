#pragma once

#include <QString>
#include <QStringList>

// What the file services and pipelines need of the main window, without depending on it.
// The main window registers its implementation at start-up; without one (command line,
// tests) instance() returns a headless context and the window-mode branches are not taken.
class EditorContext
{
public:
    virtual ~EditorContext();

    virtual bool hasWindow() const = 0;
    virtual QString activeProjectId() const = 0;
    virtual QString activeProjectPath() const = 0;
    virtual QStringList projectPathList() const = 0;
    // The content-pack model's pack id for a root path; empty (with a warning) when unknown.
    virtual QString packIdForPath(const QString &rootPath) const = 0;
    // The content-pack model's refresh: refills the project file index from the packs in use.
    virtual void refreshContentPack() = 0;
    // The content-pack scan reports each item type it finds (an `ruravor::ItemType` number);
    // the window keeps the list of types in use.
    virtual void registerItemType(int itemType) = 0;
    // After the content-pack model changed, an open map re-resolves its placed props.
    virtual void refreshMapProps() = 0;

    // Files changed on disk behind the lists (an undo put files back): one refresh once the
    // step that changed them is over, never in the middle of it, as the step's objects may
    // still point into the model.
    static void refreshContentPackSoon();

    static EditorContext *instance();
    // Registers the window's context; null restores the headless one. Not owned.
    static void setInstance(EditorContext *context);
};

// The context of a run without a window: no active pack, nothing to refresh.
class HeadlessEditorContext : public EditorContext
{
public:
    bool hasWindow() const override { return false; }
    QString activeProjectId() const override { return QString(); }
    QString activeProjectPath() const override { return QString(); }
    QStringList projectPathList() const override { return QStringList(); }
    QString packIdForPath(const QString &rootPath) const override;
    void refreshContentPack() override { }
    void registerItemType(int) override { }
    void refreshMapProps() override { }
};
