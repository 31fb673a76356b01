#include "scenefixture.h"

#include "contentpackregistry.h"
#include "projectfileindex.h"

#include <google/protobuf/text_format.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QtTest>

void SceneTestReporter::beginProgress(const QString &label, int maximum, bool cancelable)
{
    progressLabel = label;
    progressMaximum = maximum;
    progressCancelable = cancelable;
}

void SceneTestReporter::warningBox(const QString &title, const QString &text)
{
    boxes.append(title + QLatin1String(": ") + text);
}

void SceneTestReporter::errorBox(const QString &title, const QString &heading,
                                 const QString &detail)
{
    boxes.append(title + QLatin1String(": ") + heading + QLatin1Char(' ') + detail);
}

QByteArray sceneTextOf(const google::protobuf::Message &message)
{
    std::string text;
    google::protobuf::TextFormat::PrintToString(message, &text);
    return QByteArray::fromStdString(text);
}

void registerScenePack(const QString &id, const QString &root, bool binary)
{
    RegisterContentPack(ContentPackRegistry(), id, id, root + QLatin1String("/project.cpack.txt"),
                        root, QString(), binary, false, nullptr);
    ProjectFileIndex *index = ProjectFileIndex::instance();
    index->clearFiles();
    QDirIterator it(root + QLatin1String("/data"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString folder = QFileInfo(path).path().mid(root.size());
        index->addFile(ProjectFileIndex::fileKey(QFileInfo(path).fileName()), id, folder, path,
                       path.endsWith(QLatin1String(".bytes")), false);
    }
}

DialogScript::DialogScript(QList<Step> steps)
    : m_steps(std::move(steps))
    , m_timer(new QTimer)
{
    m_timer->setInterval(5);
    QObject::connect(m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer->start();
}

DialogScript::~DialogScript()
{
    delete m_timer;
}

void DialogScript::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Progress dialogs come and go by themselves.
    if (!modal || modal->property("scriptSeen").toBool() || qobject_cast<QProgressDialog *>(modal))
        return;
    modal->setProperty("scriptSeen", true);
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        m_texts.append(box->windowTitle() + QLatin1String(": ") + box->text());
    else
        m_texts.append(modal->windowTitle());
    const int index = m_shown++;
    QWidget *target = modal;
    QTimer::singleShot(0, modal, [this, index, target] {
        if (index < m_steps.size())
            m_steps.at(index)(target);
        if (QApplication::activeModalWidget() == target) {
            if (auto *dialog = qobject_cast<QDialog *>(target))
                dialog->reject();
            else
                target->close();
        }
    });
}

DialogScript::Step DialogScript::typeAndAccept(const QString &text)
{
    return [text](QWidget *dialog) {
        auto *input = dialog->findChild<QLineEdit *>(QStringLiteral("inputBox"));
        QVERIFY(input);
        input->selectAll();
        QTest::keyClicks(input, text);
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->accept();
    };
}

DialogScript::Step DialogScript::press(const QString &buttonText)
{
    return [buttonText](QWidget *dialog) {
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->text().remove(QLatin1Char('&')) == buttonText) {
                button->click();
                return;
            }
        }
        QFAIL(qPrintable(QLatin1String("no button ") + buttonText));
    };
}
