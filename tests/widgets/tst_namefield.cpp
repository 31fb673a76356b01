/*
 * Checks that one name rule gives the same outcome in a rename dialog and in a tree row edited in
 * place. Data rows supply a kind and a name, ruleOf() turns the kind into a NameRefusal, and that
 * rule's answer, empty for an accepted name, becomes the yardstick for what both fields must do. A
 * second test leaves a row's field while it holds a refused name and follows what becomes of the
 * field and the model. Both tests type through retype(), so the fields receive real key events.
 */
#include "namefield.h"
#include "namerule.h"
#include "scenenamewalk.h"
#include "stringinputdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Each kind's rule with the one taken name "taken".
NameRefusal ruleOf(const QString &kind)
{
    // The comparison is exact and case-sensitive, so "Taken" would not count as in use.
    const auto taken = [](const QString &name) { return name == QLatin1String("taken"); };
    // "story variable" has no entry because it goes through its own NameRule function below.
    static const QHash<QString, SceneNameKind> scene = {
        { "variable", SceneNameKind::Variable }, { "event", SceneNameKind::Event },
        { "goal", SceneNameKind::Goal },         { "tag", SceneNameKind::Tag },
        { "team", SceneNameKind::Team },         { "dimension", SceneNameKind::Dimension },
    };
    if (kind == QLatin1String("story variable"))
        return [taken](const QString &name) { return NameRule::storyVariable(name, taken); };
    // value() gives a default-constructed kind for a missing key and reports nothing, so a new
    // kind in the data rows needs an entry in the table too.
    const SceneNameKind sceneKind = scene.value(kind);
    // Both captures are copies because the returned rule outlives this call.
    return [sceneKind, taken](const QString &name) {
        return NameRule::sceneName(sceneKind, name, taken);
    };
}

// Empties the field and types text, as a user does.
void retype(QLineEdit *field, const QString &text)
{
    // With everything selected, one Backspace empties the field whatever its length. Typing an
    // empty text then sends no keys, which is how the "empty" rows leave the field blank.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

// The name rule of every kind, on a rename's field and on a row's field in place alike: a
// refused name is not taken, stays typed, and its reason shows.
class TestNameField : public QObject
{
    Q_OBJECT

private slots:
    void ruleOnBothFields_data();
    void ruleOnBothFields();
    void refusedFieldLeft_data();
    void refusedFieldLeft();
};

// Adds six rows for each of the seven kinds. The three rows with a space, "!" or a quote expect a
// refusal only for the two variable kinds; the other kinds take such names.
void TestNameField::ruleOnBothFields_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // a part of the reason; empty when taken

    const QString characters = QStringLiteral("only letters, digits, \"_\" and \"-\"");
    for (const char *kind :
         { "variable", "story variable", "event", "goal", "tag", "team", "dimension" }) {
        // True for "variable" and "story variable" alike. Their messages both say "variable", so
        // kindText drops "story" and the empty name expects "A variable needs a name."
        const bool variable = QByteArray(kind).endsWith("variable");
        const QString kindText = variable ? QStringLiteral("variable") : QString::fromLatin1(kind);
        QTest::addRow("%s valid", kind) << kind << "pier_Open-2" << QString();
        QTest::addRow("%s spaces", kind) << kind << "pier open" << (variable ? characters : "");
        QTest::addRow("%s punctuation", kind) << kind << "pier!" << (variable ? characters : "");
        QTest::addRow("%s quote", kind) << kind << "pier\"open" << (variable ? characters : "");
        QTest::addRow("%s empty", kind) << kind << "" << ("A " + kindText + " needs a name.");
        QTest::addRow("%s taken", kind) << kind << "taken"
                                        << "named \"taken\" already";
    }
}

