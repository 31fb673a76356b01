/*
 * Builds a pack on disk in three steps: the project file, then the prop families with their
 * pictures, then one map whose instances refer to those families. The text "family" plus a number
 * below families ties the steps together, so the definitions and the map have to count alike. A
 * failed write ends the work with an empty path and leaves the files written so far in place.
 */
#pragma once

#include "benchsupport.h"
#include "ruravor.pb.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QString>

// A pack of prop families (four views, one 80 px picture each) and one map, data/maps/bench,
// placing the given number of them at random cells; the map's path, or empty.
inline QString writePropMapPack(const QString &root, const QString &packId, const char *packName,
                                int props, int families, int cells)
{
    ruravor::ProjectDef project;
    project.set_project_id(packId.toStdString());
    project.set_project_name(packName);
    project.set_project_version("1.0");
    if (!writeText(root + QStringLiteral("/project.cpack.txt"), project))
        return QString();
    // QImage::save creates no folders, so the picture folder has to exist before the first family.
    QDir().mkpath(root + QStringLiteral("/art/props"));
    for (int f = 0; f < families; ++f) {
        const QString name = QStringLiteral("family%1").arg(f);
        ruravor::PropDef def;
        def.set_ui_name(name.toStdString());
        // The layers go round in fives: family 7 lands on layer 2.
        def.set_maplayer(ruravor::MapLayer(f % 5));
        for (int orientation = 0; orientation < 4; ++orientation) {
            ruravor::PropView *view = def.add_views();
            view->set_orientation(ruravor::Orientation(orientation));
            // The definition names its picture relative to "art", so the same text serves for the
            // file name below.
            const QString image = QStringLiteral("props/%1_%2.png").arg(name).arg(orientation);
            view->mutable_texture()->set_filename(image.toStdString());
            view->mutable_grid_data()->set_width(1);
            view->mutable_grid_data()->set_depth(1);
            QImage pixels(80, 80, QImage::Format_ARGB32);
            pixels.fill(QColor::fromHsv((f * 7) % 360, 200, 200, 230));
            if (!pixels.save(root + QStringLiteral("/art/") + image))
                return QString();
        }
        if (!writeText(root + QStringLiteral("/data/props/%1.pb.txt").arg(name), def))
            return QString();
    }
    ruravor::MapDef map;
    // A fixed seed gives the same map for the same arguments; another draw inside the loop would
    // change the instances after it.
    QRandomGenerator random(11);
    for (int i = 0; i < props; ++i) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name(QStringLiteral("family%1").arg(random.bounded(families)).toStdString());
        prop->set_orientation(ruravor::Orientation(random.bounded(4)));
        // Whole cells from 0 to cells - 1; two props may share one.
        prop->mutable_gridpoint()->set_x(float(random.bounded(cells)));
        prop->mutable_gridpoint()->set_z(float(random.bounded(cells)));
    }
    const QString path = root + QStringLiteral("/data/maps/bench.qvm.txt");
    return writeText(path, map) ? path : QString();
}
