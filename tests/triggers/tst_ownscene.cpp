#include "mainwindow.h"
#include "scenedatatrigger.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenenameusesdialog.h"
#include "triggerdisplaytree.h"
#include "triggerfixture.h"
#include "triggerfunctionwidget.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"

#include <memory>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QStandardItem>
#include <QtTest>

// A second scene lives beside the window's, made after it and knowing no function and no
// name: whatever the window shows of its scene is read from the window's own.
class TestOwnScene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void triggerTreesBindTheWindowsLibrary();
    void rowEditorsShowTheWindowsCalls();
    void nameUsesAreTheWindowsScenes();

private:
    TriggerFixture *m_fixture = nullptr;
    std::unique_ptr<SceneDocument> m_other;
};

void TestOwnScene::initTestCase()
{
    m_fixture = new TriggerFixture;
    QVERIFY(m_fixture->open());
    m_other = std::make_unique<SceneDocument>();
    QVERIFY(m_other->editorLibraries()->libraryFunctions().isEmpty());
    // The trees and counts are made anew with the other scene alive.
    QVERIFY(m_fixture->reopenScene());
}

void TestOwnScene::cleanupTestCase()
{
    m_other.reset();
    delete m_fixture;
}

void TestOwnScene::triggerTreesBindTheWindowsLibrary()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    QVERIFY(watch);
    QCOMPARE(watch->scene(), m_fixture->scene());
    QCOMPARE(watch->unknownFunctionNames(), QStringList());
    QCOMPARE(m_fixture->trigger("Legacy")->unknownFunctionNames(),
             QStringList({ "On Ancient Event" }));

    // A copy of a tree (as the clipboard and the editors make) keeps its scene.
    const std::unique_ptr<TriggerModel> copy(TriggerModel::duplicate(watch));
    QCOMPARE(copy->scene(), m_fixture->scene());
    QCOMPARE(copy->unknownFunctionNames(), QStringList());
}

void TestOwnScene::rowEditorsShowTheWindowsCalls()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    SceneDataTrigger editor(watch, false);
    editor.resize(900, 500);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));

    // The mouse over a row opens its editor, as it does for a user.
    TriggerDisplayTree *tree = editor.treeView();
    const QModelIndex message = watch->actionsItem->child(1)->index();
    const QPoint at = tree->visualRect(message).center();
    QMouseEvent move(QEvent::MouseMove, at, tree->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    auto *row = qobject_cast<TriggerListItemWidget *>(tree->indexWidget(message));
    QVERIFY(row);
    QVERIFY(row->functionWidget);
    QCOMPARE(row->functionWidget->sceneDocument, m_fixture->scene());
    QVERIFY(!row->functionWidget->showsUnknownFunction());
    QStringList words;
    for (const QLabel *label : row->functionWidget->findChildren<QLabel *>())
        words.append(label->text());
    // The library's sentence, not the bare name of a function it lacks.
    QCOMPARE(words, QStringList({ "Show", "(Halt!)" }));
}

void TestOwnScene::nameUsesAreTheWindowsScenes()
{
    auto *view = m_fixture->window()->findChild<SceneDataView *>();
    QVERIFY(view);
    QCOMPARE(view->scene(), m_fixture->scene());
    m_fixture->scene()->names().recountReferences(false);
    SceneNameUsesDialog *dialog = view->showNameUses(SceneNameKind::Variable, "alarmLevel");
    QVERIFY(dialog);
    QCOMPARE(dialog->uses().size(), 1);
    QCOMPARE(dialog->usesList()->count(), 1);
    QVERIFY2(dialog->usesList()->item(0)->text().contains(QStringLiteral("Watch")),
             qPrintable(dialog->usesList()->item(0)->text()));
    delete dialog;
}

QTEST_MAIN(TestOwnScene)
#include "tst_ownscene.moc"
