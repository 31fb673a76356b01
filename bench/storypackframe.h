#pragma once

#include "benchsupport.h"
#include "ruravor.pb.h"

#include <initializer_list>
#include <string>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

// A function of a benchmark's trigger library: its parameters are named p0, p1, ...; the first
// is a string, the others of laterParamType.
struct BenchFunction
{
    const char *name;
    const char *group;
    int params;
};

inline void addBenchFunction(ruravor::TsLibrary *library, const BenchFunction &function,
                             const char *laterParamType)
{
    ruravor::TsFunction *fn = library->add_functions();
    fn->set_name(function.name);
    fn->set_group(function.group);
    fn->set_grammartext(std::string(function.name) + " with its words");
    fn->set_tooltiptext("A function of the bench library.");
    for (int i = 0; i < function.params; ++i) {
        ruravor::TsParam *param = fn->add_params();
        param->set_name("p" + std::to_string(i));
        param->set_typename_(i == 0 ? "string" : laterParamType);
    }
}

// What every story benchmark pack holds besides its own content: the project file of
// "benchpack", a trigger library of the given functions, the player's icon and spawner props
// with their image, and the empty map "bench".
inline void writeStoryPackFrame(const QString &root, std::initializer_list<BenchFunction> functions,
                                const char *laterParamType)
{
    const QString data = root + "/data";
    ruravor::ProjectDef project;
    project.set_project_id("benchpack");
    project.set_project_name("Bench");
    project.set_project_version("1.0.0");
    project.set_has_story(true);
    writeText(root + "/project.cpack.txt", project);

    ruravor::TsLibrary library;
    for (const BenchFunction &function : functions)
        addBenchFunction(&library, function, laterParamType);
    writeText(data + "/misc/bench.tlib.txt", library);

    ruravor::PropDef player;
    player.set_ui_name("Player");
    ruravor::PropView *view = player.add_views();
    view->set_orientation(ruravor::ORIENTATION_S);
    view->mutable_texture()->set_filename("player.png");
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::darkGray);
    QDir().mkpath(root + "/art");
    image.save(root + "/art/player.png");
    writeText(data + "/props/chars_icon_playerIcon.pb.txt", player);
    writeText(data + "/props/system_spawner_playerSpawner.pb.txt", player);
    ruravor::MapDef map;
    map.set_name("bench");
    writeText(data + "/maps/bench.qvm.txt", map);
}
