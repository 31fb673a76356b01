#pragma once

#include <optional>
#include <string>

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// The scene's data beside its map as stored messages: triggers, variables, events, goals, the
// scene's own tags, its properties, and (when a change reaches them) the messages of its actors
// and props. A full state holds every part; each side of an undo step holds only the parts the
// step changed.
struct SceneDataState
{
    // The triggers' object ids in row order; set whenever a trigger part is.
    bool hasTriggerOrder = false;
    QStringList triggerOrder;
    // Each trigger by object id; no value: there is no such trigger on this side.
    QHash<QString, std::optional<std::string>> triggers;
    // Variables, events, goals and the scene's own tags, as one scene message.
    bool hasLists = false;
    std::string lists;
    // Every tag in the order of the list, carried with the lists and the objects so that a
    // tag put back takes its place again; never a part of its own.
    QStringList tags;
    // The scene's properties, as one scene message.
    bool hasSettings = false;
    std::string settings;
    // Object messages by unique number.
    QMap<int, std::string> objects;

    bool isEmpty() const
    {
        return !hasTriggerOrder && triggers.isEmpty() && !hasLists && !hasSettings
            && objects.isEmpty();
    }
};
