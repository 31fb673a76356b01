#pragma once

#include <memory>
#include <string>

#include <QStringList>

class SceneEditorLibraries;

namespace ruravor {
class TsCall;
class TsFunction;
class TsParam;
class TsTriggerDef;
class TsVariant;
} // namespace ruravor

// A scene's stored calls bound to the functions of its editor libraries, as the trigger
// editor shows them, and back. One for each scene, over the scene's libraries.
class SceneScriptBinding
{
public:
    explicit SceneScriptBinding(const SceneEditorLibraries *libraries)
        : m_libraries(libraries)
    {
    }

    ruravor::TsCall *copyFunctionCall(const ruravor::TsFunction *function) const;
    // The call's library function with its arguments as parameter values; arguments beyond
    // the parameters are kept as further parameters. Null when the library lacks the function.
    ruravor::TsFunction *makeLibraryFunction(const ruravor::TsCall *call) const;
    // The call's library function, or for one the library lacks a stand-in holding its
    // arguments, as the trigger editor shows it.
    ruravor::TsFunction *boundOrStandIn(const ruravor::TsCall &call) const;
    // The trigger as the editor binds it to the libraries, which is how the scene stores it: a
    // call the library knows gets an argument for each parameter (the library's default where
    // it has none), a call it lacks stays as it is, fields the editor does not know go. The
    // names of the functions the library lacks, and of those called with more arguments than
    // they take, go to unknown and extra, each once. Null gives a new, empty trigger.
    std::unique_ptr<ruravor::TsTriggerDef> boundTrigger(const ruravor::TsTriggerDef *definition,
                                                        QStringList *unknown = nullptr,
                                                        QStringList *extra = nullptr) const;
    // Whether a parameter of such a function only keeps a stored argument beyond the library
    // function's own parameters, which the game's function does not take.
    static bool isExtraArgument(const ruravor::TsParam &param);
    // Unsets fn's parameters from index from on whose default nests a call already being
    // filled; the editor shows them as unset arguments.
    void unsetNestingDefaults(ruravor::TsFunction *fn, int from) const;

private:
    // Whether value, a library default of function, nests through the library's defaults a
    // call already being filled (function itself among them): filling it would never end.
    bool defaultNestsFilledCall(const std::string &function, const ruravor::TsVariant &value) const;
    const SceneEditorLibraries *m_libraries;
};
