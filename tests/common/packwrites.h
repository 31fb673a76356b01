#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QTemporaryDir>

class MainWindow;

// The packs the window's writes of a pack's own files are tried on: Core, Alpha (an optional
// pack nobody depends on yet) and Forest, the pack worked on, with a preview image and a story
// holding the int variable "speed". The settings search the packs' folder.
class PackWrites
{
public:
    static constexpr QLatin1String ForestId { "ffff0003" };
    static constexpr QLatin1String AlphaId { "aaaa0001" };

    PackWrites();
    ~PackWrites();
    PackWrites(const PackWrites &) = delete;
    PackWrites &operator=(const PackWrites &) = delete;

    QString path(const QString &relative) const { return m_work->path() + '/' + relative; }
    QString forest() const { return path(QStringLiteral("packs/Forest")); }
    QString projectFile() const { return forest() + QStringLiteral("/project.cpack.txt"); }
    QString storyFile() const { return forest() + QStringLiteral("/data/stories/story.story.txt"); }
    QString templateFile() const
    {
        return forest() + QStringLiteral("/resources/locale/Strings.pot");
    }
    // Where Publish puts Forest's archive.
    static QString archive();
    // The file as another program rewrites it: the project with another author, the story with
    // another description.
    QByteArray theirProject() const;
    QByteArray theirStory() const;

    // Runs a write of the window on Forest's files, as a user does it: "properties" (Content Pack
    // Properties, the version set to 1.1), "story variable" (the variable renamed "pace" in the
    // same dialog), "dependencies" (Alpha ticked) or "publish" (Publish Locally, its boxes left
    // to the caller). outside is called while the dialog is open, before its OK, or right before
    // a publish.
    static void run(MainWindow &window, const QString &which, const std::function<void()> &outside);

private:
    std::unique_ptr<QTemporaryDir> m_work;
};
