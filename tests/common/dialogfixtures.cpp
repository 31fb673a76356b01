/*
 * Writes folder packs and the settings ini for dialog tests, parses pack files back for checking,
 * and operates widgets as a user would. Modal dialogs block the code that opens them, so
 * onNextModal and answerMessageBox must be called before the action that brings the dialog up; a
 * timer then does the answering from within the dialog's event loop.
 */
#include "dialogfixtures.h"

#include "ruravor.pb.h"
#include "standardfolders.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

void writePack(const QString &folder, const PackSpec &spec)
{
    ruravor::ProjectDef project;
    project.set_project_id(spec.id.toStdString());
    project.set_project_name(spec.name.toStdString());
    project.set_project_version("2");
    // Optional fields are left unset, not set to empty or false, so the written text does not
    // mention them.
    if (!spec.synopsis.isEmpty())
        project.set_synopsis(spec.synopsis.toStdString());
    if (spec.hasStory)
        project.set_has_story(true);
    for (const QString &id : spec.dependencies) {
        ruravor::PackageRef *ref = project.add_content_pack_dependencies();
        ref->set_package_id(id.toStdString());
        // The same version as writePack gives the packs themselves, so references between packs
        // written here agree.
        ref->set_package_version("2");
        ref->set_package_name((id + QStringLiteral(" pack")).toStdString());
        ref->set_package_description("stored");
    }
    writeFile(folder + QStringLiteral("/project.cpack.txt"), textOf(project));
    if (spec.hasStory) {
        ruravor::StoryDef story;
        story.set_id("story");
        writeFile(folder + QStringLiteral("/data/stories/story.story.txt"), textOf(story));
    }
}

namespace {

template<typename T> T parseText(const QString &path)
{
    T message;
    const QByteArray bytes = readFile(path);
    // qFail records the failure but does not leave the function, so the caller still receives a
    // message, possibly empty or partly filled.
    if (!google::protobuf::TextFormat::ParseFromString(bytes.toStdString(), &message))
        QTest::qFail(qPrintable(QStringLiteral("cannot parse ") + path), __FILE__, __LINE__);
    return message;
}

} // namespace

ruravor::ProjectDef readProject(const QString &packFolder)
{
    return parseText<ruravor::ProjectDef>(packFolder + QStringLiteral("/project.cpack.txt"));
}

ruravor::StoryDef readStory(const QString &path)
{
    return parseText<ruravor::StoryDef>(path);
}

QStringList dependencyIds(const ruravor::ProjectDef &project)
{
    QStringList ids;
    for (const ruravor::PackageRef &ref : project.content_pack_dependencies())
        ids.append(QString::fromStdString(ref.package_id()));
    return ids;
}

void writeEditorSettings(const QStringList &directories, const QString &activePack)
{
    const QString file = DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini");
    QFile::remove(file);
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("options"));
    settings.setValue(QStringLiteral("firstStartup"), false);
    // The old file is gone, so skipping this leaves no start-up pack named at all.
    if (!activePack.isEmpty())
        settings.setValue(QStringLiteral("duskwirelDir"), activePack);
    settings.beginWriteArray(QStringLiteral("workingContentDirectories"), int(directories.size()));
    for (int i = 0; i < directories.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), directories.at(i));
    }
    settings.endArray();
    settings.endGroup();
}

void onNextModal(std::function<bool(QWidget *)> handler)
{
    // The timer belongs to nobody else: it keeps polling until the handler returns true and then
    // deletes itself. Handlers waiting at the same time poll independently, with no order between
    // them.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handler] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stop first: the handler may open further modal dialogs of its own.
        timer->stop();
        if (handler(modal)) {
            timer->deleteLater();
            return;
        }
        // Restarts with the 5 ms interval set by the first start.
        timer->start();
    });
    timer->start(5);
}

void answerMessageBox(const QString &buttonText, QString *seenText)
{
    // The pointer is copied, so the string behind seenText must live until the box has been
    // answered.
    onNextModal([=](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        if (seenText)
            *seenText = box->text();
        for (QAbstractButton *button : box->buttons()) {
            // The text is compared with its mnemonic, so "Yes" does not match a button labelled
            // "&Yes". Without a match the box is rejected and the handler still counts as done.
            if (button->text() == buttonText) {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
        }
        box->reject();
        return true;
    });
}

void clickCheckBox(QTableWidget *table, QTableWidgetItem *item)
{
    // The click goes to a point in the viewport, so the item must be scrolled into view before its
    // rectangle is taken.
    table->scrollToItem(item);
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.rect = table->visualItemRect(item);
    // The style places the indicator from these features; the check box must be declared here for
    // it to get a rectangle to click.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QRect box =
        table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}
