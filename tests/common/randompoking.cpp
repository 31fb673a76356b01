/*
 * Performs random user acts on the widgets of a window, for tests that poke at the program without
 * a script. pokeInside gathers the widgets that can be acted on, picks one and acts by its type,
 * with helpers for typing text, finding rows and dropping them; it returns a description of the
 * act. The random choices come from the caller's generator, so a seed repeats a run only while the
 * same widgets and rows turn up in the same order, and adding or moving a draw changes the acts
 * that follow it. Events are delivered synchronously, so an act that opens a blocking dialog or
 * menu returns only after something else has closed it.
 */
#include "randompoking.h"

#include "errormessagebox.h"

#include <cstdio>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {
// Off until setPokeTrace turns it on; trace() then writes to stderr.
bool g_trace = false;
}

void setPokeTrace(bool on)
{
    g_trace = on;
}

void trace(const QString &line)
{
    if (g_trace) {
        std::fprintf(stderr, "%s\n", qPrintable(line));
        // Flushed line by line, so that the last act is on record if the next one crashes.
        std::fflush(stderr);
    }
}

bool chance(QRandomGenerator &random, int percent)
{
    // The draw is 0 to 99, so 0 percent never holds, 100 always does, and 70 holds for 0 to 69.
    return int(random.bounded(100)) < percent;
}

QString describe(const QWidget *widget)
{
    QString name = widget->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(widget->metaObject()->className());
    return name;
}

// Types text as keys; a character beyond ASCII comes as a key event carrying that text, as an
// input method gives it.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        // Printable ASCII goes as ordinary key clicks. In "Düne" the D, n and e take this path,
        // while the ü falls through to the hand-made events below.
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        // Key code 0 stands for no particular key; the field takes the character from the event's
        // text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// What a user can act on inside one window: buttons, fields, lists and trees, tabs and
// sliders, as long as they are shown and enabled. The buttons that end a dialog are left to
// the answerer's ending.
QList<QWidget *> actionableWidgets(QWidget *root)
{
    QList<QWidget *> found;
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *widget : children) {
        // findChildren also returns the contents of child dialogs and menus, which are windows of
        // their own; the window comparison keeps the act inside root's window.
        if (!widget->isVisible() || !widget->isEnabled() || widget->window() != root->window())
            continue;
        QWidget *parent = widget->parentWidget();
        // The parts of a spin box, combo box or item view are not acted on by themselves.
        if (qobject_cast<QAbstractSpinBox *>(parent) || qobject_cast<QComboBox *>(parent))
            continue;
        if (qobject_cast<QDialogButtonBox *>(parent))
            continue;
        // A dock's own close and float buttons: docks are hidden and floated by their own step.
        if (widget->objectName().startsWith(QLatin1String("qt_dockwidget_")))
            continue;
        // Needed ahead of the test below, which takes a line edit whether it can be edited or not.
        if (auto *line = qobject_cast<QLineEdit *>(widget); line && line->isReadOnly())
            continue;
        // Header views come in here as well, since QHeaderView is an item view.
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget)
            || qobject_cast<QAbstractItemView *>(widget) || qobject_cast<QSlider *>(widget)
            || qobject_cast<QTabBar *>(widget))
            found.append(widget);
        else if (auto *text = qobject_cast<QTextEdit *>(widget); text && !text->isReadOnly())
            found.append(widget);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget);
                 plain && !plain->isReadOnly())
            found.append(widget);
    }
    return found;
}

// Indexes of an item view that a click can reach: the top rows and the children of the
// expanded ones, every column.
QList<QModelIndex> reachableIndexes(QAbstractItemView *view)
{
    QList<QModelIndex> indexes;
    QAbstractItemModel *model = view->model();
    if (!model)
        return indexes;
    auto *tree = qobject_cast<QTreeView *>(view);
    std::function<void(const QModelIndex &)> collect = [&](const QModelIndex &parent) {
        const int rows = model->rowCount(parent);
        // The limit is checked once per row, so a row is always added whole and the list may run a
        // little over: with three columns, 133 rows give 399 indexes and one more row makes 402.
        for (int row = 0; row < rows && indexes.size() < 400; ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                if (tree && tree->isColumnHidden(column))
                    continue;
                indexes.append(model->index(row, column, parent));
            }
            // Children and the expanded state are looked up on column 0, whatever columns are
            // shown. Views other than trees give their top rows only.
            const QModelIndex first = model->index(row, 0, parent);
            if (tree && tree->isExpanded(first))
                collect(first);
        }
    };
    // Starts at the view's own root, which need not be the root of the model.
    collect(view->rootIndex());
    return indexes;
}

