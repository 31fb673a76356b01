// The prop editor's view images: importing them by name, flipping and removing views, and
// measuring a view's box from its image.

#include "contentpackregistry.h"
#include "editorcontext.h"
#include "fileoperations.h"
#include "imagegeometry.h"
#include "projectfileindex.h"
#include "propeditor.h"
#include "propertybrowser/qdimension.h"
#include "propertybrowser/qtvariantproperty.h"
#include "propertybrowser/qvector3.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_propeditor.h"

#include <cmath>
#include <functional>

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineF>

namespace {

const char *const InvalidNameText =
    "Warning: This image file has an invalid file name. Please check if the file name follows "
    "the structure, <tileset>_<group>_<name>_<orientation>.png";

// Own and mirror letters by orientation (N, E, S, W).
const char OwnLetter[4] = { 'n', 'e', 's', 'w' };
const char MirrorLetter[4] = { 'w', 's', 'e', 'n' };
const char *const OrientationNames[4] = { "ORIENTATION_N", "ORIENTATION_E", "ORIENTATION_S",
                                          "ORIENTATION_W" };

const double TileEdge = 44.721;
const double EdgeCosine = 0.894388560484095;
const double EdgeSine = 0.44729085247923717;
const double HeightFactor = 0.894427191;
const int SideThreshold = 15;
const int DiagonalThreshold = 45;

// The texture name of an image file: its tileset folder and the file name.
QString textureName(const QString &fileName)
{
    const QString tileset = fileName.section(QLatin1Char('_'), 0, 0);
    return fileName.contains(QLatin1Char('_')) && !tileset.isEmpty()
        ? tileset + QLatin1Char('/') + fileName
        : fileName;
}

QPointF intersection(const QLineF &a, const QLineF &b)
{
    QPointF point;
    if (a.intersects(b, &point) == QLineF::NoIntersection)
        return QPointF(0, 0);
    return point;
}

} // namespace

// --- Import ---

void PropEditor::importImage(QString path)
{
    importViewImages(path);
}

void PropEditor::on_textureBrowseButton_clicked()
{
    const QString start = EditorContext::instance()->activeProjectPath() + QStringLiteral("/art/");
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open File"), start, tr("Images (*.png *.jpg)"));
    qDebug() << "texbrowse file:" << path;
    if (!path.isEmpty())
        importImage(path);
}

void PropEditor::importViewImages(const QString &path)
{
    if (!propDef)
        return;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    QString folder = path.left(slash + 1);
    const QString fileName = path.mid(slash + 1);
    QStringList parts = fileName.split(QLatin1Char('_'));
    const QString tileset = parts.value(0);
    // The tileset names an art folder: "." and ".." name none.
    if (parts.size() < 4 || tileset == QLatin1String(".") || tileset == QLatin1String("..")) {
        Reporter::instance()->warningBox(QString(), QLatin1String(InvalidNameText));
        return;
    }
    const QString relative = tileset.isEmpty() ? fileName : tileset + QLatin1Char('/') + fileName;

    const QString root = EditorContext::instance()->activeProjectPath();
    const QString packId = EditorContext::instance()->activeProjectId();
    const bool zipped = ContentPackRegistry()->value(packId).zipped;
    const QString sourceFolder = slash >= 0 ? path.left(slash) : QString();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const bool inRoot = QDir::cleanPath(sourceFolder) == QDir::cleanPath(root)
        || (!canonicalRoot.isEmpty()
            && QFileInfo(sourceFolder).canonicalFilePath() == canonicalRoot);
    // Without an active pack there is no art folder to copy into.
    if (!root.isEmpty() && !inRoot) {
        const QString artFolder = QStringLiteral("/art/") + tileset;
        const QString copy = root + QStringLiteral("/art/") + relative;
        ProjectFileIndex *index = ProjectFileIndex::instance();
        if (CopyFile(path, copy))
            index->addFile(ProjectFileIndex::fileKey(fileName), packId, artFolder, copy, false,
                           zipped);
        folder = root + QStringLiteral("/art/") + tileset + QLatin1Char('/');
        QString twinSource = path, twin = copy;
        twinSource.replace(QLatin1String(".png"), QLatin1String("@2x.png"));
        twin.replace(QLatin1String(".png"), QLatin1String("@2x.png"));
        if (CopyFile(twinSource, twin))
            index->addFile(ProjectFileIndex::fileKey(QFileInfo(twin).fileName()), packId, artFolder,
                           twin, false, zipped);
    }

    for (int orientation = 0; orientation < 4; ++orientation) {
        qDebug().noquote() << "generating for" << OrientationNames[orientation];
        const auto candidate = [&](char letter) {
            QStringList named = parts;
            named[3] = QString(QLatin1Char(letter));
            QString name = folder + named.join(QLatin1Char('_'));
            name.remove(QLatin1String(".png"));
            return name + QStringLiteral(".png");
        };
        const QString own = candidate(OwnLetter[orientation]);
        const QString mirror = candidate(MirrorLetter[orientation]);
        if (QFileInfo::exists(own))
            setViewFromImage(own, orientation, false);
        else if (QFileInfo::exists(mirror))
            setViewFromImage(mirror, orientation, true);
    }
    refreshViews();
}