void TestNameField::ruleOnBothFields()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const NameRefusal rule = ruleOf(kind);
    const QString why = rule(name);
    // The data holds just a fragment of the message, so this is a contains() check. From here on
    // the full text in why is what the widgets must show.
    QVERIFY2(reason.isEmpty() ? why.isEmpty() : why.contains(reason), qPrintable(why));

    // The rename's question: Return takes only a name the rule takes.
    {
        StringInputDialog dialog(true, false, QStringLiteral("New name:"),
                                 QStringLiteral("pierOld"), QString(), QString(), QString(),
                                 nullptr);
        dialog.setNameRule(rule);
        dialog.show();
        // The visibility checks and key events below need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("inputBox"));
        auto *shown = dialog.findChild<QLabel *>(QStringLiteral("refusalText"));
        QVERIFY(field && shown);
        retype(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), name);
        // result() is Rejected until the dialog is accepted, so a dialog still open after a
        // refused name compares as false here.
        QCOMPARE(dialog.result() == QDialog::Accepted, why.isEmpty());
        QCOMPARE(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled(),
                 why.isEmpty());
        // A label in a hidden dialog is not visible either, so the dialog's own visibility is part
        // of the expected value.
        QCOMPARE(shown->isVisible(), !why.isEmpty() && dialog.isVisible());
        if (!why.isEmpty())
            QCOMPARE(shown->text(), why);
    }

    // A row's field in place: Return with a refused name keeps the field open, the name typed
    // and its reason beside it; the row keeps its name.
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("pierOld")));
    QTreeView view;
    view.setModel(&model);
    // The view does not own its delegate, so the delegate gets the view as parent. The lambda
    // refers to the local rule, which is declared earlier and so outlives the view.
    view.setItemDelegate(new NameRuleDelegate([&](const QModelIndex &) { return rule; }, &view));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setCurrentIndex(model.index(0, 0));
    // F2 edits the current row, so the current index has to be set first. The editor is created
    // inside the viewport, where the next line looks for it.
    QTest::keyClick(&view, Qt::Key_F2);
    auto *editor = view.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    retype(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's styled delegates queue the commit on Return, so pending events must run before the
    // model is read.
    QCoreApplication::processEvents();
    // An accepted name arrives trimmed. With "pier open", a goal's row ends as "pier open" while a
    // variable's row stays "pierOld".
    QCOMPARE(model.item(0)->text(), why.isEmpty() ? name.trimmed() : QStringLiteral("pierOld"));
    // The editor may be touched only after a refusal: once a name is accepted the view closes the
    // editor and disposes of it.
    if (!why.isEmpty()) {
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->text(), name);
        QCOMPARE(editor->toolTip(), why);
    }
}

// kept tells whether a field with the refused text must still be open after leaving.
void TestNameField::refusedFieldLeft_data()
{
    QTest::addColumn<QString>("leave");
    QTest::addColumn<bool>("kept");

    QTest::newRow("another row clicked") << "row" << true;
    QTest::newRow("another widget clicked") << "widget" << true;
    QTest::newRow("Escape") << "escape" << false;
}

// A row's field left with a refused name: clicking elsewhere opens it again with the name
// typed and its reason; Escape drops the name. The row keeps its name either way, and a name
// the rule takes, typed then, reaches it.
void TestNameField::refusedFieldLeft()
{
    QFETCH(QString, leave);
    QFETCH(bool, kept);
    const NameRefusal rule = ruleOf(QStringLiteral("variable"));
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("pierOld")));
    model.appendRow(new QStandardItem(QStringLiteral("gateOld")));
    QWidget window;
    // The layout makes the window the parent of both widgets, which then go with it; the model is
    // declared before the window and so outlives the view.
    auto *layout = new QVBoxLayout(&window);
    auto *view = new QTreeView;
    auto *other = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(other);
    view->setModel(&model);
    view->setItemDelegate(new NameRuleDelegate([&](const QModelIndex &) { return rule; }, view));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    view->setFocus();
    view->setCurrentIndex(model.index(0, 0));
    QTest::keyClick(view, Qt::Key_F2);
    QPointer<QLineEdit> editor = view->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // The space makes this a name the variable rule refuses.
    retype(editor, QStringLiteral("pier open"));

    if (leave == QLatin1String("row"))
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(model.index(1, 0)).center());
    else if (leave == QLatin1String("widget"))
        QTest::mouseClick(other, Qt::LeftButton);
    else
        QTest::keyClick(editor, Qt::Key_Escape);
    // Gives the event loop 20 ms for the field to close and, where expected, open again.
    QTest::qWait(20);
    QCOMPARE(model.item(0)->text(), QStringLiteral("pierOld"));
    QLineEdit *open = nullptr;
    // Searches anew because the reopened field may be another widget than the first, and a closed
    // one may linger hidden among the children.
    for (QLineEdit *field : view->viewport()->findChildren<QLineEdit *>()) {
        if (field->isVisible())
            open = field;
    }
    if (!kept) {
        QVERIFY(!open);
        return;
    }
    QVERIFY(open);
    // The field has to lie over the first row, even when the click went to the second.
    QCOMPARE(view->visualRect(model.index(0, 0)).contains(open->geometry().center()), true);
    QCOMPARE(open->text(), QStringLiteral("pier open"));
    QVERIFY(!open->toolTip().isEmpty());
    retype(open, QStringLiteral("pier_open"));
    QTest::keyClick(open, Qt::Key_Return);
    QTest::qWait(20);
    QCOMPARE(model.item(0)->text(), QStringLiteral("pier_open"));
    // The clicked row must not receive the name meant for the first one.
    QCOMPARE(model.item(1)->text(), QStringLiteral("gateOld"));
}

// Runs each private slot once per row of its _data() partner, under a QApplication.
QTEST_MAIN(TestNameField)
#include "tst_namefield.moc"