// Drops the dragged rows of a view onto another of its rows, as a drag within the view does.
void dropWithin(QAbstractItemView *view, const QModelIndex &from, const QPoint &to)
{
    // mimeData hands its object over to the caller and may return null when the rows give nothing
    // to drag. The events below hold only a plain pointer to it, so it has to live until the drop
    // has been handled.
    std::unique_ptr<QMimeData> data(view->model()->mimeData({ from }));
    if (!data)
        return;
    QWidget *viewport = view->viewport();
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(to, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(to, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // The view decides on the move event whether this spot takes the data, so a refused move ends
    // the drag without a drop.
    if (!move.isAccepted())
        return;
    // Uses the action the view settled on during the move, out of the two offered.
    QDropEvent drop(to, move.dropAction(), data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
}

// One act of a user on a random widget inside root; what was done, or empty when there was
// nothing to act on. The widget may be gone afterwards.
QString pokeInside(QWidget *root, QRandomGenerator &random)
{
    // Gathered anew for each act, as the one before may have shown, hidden or deleted widgets.
    const QList<QWidget *> widgets = actionableWidgets(root);
    if (widgets.isEmpty())
        return QString();
    QWidget *widget = pickFrom(random, widgets);
    // Taken before the act, because the returned text needs it when the widget may already be
    // deleted.
    const QString name = describe(widget);
    trace(QStringLiteral("    poke %1 in %2").arg(name, describe(root)));
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        return QStringLiteral("click %1").arg(name);
    }
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget)) {
        static const QStringList numbers = { "0", "1", "3", "-2", "12.5", "250", "99999" };
        const QString typed = pickFrom(random, numbers);
        spin->selectAll();
        QTest::keyClicks(spin, typed);
        // Half the time the typed number is left without Return, so that later acts also meet a
        // field whose edit was not explicitly committed.
        if (chance(random, 50))
            QTest::keyClick(spin, Qt::Key_Return);
        return QStringLiteral("type %1 into %2").arg(typed, name);
    }
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        static const QStringList texts = { "",     "Gate", "harbour_2", "a b/c",   "..",
                                           "Düne", "1e30", "-1",        "%1 <b>&", "x" };
        QString typed = pickFrom(random, texts);
        // The pick "x" stands for a long text: it becomes 20 to 299 letters, as the upper bound is
        // exclusive.
        if (typed == QLatin1String("x"))
            typed = QString(int(random.bounded(20, 300)), QLatin1Char('x'));
        // Otherwise the text goes in at the cursor, joining what the field already holds. The
        // empty pick types nothing in either case.
        if (chance(random, 70))
            line->selectAll();
        typeText(line, typed);
        // The second chance is drawn only when the first fails: Return comes in 40 percent of
        // cases, Tab in 30 percent of the other 60, which is 18, and neither in the remaining 42.
        if (chance(random, 40))
            QTest::keyClick(line, Qt::Key_Return);
        else if (chance(random, 30))
            QTest::keyClick(line, Qt::Key_Tab);
        // Cut to 20 characters to keep the long text out of the description.
        return QStringLiteral("type '%1' into %2").arg(typed.left(20), name);
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        // lineEdit() is null for a combo box that is not editable, so that test has to come first.
        if (combo->isEditable() && chance(random, 30)) {
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo, QStringLiteral("Other"));
            QTest::keyClick(combo, Qt::Key_Return);
            return QStringLiteral("type into combo %1").arg(name);
        }
        // One to three presses, the upper bound being exclusive.
        const int presses = int(random.bounded(1, 4));
        const Qt::Key key = chance(random, 70) ? Qt::Key_Down : Qt::Key_Up;
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(combo, key);
        return QStringLiteral("choose in combo %1").arg(name);
    }
    // Has to stand before the item view branch, which would also match a header and look for rows
    // in it.
    if (auto *header = qobject_cast<QHeaderView *>(widget)) {
        if (header->count() == 0)
            return QStringLiteral("empty header %1").arg(name);
        const int section = int(random.bounded(header->count()));
        // The middle of the section along the header: one that starts at 120 and is 80 wide is
        // clicked at 160. The point below puts this on x or y according to the orientation.
        const int at = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        const QPoint point = header->orientation() == Qt::Horizontal
            ? QPoint(at, header->height() / 2)
            : QPoint(header->width() / 2, at);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        return QStringLiteral("click section %1 of %2").arg(section).arg(name);
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        const QList<QModelIndex> indexes = reachableIndexes(view);
        if (indexes.isEmpty())
            return QStringLiteral("empty view %1").arg(name);
        const QModelIndex index = pickFrom(random, indexes);
        // Scrolled to first, since the rectangle is in viewport coordinates and the clicks below
        // need the row in view.
        view->scrollTo(index);
        const QRect rect = view->visualRect(index);
        if (rect.isEmpty())
            return QStringLiteral("view %1: row not shown").arg(name);
        QWidget *viewport = view->viewport();
        // One draw shares out the acts: 0 to 49 click, 50 to 61 double-click, 62 to 71 press a
        // key, 72 to 89 open the context menu and 90 to 99 drag. Where the view or its viewport
        // takes no drops, the last range opens the context menu too.
        const int how = int(random.bounded(100));
        if (how < 50) {
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rect.center());
            return QStringLiteral("click row %1 of %2").arg(index.row()).arg(name);
        }
        if (how < 62) {
            QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, rect.center());
            return QStringLiteral("double-click row %1 of %2").arg(index.row()).arg(name);
        }
        if (how < 72) {
            // The click makes the row current, so that the key sent to the view applies to it.
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rect.center());
            static const QList<int> keys = { Qt::Key_Right, Qt::Key_Left, Qt::Key_Delete,
                                             Qt::Key_F2, Qt::Key_Return };
            const int key = pickFrom(random, keys);
            QTest::keyClick(view, Qt::Key(key));
            return QStringLiteral("key %1 on row %2 of %3").arg(key).arg(index.row()).arg(name);
        }
        if (how < 90 || !view->acceptDrops() || !viewport->acceptDrops()) {
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rect.center());
            // Sent by hand because a simulated right click does not itself produce a context menu
            // event. It carries the position twice, within the viewport and on the screen.
            QContextMenuEvent menu(QContextMenuEvent::Mouse, rect.center(),
                                   viewport->mapToGlobal(rect.center()));
            QApplication::sendEvent(viewport, &menu);
            return QStringLiteral("context menu on row %1 of %2").arg(index.row()).arg(name);
        }
        // Drawn from the same list, so the target can be the dragged row itself. If the target has
        // no rectangle, the drop falls on the source row.
        const QModelIndex target = pickFrom(random, indexes);
        const QRect targetRect = view->visualRect(target);
        dropWithin(view, index, targetRect.isEmpty() ? rect.center() : targetRect.center());
        return QStringLiteral("drag row %1 to row %2 of %3")
            .arg(index.row())
            .arg(target.row())
            .arg(name);
    }
    if (auto *slider = qobject_cast<QSlider *>(widget)) {
        // A page step one way or a single step the other, at even odds.
        QTest::keyClick(slider, chance(random, 50) ? Qt::Key_PageUp : Qt::Key_Left);
        return QStringLiteral("slide %1").arg(name);
    }
    if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
        if (tabs->count() > 0) {
            const QRect rect = tabs->tabRect(int(random.bounded(tabs->count())));
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, rect.center());
        }
        return QStringLiteral("tab of %1").arg(name);
    }
    // A text field: typed into where the user clicked.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    // Only the editable text widgets are left at this point. The lone line break is turned into a
    // Return key by typeText.
    static const QStringList texts = { "A line.", "\n", "[b]bold[/b] text", "ünïcode" };
    typeText(widget, pickFrom(random, texts));
    return QStringLiteral("type into %1").arg(name);
}