void PropEditor::setViewFromImage(const QString &path, int orientation, bool flip)
{
    ruravor::PropView *view = findView(orientation);
    if (!view)
        view = addView(orientation);
    ruravor::TextureRef *texture = view->mutable_texture();
    texture->set_filename(ToStdString(textureName(path.section(QLatin1Char('/'), -1))));
    texture->set_flip_horizontal(flip);

    bool measured = false;
    const ruravor::Dimension box = calcViewBounds(view, &measured);
    if (measured) {
        const int width = qBound(0, int(std::ceil(box.width() - 0.25)), int(MaxFootprintSide));
        const int depth = qBound(0, int(std::ceil(box.depth() - 0.25)), int(MaxFootprintSide));
        ruravor::GridData *grid = view->mutable_grid_data();
        grid->set_width(width);
        grid->set_depth(depth);
        grid->clear_flagmap();
        const bool floor = texture->filename().find("floor") != std::string::npos;
        for (int cell = 0; cell < width * depth; ++cell)
            grid->add_flagmap(floor ? 0 : ruravor::IMPASSABLE);

        if (QtVariantProperty *row = viewRow(orientation, tr("Render Bounds")))
            row->setValue(QVariant::fromValue(QDimension(box.width(), box.depth(), box.height())));
        if (QtVariantProperty *row = viewRow(orientation, tr("Grid Tiles Width")))
            row->setValue(width);
        if (QtVariantProperty *row = viewRow(orientation, tr("Grid Tiles Depth")))
            row->setValue(depth);
    }

    const QStringList parts = splitPropName(path);
    if (parts.size() == 1) {
        setGeneralValue(tr("Internal Name"), parts.at(0));
    } else if (parts.size() >= 3) {
        setGeneralValue(tr("Tileset"), parts.at(0));
        setGeneralValue(tr("Category"), parts.at(1));
        setGeneralValue(tr("Internal Name"), parts.mid(2).join(QLatin1Char('_')));
    }
}

ruravor::PropView *PropEditor::addView(int orientation)
{
    ruravor::PropView *view = propDef->add_views();
    view->set_orientation(ruravor::Orientation(orientation));
    ruravor::Dimension *bounds = view->mutable_render()->mutable_bounds();
    ruravor::Vector *offset = view->mutable_render()->mutable_offset();
    if (QtVariantProperty *row = viewRow(orientation, tr("Render Bounds")))
        propertyFields.insert(row, bounds);
    if (QtVariantProperty *row = viewRow(orientation, tr("Render Offset")))
        propertyFields.insert(row, offset);
    return view;
}

void PropEditor::setViewTextureFlip(ruravor::PropView *view, bool flip)
{
    if (!view || view->texture().flip_horizontal() == flip)
        return;
    view->mutable_texture()->set_flip_horizontal(flip);
    refreshViews();
}

