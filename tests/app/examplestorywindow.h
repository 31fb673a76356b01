#pragma once

#include "appfixtures.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propertybrowser.h"
#include "scenedocument.h"
#include "testfiles.h"

#include <QGraphicsItem>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

// The window over a fresh copy of the example story for each test, opened on its "dockside"
// scene, and the map view's points a user clicks. A test class calls the set-up from its own
// initTestCase, init and cleanup slots.
class ExampleStoryWindow
{
protected:
    void setUpHome()
    {
        QVERIFY(m_home.isValid());
        useTemporaryHome(m_home.path());
        Q_INIT_RESOURCE(editor);
    }
    void copyExamples()
    {
        m_work.reset(new QTemporaryDir);
        QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", examples() + "/base"));
        QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));
    }
    void closeWindow()
    {
        m_window.reset();
        resetWindowTestState();
    }
    void openWindow()
    {
        writeSettings({ { "duskwirelDir", story() }, { "activeScene", "dockside" } },
                      { examples() });
        m_window.reset(new MainWindow(QString()));
        m_window->resize(1300, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
        QVERIFY(view());
        QCOMPARE(scene()->sceneName(), QStringLiteral("dockside"));
    }

    QString examples() const { return m_work->path() + "/examples"; }
    QString story() const { return examples() + "/story"; }
    MapView *view() const { return m_window->getMapView(); }
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    PropertyBrowser *dock() const { return m_window->findChild<PropertyBrowser *>(); }
    QUndoStack *stack() const { return m_window->sceneDocument()->undoStack(); }

    // A point where the map's own pick finds the item: on its art, not over a clear pixel or
    // another item in front.
    QPoint pointOf(const QGraphicsItem *item) const
    {
        const QRectF rect = item->sceneBoundingRect();
        for (double fy : { 0.7, 0.5, 0.85, 0.3 }) {
            for (double fx : { 0.5, 0.35, 0.65, 0.2, 0.8 }) {
                const QPoint point = view()->mapFromScene(
                    QPointF(rect.left() + rect.width() * fx, rect.top() + rect.height() * fy));
                if (view()->itemAtScenePoint(view()->mapToScene(point)) == item)
                    return point;
            }
        }
        return view()->mapFromScene(rect.center());
    }
    QPoint cellPoint(int x, int z) const
    {
        return view()->mapFromScene(QPointF(MapView::gridToScene(x, z)));
    }
    void click(const QPoint &at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *viewport = view()->viewport();
        QTest::mouseMove(viewport, at);
        QTest::mouseClick(viewport, Qt::LeftButton, modifiers, at);
    }

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};
