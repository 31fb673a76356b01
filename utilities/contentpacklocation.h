#pragma once

#include <QString>

class UnZip;

// Where one content pack lives and how its files are read. A plain value: copies share the
// archive reader, which belongs to the content-pack registry and is never closed here.
struct ContentPackLocation
{
    QString rootPath; // the pack's folder, or its ".zip"/".cpz" archive; no trailing "/"
    QString archivePrefix; // folder of the pack inside its archive, ending in "/"; else empty
    QString projectFilePath; // path through which the project file loads with this record
    QString name; // project_name of the pack's project
    QString id; // project_id of the pack's project; the registry key
    bool binary = false; // data files are ".bytes"
    bool readOnly = false; // the project's read_only flag
    bool zipped = false; // set exactly when zip is not null
    UnZip *zip = nullptr; // open reader of an archive pack, owned by the registry
};