void PropEditor::removeViewAt(int index)
{
    if (!propDef || index < 0 || index >= propDef->views_size())
        return;
    google::protobuf::RepeatedPtrField<ruravor::PropView> *views = propDef->mutable_views();
    ruravor::PropView *removed = views->Mutable(index);
    const int orientation = removed->orientation();
    // Rows bound into the removed view forget it before it is freed.
    if (removed->has_render()) {
        const void *bounds = &removed->render().bounds();
        const void *offset = &removed->render().offset();
        for (auto it = propertyFields.begin(); it != propertyFields.end();) {
            if (it.value() == bounds || it.value() == offset)
                it = propertyFields.erase(it);
            else
                ++it;
        }
    }
    views->SwapElements(index, views->size() - 1);
    views->DeleteSubrange(views->size() - 1, 1);
    // With no view left for the orientation its rows show nothing, as for a prop without one.
    if (!findView(orientation)) {
        if (QtVariantProperty *row = viewRow(orientation, tr("Render Bounds")))
            row->setValue(QVariant::fromValue(QDimension()));
        if (QtVariantProperty *row = viewRow(orientation, tr("Render Offset")))
            row->setValue(QVariant::fromValue(QVector3()));
        for (const char *label :
             { "Grid Tiles Width", "Grid Tiles Depth", "Normals Preset", "Lighting" })
            if (QtVariantProperty *row = viewRow(orientation, tr(label)))
                row->setValue(0);
    }
    refreshViews();
}

void PropEditor::on_northTextureRemove_clicked()
{
    removeViewAt(findViewIndex(ruravor::ORIENTATION_N));
}

void PropEditor::on_eastTextureRemove_clicked()
{
    removeViewAt(findViewIndex(ruravor::ORIENTATION_E));
}

void PropEditor::on_southTextureRemove_clicked()
{
    removeViewAt(findViewIndex(ruravor::ORIENTATION_S));
}

void PropEditor::on_westTextureRemove_clicked()
{
    removeViewAt(findViewIndex(ruravor::ORIENTATION_W));
}

void PropEditor::on_northTextureFlipCheckBox_toggled(bool checked)
{
    setViewTextureFlip(findView(ruravor::ORIENTATION_N), checked);
}

void PropEditor::on_eastTextureFlipCheckBox_toggled(bool checked)
{
    setViewTextureFlip(findView(ruravor::ORIENTATION_E), checked);
}

void PropEditor::on_southTextureFlipCheckBox_toggled(bool checked)
{
    setViewTextureFlip(findView(ruravor::ORIENTATION_S), checked);
}

void PropEditor::on_westTextureFlipCheckBox_toggled(bool checked)
{
    setViewTextureFlip(findView(ruravor::ORIENTATION_W), checked);
}

// --- Bounds ---

