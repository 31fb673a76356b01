#pragma once

#include "projectfile.h"

#include <memory>
#include <string>
#include <unordered_map>

#include <QMap>
#include <QString>

namespace google::protobuf {
class Message;
} // namespace google::protobuf

namespace ruravor {
class TsFunction;
class TsLibrary;
class TsType;
} // namespace ruravor

// Merges each listed library file into target, in the map's order; a file that does not load
// is skipped with the warning and its path.
void MergeLibraryFiles(google::protobuf::Message *target, const QMap<QString, ProjectFile> &files,
                       const char *warning);

// The trigger library files of the packs in play (the window's open packs and the active one),
// keyed by file name, a later pack's file replacing an earlier one of the same name.
QMap<QString, ProjectFile> TriggerLibraryFilesInPlay();

// The trigger library files of the packs whose files the project index holds (after a
// validation's discovery: the validated pack and its dependencies), keyed as above with the
// pack of activePackId last.
QMap<QString, ProjectFile> IndexedTriggerLibraryFiles(const QString &activePackId);

// The merged trigger libraries that scripts are checked against: every function and type by
// name, the ones hidden from the editor's menus included (the game still runs them). Of two
// functions or types of one name the later one counts, as in the editor.
class SceneScriptLibrary
{
public:
    SceneScriptLibrary();
    explicit SceneScriptLibrary(const ruravor::TsLibrary &library);
    ~SceneScriptLibrary();

    static SceneScriptLibrary fromFiles(const QMap<QString, ProjectFile> &files);

    const ruravor::TsFunction *function(const std::string &name) const;
    const ruravor::TsType *type(const std::string &name) const;
    // Whether a value of type given fits a parameter of type wanted: the same name, or one is
    // the other's base type (through the library's baseTypeName chain).
    bool fits(const std::string &given, const std::string &wanted) const;
    bool isEmpty() const { return m_functions.empty(); }

private:
    bool derives(const std::string &type, const std::string &base) const;

    std::shared_ptr<const ruravor::TsLibrary> m_library;
    std::unordered_map<std::string, const ruravor::TsFunction *> m_functions;
    std::unordered_map<std::string, const ruravor::TsType *> m_types;
};
