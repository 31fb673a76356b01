#pragma once

#include "contentpacklocation.h"

#include <QLatin1String>
#include <QString>

// How one file of the pack at this location is read: a folder's file as its name says, since a
// text pack may hold a ".bytes" file (and a built one a ".txt"); an archive's entries as their
// pack's.
inline ContentPackLocation FileReadLocation(ContentPackLocation pack, const QString &path)
{
    if (!pack.zipped)
        pack.binary = path.endsWith(QLatin1String(".bytes"));
    return pack;
}