ruravor::Dimension PropEditor::calcViewBounds(ruravor::PropView *view, bool *measured)
{
    *measured = false;
    ruravor::Dimension box;
    const QString fileName = QFileInfo(FromStdString(view->texture().filename())).fileName();
    QImage image;
    // Nothing is measured from the broken-image picture, nor from an image without two
    // columns and rows to measure between.
    if (!loadImage(fileName, false, false, &image))
        return box;
    const int w = image.width(), h = image.height();
    if (w < 2 || h < 2) {
        Reporter::instance()->warningBox(
            QString(), QStringLiteral("Warning: Error in calculating bounding box for image."));
        return box;
    }
    const int r = w - 1, b = h - 1;

    // Each family keeps the first segment that meets the image, else its last candidate.
    bool anyFound = false;
    const auto scan = [&](int count, const std::function<QLine(int)> &segment, int threshold) {
        QLine last(0, 0, 0, 0);
        for (int i = 0; i < count; ++i) {
            last = segment(i);
            if (FindFirstOpaquePixel(image, last, nullptr, threshold)) {
                anyFound = true;
                return last;
            }
        }
        return last;
    };
    const int diagonals = h >= 3 ? h - 2 : 0;
    const QLine left = scan(
        w - 1, [&](int i) { return QLine(i, 0, i, b); }, SideThreshold);
    const QLine right = scan(
        w - 1, [&](int i) { return QLine(r - i, 0, r - i, b); }, SideThreshold);
    const QLine topLeft = scan(
        diagonals, [&](int i) { return QLine(0, i + 1, 2 * (i + 1), 0); }, DiagonalThreshold);
    const QLine bottomRight = scan(
        diagonals, [&](int i) { return QLine(r, b - (i + 1), r - 2 * (i + 1), b); },
        DiagonalThreshold);
    const QLine topRight = scan(
        diagonals, [&](int i) { return QLine(r, i + 1, r - 2 * (i + 1), 0); }, DiagonalThreshold);
    const QLine bottomLeft = scan(
        diagonals, [&](int i) { return QLine(0, b - (i + 1), 2 * (i + 1), b); }, DiagonalThreshold);
    if (!anyFound)
        Reporter::instance()->warningBox(
            QString(), QStringLiteral("Warning: Error in calculating bounding box for image."));

    const QPointF leftTop = intersection(QLineF(left), QLineF(topLeft));
    const QPointF leftBottom = intersection(QLineF(left), QLineF(bottomLeft));
    const QPointF rightTop = intersection(QLineF(right), QLineF(topRight));
    const QPointF rightBottom = intersection(QLineF(right), QLineF(bottomRight));
    const QPointF top = intersection(QLineF(topLeft), QLineF(topRight));
    const QPointF bottom = intersection(QLineF(bottomLeft), QLineF(bottomRight));

    const double rightBottomEdge = QLineF(rightBottom, bottom).length();
    const double leftTopEdge = QLineF(leftTop, top).length();
    const double leftBottomEdge = QLineF(leftBottom, bottom).length();
    const double rightTopEdge = QLineF(rightTop, top).length();
    const double d1 = qMax(rightBottomEdge, leftTopEdge);
    const bool f1 = rightBottomEdge >= leftTopEdge;
    const double d2 = qMax(leftBottomEdge, rightTopEdge);
    const bool f2 = leftBottomEdge >= rightTopEdge;
    const double d3 =
        qMax(QLineF(leftTop, leftBottom).length(), QLineF(rightTop, rightBottom).length());

    const QPointF centre = (top + bottom) / 2.0;
    const double halfHeight = (EdgeSine * d1 + EdgeSine * d2 + d3) / 2.0;
    const double upper = centre.y() - halfHeight;
    const double lower = centre.y() + halfHeight;
    double leftSide, rightSide;
    if (!f1 && f2) {
        leftSide = leftTop.x();
        rightSide = centre.x() + EdgeCosine * (d1 + d2) / 2.0;
    } else {
        leftSide = centre.x() - EdgeCosine * (d1 + d2) / 2.0;
        rightSide = rightTop.x();
    }

    double boxWidth = std::ceil(100.0 * d1 / TileEdge) / 100.0;
    double boxDepth = std::ceil(100.0 * d2 / TileEdge) / 100.0;
    const double boxHeight = std::ceil(100.0 * d3 / TileEdge / HeightFactor) / 100.0;
    if (view->texture().flip_horizontal())
        std::swap(boxWidth, boxDepth);
    box.set_width(float(boxWidth));
    box.set_height(float(boxHeight));
    box.set_depth(float(boxDepth));

    ruravor::Rect *uv = view->mutable_texture()->mutable_uv_rect();
    const double x = leftSide / r, y = upper / b;
    uv->set_x(float(x));
    uv->set_y(float(y));
    uv->set_width(float(rightSide / r - x));
    uv->set_height(float(lower / b - y));

    view->mutable_mesh()->mutable_bounds()->CopyFrom(box);
    regenerateMesh(view);
    *measured = true;
    return box;
}

void PropEditor::on_calcBoundsButton_clicked()
{
    if (!propDef)
        return;
    for (int orientation = 0; orientation < 4; ++orientation) {
        ruravor::PropView *view = findView(orientation);
        if (!view)
            continue;
        bool measured = false;
        const ruravor::Dimension box = calcViewBounds(view, &measured);
        if (!measured)
            continue;
        view->mutable_mesh()->mutable_bounds()->CopyFrom(box);
        if (QtVariantProperty *row = viewRow(orientation, tr("Render Bounds")))
            row->setValue(QVariant::fromValue(QDimension(box.width(), box.depth(), box.height())));
    }
    refreshViews();
}
