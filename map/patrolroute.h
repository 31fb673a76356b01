#pragma once

#include <QList>
#include <QString>

class PatrolRouteNode;
class QStandardItem;

namespace ruravor {
class PathRoute;
}

// An ordered chain of cells for actors to walk along; it owns its nodes.
class PatrolRoute
{
public:
    explicit PatrolRoute(const ruravor::PathRoute *stored);
    ~PatrolRoute();
    PatrolRoute(const PatrolRoute &) = delete;
    PatrolRoute &operator=(const PatrolRoute &) = delete;

    ruravor::PathRoute *writeToPathRoute() const;
    void relabelNodes();
    void setDimState(int state);
    void setName(const QString &name);
    void setPathType(int type);
    void setCanMoveBeyondNode(bool canMove);

    QList<PatrolRouteNode *> nodes;
    int pathType = 0;
    QString name = QStringLiteral("New Patrol Route");
    QString idRef;
    bool canMoveBeyondNode = false;
    QStandardItem *row = nullptr;
};
