#pragma once

// A user's random acts on widgets, for seeded random sessions over the window.
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QRandomGenerator>
#include <QString>

class QAbstractItemView;
class QWidget;

// trace() prints each act when on (off by default).
void setPokeTrace(bool on);
void trace(const QString &line);

bool chance(QRandomGenerator &random, int percent);
template<typename T> const T &pickFrom(QRandomGenerator &random, const QList<T> &list)
{
    return list.at(int(random.bounded(qsizetype(list.size()))));
}
QString describe(const QWidget *widget);
// Types text as keys; a character beyond ASCII comes as a key event carrying that text, as an
// input method gives it.
void typeText(QWidget *widget, const QString &text);
// What a user can act on inside one window (shown and enabled); the buttons that end a dialog
// are left out.
QList<QWidget *> actionableWidgets(QWidget *root);
QList<QModelIndex> reachableIndexes(QAbstractItemView *view);
void dropWithin(QAbstractItemView *view, const QModelIndex &from, const QPoint &to);
// One act of a user on a random widget inside root; what was done, or empty when there was
// nothing to act on. The widget may be gone afterwards.
QString pokeInside(QWidget *root, QRandomGenerator &random);
