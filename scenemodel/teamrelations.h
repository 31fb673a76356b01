#pragma once

#include <QList>
#include <QStringList>

// The scene's teams in order and one relation row per team (0 neutral, 1 enemy).
class TeamRelations
{
public:
    QStringList teamNames;
    QList<QList<int>> relationRows;
};
