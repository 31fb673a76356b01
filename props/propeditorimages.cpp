// The prop editor's view images: importing them by name, flipping and removing views, and
// measuring a view's box from its image.

#include "contentpackregistry.h"
#include "editorcontext.h"
#include "fileoperations.h"
#include "imagecache.h"
#include "imagegeometry.h"
#include "plainfilename.h"
#include "projectfileindex.h"
#include "propeditor.h"
#include "qdimension.h"
#include "qtvariantproperty.h"
#include "qvector3.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_propeditor.h"

#include <cmath>
#include <functional>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineF>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Own and mirror letters by orientation (N, E, S, W).
const char OwnLetter[4] = { 'n', 'e', 's', 'w' };
// North and west stand in for each other when flipped, and so do east and south. For orientation 0
// the import looks for the "n" image first and then for the "w" one.
const char MirrorLetter[4] = { 'w', 's', 'e', 'n' };
const char *const OrientationNames[4] = { "ORIENTATION_N", "ORIENTATION_E", "ORIENTATION_S",
                                          "ORIENTATION_W" };

// Divides a measured edge in pixels to give tiles: an edge of 100 pixels becomes 100 / 44.721,
// which calcViewBounds rounds up to 2.24.
const double TileEdge = 44.721;
// The horizontal share of an edge that runs two pixels across for one down; EdgeSine is the
// vertical share. They turn edge lengths back into the width and height of the outline.
const double EdgeCosine = 0.894388560484095;
const double EdgeSine = 0.44729085247923717;
const double HeightFactor = 0.894427191;
// The upright lines of calcViewBounds search with this threshold, the slanted ones with
// DiagonalThreshold.
const int SideThreshold = 15;
const int DiagonalThreshold = 45;

// The texture name of an image file: its tileset folder and the file name.
QString textureName(const QString &fileName)
{
    // "walls_big_chair_n.png" becomes "walls/walls_big_chair_n.png". A name without "_", or one
    // that begins with it, has no tileset and stays as it is.
    const QString tileset = fileName.section(QLatin1Char('_'), 0, 0);
    return fileName.contains(QLatin1Char('_')) && !tileset.isEmpty()
        ? tileset + QLatin1Char('/') + fileName
        : fileName;
}

// Whether an image file name follows the rule: four or more "_" parts, the fourth the view's
// orientation letter.
bool followsNameRule(const QString &fileName)
{
    const QStringList parts = fileName.split(QLatin1Char('_'));
    if (parts.size() < 4 || parts.at(0).isEmpty() || parts.at(1).isEmpty() || parts.at(2).isEmpty())
        return false;
    QString letter = parts.at(3);
    // With exactly four parts the last one still carries the suffix, as in "n.png", and must lose
    // it to leave the letter. With five or more, as in "walls_big_chair_n_red.png", the fourth
    // part is already bare.
    if (parts.size() == 4
        && !ReplaceSuffix(letter, QStringLiteral(".png"), QString(), Qt::CaseSensitive))
        return false;
    // The size is tested as well because contains() alone would also accept an empty part or a run
    // such as "ne".
    return letter.size() == 1 && QStringLiteral("nesw").contains(letter);
}

// A name part made of the characters the identifier rows take, without "_".
QString namePart(QString text)
{
    text = text.toLower();
    // Runs after the lower-casing, so capitals survive as small letters: "Big Chair_2" becomes
    // "bigchair2".
    text.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    return text;
}

// Treats both lines as endless: segments that would meet only beyond their ends still give a
// point. Parallel or zero-length lines have no meeting point and give (0, 0).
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
    // The images, views, grids and identifier rows that one import changes are undone together.
    edit(tr("Import Image"), [this, &path] { importViewImages(path); });
}

void PropEditor::on_textureBrowseButton_clicked()
{
    // Where the pack keeps its art: the folder of a view's image when a pack folder holds it,
    // else the active pack's art folder, else the pack itself.
    const QString root = EditorContext::instance()->activeProjectPath();
    QString start;
    if (propDef) {
        for (const ruravor::PropView &view : propDef->views()) {
            ProjectFile record;
            // The texture name may carry its tileset folder, while the index is asked by the bare
            // file name.
            const QString name = QFileInfo(FromStdString(view.texture().filename())).fileName();
            if (!name.isEmpty() && ProjectFileIndex::instance()->find(name, &record)
                && !record.zipped && QFileInfo(record.path).isFile()) {
                // The first view with a loose file on disk decides the folder; images inside
                // zipped packs cannot be browsed to and are passed over.
                start = QFileInfo(record.path).path();
                break;
            }
        }
    }
    if (start.isEmpty())
        start =
            QFileInfo(root + QStringLiteral("/art")).isDir() ? root + QStringLiteral("/art") : root;
    // The import takes PNG images only: the game's views are PNG files.
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open File"), start, tr("PNG Images (*.png)"));
    qDebug() << "texbrowse file:" << path;
    if (!path.isEmpty())
        importImage(path);
}

QString PropEditor::invalidImageNameText(const QString &fileName) const
{
    // An example from the pack: an image of it that follows the rule, else the chosen name
    // put into the rule.
    QString example;
    const QString packId = EditorContext::instance()->activeProjectId();
    const QList<ProjectFile> files = ProjectFileIndex::instance()->getAllFiles();
    // Two passes over the same list: the first accepts images of the active pack, the second those
    // of other packs, so a foreign example appears only when the pack has none that fits.
    for (const bool ownPack : { true, false }) {
        for (const ProjectFile &file : files) {
            const QString name = QFileInfo(file.path).fileName();
            if (file.image && (file.packId == packId) == ownPack && followsNameRule(name)) {
                example = name;
                break;
            }
        }
        if (!example.isEmpty())
            break;
    }
    if (example.isEmpty()) {
        QString tileset;
        // Everything before the last "/" of the first view's texture name is taken as the tileset.
        if (propDef && propDef->views_size() > 0)
            tileset = namePart(FromStdString(propDef->views(0).texture().filename())
                                   .section(QLatin1Char('/'), 0, -2));
        QString group = namePart(generalValue(tr("Category")));
        if (group.isEmpty() && propDef)
            group = namePart(FromStdString(propDef->ui_group()));
        QString name = namePart(fileName.section(QLatin1Char('.'), 0, 0));
        // Parts that are still empty get a placeholder word: for "Big Chair.jpg" in a definition
        // without views or category the example is "tileset_group_bigchair_n.png".
        example = (tileset.isEmpty() ? QStringLiteral("tileset") : tileset) + QLatin1Char('_')
            + (group.isEmpty() ? QStringLiteral("group") : group) + QLatin1Char('_')
            + (name.isEmpty() ? QStringLiteral("name") : name) + QStringLiteral("_n.png");
    }
    // Both texts go in through one arg() call, so a "%2" inside the file name is not taken for a
    // place marker.
    return tr("Warning: The image file name \"%1\" is not valid. An image file name has four "
              "parts joined by \"_\": <tileset>_<group>_<name>_<orientation>.png, where the "
              "tileset names its art folder and the orientation is n, e, s or w; for example "
              "\"%2\".")
        .arg(fileName, example);
}

// Does nothing for a file that is not on disk yet or lies outside the active pack, so it can be
// called for images still waiting for the save.
void PropEditor::registerPackImage(const QString &path)
{
    const QString root = QDir::cleanPath(EditorContext::instance()->activeProjectPath());
    const QString clean = QDir::cleanPath(path);
    if (root.isEmpty() || !QFileInfo(clean).isFile() || !PathLiesInside(clean, root))
        return;
    const QString name = QFileInfo(clean).fileName();
    ProjectFileIndex *index = ProjectFileIndex::instance();
    ProjectFile record;
    const bool known = index->find(name, &record);
    // The index already leads to this very file; adding it again would clear the image caches for
    // nothing.
    if (known && IsSameFile(record.path, clean))
        return;
    const QString packId = EditorContext::instance()->activeProjectId();
    // The folder is stored relative to the pack: with the root "/p", the file "/p/art/walls/a.png"
    // is added under "/art/walls". Both paths are cleaned beforehand so that cutting off the
    // root's length fits.
    index->addFile(ProjectFileIndex::fileKey(name), packId,
                   QFileInfo(clean).path().mid(root.size()), clean, false,
                   ContentPackRegistry()->value(packId).zipped);
    // A picture decoded under that name came from another file.
    if (known)
        ClearImageCaches();
}

bool PropEditor::imageThere(const QString &path) const
{
    // The disk is checked by full path, the images waiting for the save by file name alone.
    return QFileInfo::exists(path)
        || !m_document->waitingImage(QFileInfo(path).fileName()).isEmpty();
}

// Reads what will be at path after the save: when a waiting copy has path as its target, its
// source is read instead of the file now on disk. A file that cannot be opened reads as empty.
QByteArray PropEditor::imageBytes(const QString &path) const
{
    QString file = path;
    for (const PropDefDocument::ImageCopy &image : m_document->images()) {
        // The second test compares the plain paths, which also works for a target that does not
        // exist yet. The loop runs on after a match, so the last matching copy decides.
        if (IsSameFile(image.target, path) || image.target == QDir::cleanPath(path))
            file = image.source;
    }
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

bool PropEditor::copyIntoPack(const QString &source, const QString &destination)
{
    // Three cases follow: a free name takes the chosen image, the same file or equal bytes need no
    // copy, and different bytes are put to the user.
    const QString root = QDir::cleanPath(EditorContext::instance()->activeProjectPath());
    // Nothing is written outside the pack, whatever the names hold.
    if (!PathLiesInside(QDir::cleanPath(destination), root))
        return false;

    // Whether the pack's image is the chosen one once this is done. The pack's files are
    // written at the save: until then the editor shows the chosen ones.
    bool chosen = true;
    bool replaced = false;
    // An image taken in earlier but not yet saved counts as held by the pack, so a second import
    // under its name asks as well.
    const bool waiting = !m_document->waitingImage(QFileInfo(destination).fileName()).isEmpty();
    if (!QFileInfo::exists(destination) && !waiting) {
        m_document->addImage(destination, source);
    } else if (!IsSameFile(source, destination) && imageBytes(source) != imageBytes(destination)) {
        // The pack's own image of that name is kept or replaced as the user says.
        QMessageBox question(
            QMessageBox::Question, tr("Replace Image"),
            tr("The content pack already holds a different image named \"%1\":\n%2\n\nReplace "
               "the pack's image with the chosen one, or keep the pack's image? The views use "
               "the image the pack then holds.")
                .arg(QFileInfo(destination).fileName(), destination),
            QMessageBox::Cancel, this);
        QPushButton *replace =
            question.addButton(tr("Replace Pack's Image"), QMessageBox::AcceptRole);
        QPushButton *keep = question.addButton(tr("Keep Pack's Image"), QMessageBox::RejectRole);
        // Enter keeps the pack's image, the choice that loses nothing.
        question.setDefaultButton(keep);
        question.exec();
        // Cancel, or closing the box, ends the import before any view has been changed.
        if (question.clickedButton() != replace && question.clickedButton() != keep)
            return false;
        chosen = question.clickedButton() == replace;
        if (chosen) {
            // Replaces the image at the next save; the pack's file stays as it is until then.
            m_document->addImage(destination, source);
            replaced = true;
        }
    }
    registerPackImage(destination);

    // The high-resolution twin: the same file name with "@2x" before its suffix, beside each.
    // It goes with the chosen image, never beside a kept one of the pack.
    QString twinSource = source;
    QString twin = destination;
    if (chosen
        && ReplaceSuffix(twinSource, QStringLiteral(".png"), QStringLiteral("@2x.png"),
                         Qt::CaseSensitive)
        && ReplaceSuffix(twin, QStringLiteral(".png"), QStringLiteral("@2x.png"), Qt::CaseSensitive)
        && QFileInfo(twinSource).isFile() && PathLiesInside(QDir::cleanPath(twin), root)
        && !IsSameFile(twinSource, twin)
        && (!imageThere(twin) || (replaced && imageBytes(twinSource) != imageBytes(twin))))
        m_document->addImage(twin, twinSource);
    // Keeping the pack's image is a success too: the import goes on and the views use the kept
    // one.
    return true;
}

// Checks the name first, then takes the image into the pack, then gives each orientation its own
// or mirrored image, and last offers the identifier the image names. The checks come before the
// copy so that a refused image leaves nothing behind.
void PropEditor::importViewImages(const QString &path)
{
    if (!propDef)
        return;
    // Without a slash this is -1: the folder is then empty and the whole path is the file name.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    QString folder = path.left(slash + 1);
    const QString fileName = path.mid(slash + 1);
    QStringList parts = fileName.split(QLatin1Char('_'));
    const QString tileset = parts.value(0);
    // The tileset names an art folder: "." and ".." name none.
    if (parts.size() < 4 || tileset == QLatin1String(".") || tileset == QLatin1String("..")) {
        Reporter::instance()->warningBox(QString(), invalidImageNameText(fileName));
        return;
    }
    // The views are found by their ".png" names: any other file would be copied into the pack
    // and then never used, so nothing is copied for it.
    if (!fileName.endsWith(QLatin1String(".png"), Qt::CaseSensitive)) {
        Reporter::instance()->warningBox(
            QString(),
            tr("Warning: The image \"%1\" was not imported, and nothing was copied into the "
               "content pack. Prop images are PNG files whose names end in \".png\" (in lower "
               "case). Save the image as a PNG file with such a name and import it again.")
                .arg(fileName));
        return;
    }
    QString letter = parts.at(3);
    // The suffix was checked above, so the four characters cut here are ".png" and "n.png" leaves
    // "n".
    if (parts.size() == 4)
        letter.chop(4);
    if (letter.size() != 1 || !QStringLiteral("nesw").contains(letter)) {
        Reporter::instance()->warningBox(QString(), invalidImageNameText(fileName));
        return;
    }
    // A name that begins with "_" has an empty tileset and goes straight into the art folder.
    const QString relative = tileset.isEmpty() ? fileName : tileset + QLatin1Char('/') + fileName;

    const QString root = EditorContext::instance()->activeProjectPath();
    const QString sourceFolder = slash >= 0 ? path.left(slash) : QString();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // Tests for the pack's root folder itself, not for folders below it. The canonical paths catch
    // a root reached through a symbolic link; an empty one means the root does not exist and must
    // not match another missing folder.
    const bool inRoot = QDir::cleanPath(sourceFolder) == QDir::cleanPath(root)
        || (!canonicalRoot.isEmpty()
            && QFileInfo(sourceFolder).canonicalFilePath() == canonicalRoot);
    // Without an active pack there is no art folder to copy into.
    if (!root.isEmpty() && !inRoot) {
        // An image already at its place in the art folder also passes through here: source and
        // destination are then the same file, so nothing is asked or copied.
        if (!copyIntoPack(path, root + QStringLiteral("/art/") + relative))
            return;
        // From here on images are looked up in the pack. Of the chosen folder only the chosen
        // image and its twin were taken, so images for other orientations are found only if the
        // pack holds or awaits them.
        folder = root + QStringLiteral("/art/") + tileset + QLatin1Char('/');
    }

    QString named;
    // With only "walls_big_chair_n.png" there, north takes it as it is and west takes it flipped,
    // while east and south keep what they had.
    for (int orientation = 0; orientation < 4; ++orientation) {
        qDebug().noquote() << "generating for" << OrientationNames[orientation];
        // Only the file name changes: its orientation part, and its suffix made ".png".
        const auto candidate = [&](char letter) {
            QStringList letters = parts;
            letters[3] = QString(QLatin1Char(letter));
            QString name = letters.join(QLatin1Char('_'));
            // With four parts the suffix went away with the replaced letter; with more it is still
            // on the last part. Removing it first keeps the ending from being doubled.
            name.remove(QLatin1String(".png"));
            return folder + name + QStringLiteral(".png");
        };
        const QString own = candidate(OwnLetter[orientation]);
        const QString mirror = candidate(MirrorLetter[orientation]);
        const QString found = imageThere(own) ? own : imageThere(mirror) ? mirror : QString();
        if (found.isEmpty())
            continue;
        // An image the pack holds but the file index does not know yet could not be shown.
        registerPackImage(found);
        setViewFromImage(found, orientation, found != own);
        // The last image found names the definition; the found names differ only in their
        // orientation letter.
        named = found;
    }
    if (!named.isEmpty())
        applyImageNames(named);
    refreshViews();
}

void PropEditor::applyImageNames(const QString &imagePath)
{
    // One part changes the internal name alone. Three or more fill tileset, category and name,
    // with the rest joined again: "a", "b", "c", "d" gives "a", "b" and "c_d". Any other count
    // leaves the rows as they are.
    const QStringList parts = PropDefDocument::splitPropName(imagePath);
    const QStringList rows = identifierRows();
    QStringList wanted = rows;
    if (parts.size() == 1)
        wanted[2] = parts.at(0);
    else if (parts.size() >= 3)
        wanted = QStringList { parts.at(0), parts.at(1), parts.mid(2).join(QLatin1Char('_')) };
    if (wanted == rows)
        return;
    // A definition that has an identifier keeps it unless the user takes the image's.
    const QString current = savedIdentifier();
    // A definition without an identifier takes the image's names unasked.
    if (!current.isEmpty()) {
        const QString proposed =
            PropDefDocument::composeIdentifier(wanted.at(0), wanted.at(1), wanted.at(2));
        QMessageBox question(
            QMessageBox::Question, tr("Change Identifier"),
            tr("The image names the prop definition \"%1\", but this prop definition is "
               "\"%2\". Change its identifier to \"%1\"? Saving then renames its file and the "
               "props placed from it.")
                .arg(proposed, current),
            QMessageBox::Yes | QMessageBox::No, this);
        question.button(QMessageBox::Yes)->setText(tr("Change Identifier"));
        question.button(QMessageBox::No)->setText(tr("Keep \"%1\"").arg(current));
        question.setDefaultButton(QMessageBox::No);
        // Closing the box counts as a refusal too; the imported views stay and only the names are
        // left alone.
        if (question.exec() != QMessageBox::Yes)
            return;
    }
    setGeneralValue(tr("Tileset"), wanted.at(0));
    setGeneralValue(tr("Category"), wanted.at(1));
    setGeneralValue(tr("Internal Name"), wanted.at(2));
}

void PropEditor::setViewFromImage(const QString &path, int orientation, bool flip)
{
    ruravor::PropView *view = findView(orientation);
    if (!view)
        view = addView(orientation);
    // File name and flip are set before measuring, because calcViewBounds loads the image by the
    // one and orders width and depth by the other.
    ruravor::TextureRef *texture = view->mutable_texture();
    texture->set_filename(ToStdString(textureName(path.section(QLatin1Char('/'), -1))));
    texture->set_flip_horizontal(flip);

    bool measured = false;
    const ruravor::Dimension box = calcViewBounds(view, &measured);
    if (measured) {
        // An overhang of up to a quarter tile adds no cell: a width of 2.24 gives ceil(1.99) = 2
        // cells, while 2.30 gives ceil(2.05) = 3. A box of 0.25 or less gives 0.
        const int width = qBound(0, int(std::ceil(box.width() - 0.25)), int(MaxFootprintSide));
        const int depth = qBound(0, int(std::ceil(box.depth() - 0.25)), int(MaxFootprintSide));
        ruravor::GridData *grid = view->mutable_grid_data();
        // Cells the view had keep the flags set on them; new cells start impassable, or
        // passable for a floor.
        const int oldWidth = qMax(0, grid->width());
        const int oldDepth = qMax(0, grid->depth());
        // A copy, since the flag map is cleared before the old flags are read back.
        const QList<int> oldFlags(grid->flagmap().begin(), grid->flagmap().end());
        grid->set_width(width);
        grid->set_depth(depth);
        grid->clear_flagmap();
        // Searches the whole texture name, so a tileset folder with "floor" in it counts as well.
        const bool floor = texture->filename().find("floor") != std::string::npos;
        // Width is the outer loop because cell (w, d) lies at w * depth + d; the flags are
        // appended in that order.
        for (int w = 0; w < width; ++w) {
            for (int d = 0; d < depth; ++d) {
                const bool kept = w < oldWidth && d < oldDepth;
                // The old index uses the old depth: cell (1, 2) of a grid 3 deep is entry 5. An
                // entry missing from a short flag map reads as 0.
                grid->add_flagmap(kept        ? oldFlags.value(qsizetype(w) * oldDepth + d, 0)
                                      : floor ? 0
                                              : int(ruravor::IMPASSABLE));
            }
        }

        if (QtVariantProperty *row = viewRow(orientation, tr("Render Bounds")))
            row->setValue(QVariant::fromValue(QDimension(box.width(), box.depth(), box.height())));
        if (QtVariantProperty *row = viewRow(orientation, tr("Grid Tiles Width")))
            row->setValue(width);
        if (QtVariantProperty *row = viewRow(orientation, tr("Grid Tiles Depth")))
            row->setValue(depth);
    }
}

// Expects the orientation to have no view yet: its Render Bounds and Render Offset rows are bound
// to the new view, in place of whatever they pointed to.
ruravor::PropView *PropEditor::addView(int orientation)
{
    ruravor::PropView *view = propDef->add_views();
    view->set_orientation(ruravor::Orientation(orientation));
    // The mutable calls create the sub-messages, so the rows have fixed addresses to point at.
    // These hold until the view is removed, which is why removeViewAt unbinds them first.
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
    // An unchanged value makes no step, so setting the check box to what the view already holds
    // leaves the history alone. A missing view is accepted and ignored.
    if (!view || view->texture().flip_horizontal() == flip || m_restoring)
        return;
    edit(tr("Flip View"), [this, view, flip] {
        view->mutable_texture()->set_flip_horizontal(flip);
        refreshViews();
    });
}

void PropEditor::removeViewAt(int index)
{
    // Also catches the -1 that findViewIndex gives when the orientation has no view.
    if (!propDef || index < 0 || index >= propDef->views_size())
        return;
    edit(tr("Remove View"), [this, index] {
        google::protobuf::RepeatedPtrField<ruravor::PropView> *views = propDef->mutable_views();
        ruravor::PropView *removed = views->Mutable(index);
        // Copied now, because the view is gone by the time the rows are emptied.
        const int orientation = removed->orientation();
        // Rows bound into the removed view forget it before it is freed.
        if (removed->has_render()) {
            // Only the addresses matter here: a row belongs to this view when its stored pointer
            // equals one of them. Without a render message there is nothing bound to look for.
            const void *bounds = &removed->render().bounds();
            const void *offset = &removed->render().offset();
            for (auto it = propertyFields.begin(); it != propertyFields.end();) {
                if (it.value() == bounds || it.value() == offset)
                    it = propertyFields.erase(it);
                else
                    ++it;
            }
        }
        // Swapping first means only the last element is deleted. The others keep their addresses,
        // so rows bound into them stay valid, but their order can change: removing B from A, B, C,
        // D leaves A, D, C.
        views->SwapElements(index, views->size() - 1);
        views->DeleteSubrange(views->size() - 1, 1);
        // With no view left for the orientation its rows show nothing, as for a prop without one.
        if (!findView(orientation)) {
            // The rows were unbound above, so emptying them cannot write into the freed view.
            if (QtVariantProperty *row = viewRow(orientation, tr("Render Bounds")))
                row->setValue(QVariant::fromValue(QDimension()));
            if (QtVariantProperty *row = viewRow(orientation, tr("Render Offset")))
                row->setValue(QVariant::fromValue(QVector3()));
            // The labels have to match the row names, since viewRow finds a row by its label.
            for (const char *label :
                 { "Grid Tiles Width", "Grid Tiles Depth", "Normals Preset", "Lighting" })
                if (QtVariantProperty *row = viewRow(orientation, tr(label)))
                    row->setValue(0);
        }
        refreshViews();
    });
}

void PropEditor::on_northTextureRemove_clicked()
{
    // Removes the first view of the orientation, while findView answers with the last. If there
    // are two, the second remains and its rows are not emptied.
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
    // Closes in on the picture with upright and slanted lines, takes the corners where they meet,
    // and turns the lengths between the corners into tiles. On success it also writes the
    // texture's rectangle and the mesh; the render bounds are left to the caller.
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
    // The last column and row; the texture rectangle below is measured in fractions of these.
    const int r = w - 1, b = h - 1;

    // Each family keeps the first segment that meets the image, else its last candidate.
    bool anyFound = false;
    // The segments must come ordered from the outside in, so that the first hit touches the
    // outline. With a count of 0 the result is a zero-length line, for which intersection gives
    // (0, 0).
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
    // The slanted lines start one row in from a corner and stop one row short of the far edge. An
    // image 2 pixels high has none.
    const int diagonals = h >= 3 ? h - 2 : 0;
    const QLine left = scan(
        w - 1, [&](int i) { return QLine(i, 0, i, b); }, SideThreshold);
    const QLine right = scan(
        w - 1, [&](int i) { return QLine(r - i, 0, r - i, b); }, SideThreshold);
    // Each step moves the line one row down and two columns across: the first runs from (0, 1) to
    // (2, 0), the second from (0, 2) to (4, 0). The other three slanted families do the same from
    // their own corners.
    const QLine topLeft = scan(
        diagonals, [&](int i) { return QLine(0, i + 1, 2 * (i + 1), 0); }, DiagonalThreshold);
    const QLine bottomRight = scan(
        diagonals, [&](int i) { return QLine(r, b - (i + 1), r - 2 * (i + 1), b); },
        DiagonalThreshold);
    const QLine topRight = scan(
        diagonals, [&](int i) { return QLine(r, i + 1, r - 2 * (i + 1), 0); }, DiagonalThreshold);
    const QLine bottomLeft = scan(
        diagonals, [&](int i) { return QLine(0, b - (i + 1), 2 * (i + 1), b); }, DiagonalThreshold);
    // The measuring still goes on, with the last candidate of each family in place of a hit.
    if (!anyFound)
        Reporter::instance()->warningBox(
            QString(), QStringLiteral("Warning: Error in calculating bounding box for image."));

    // The six points are the corners of the outline of a box seen at an angle: two on the left,
    // two on the right, one at the top and one at the bottom.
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
    // The lower right and upper left edges run parallel and show the same side of the box, so the
    // longer one counts; f1 remembers which it was. The other pair gives d2 and f2, the upright
    // edges d3.
    const double d1 = qMax(rightBottomEdge, leftTopEdge);
    const bool f1 = rightBottomEdge >= leftTopEdge;
    const double d2 = qMax(leftBottomEdge, rightTopEdge);
    const bool f2 = leftBottomEdge >= rightTopEdge;
    const double d3 =
        qMax(QLineF(leftTop, leftBottom).length(), QLineF(rightTop, rightBottom).length());

    const QPointF centre = (top + bottom) / 2.0;
    // The outline is as high as both slanted edges' vertical shares plus the upright edge. With d1
    // = d2 = 89.442 and d3 = 100 that is about 180, so half is about 90.
    const double halfHeight = (EdgeSine * d1 + EdgeSine * d2 + d3) / 2.0;
    const double upper = centre.y() - halfHeight;
    const double lower = centre.y() + halfHeight;
    double leftSide, rightSide;
    // When both longer edges lie on the left, the left corner is kept and the right side is worked
    // out from the centre. In the other cases, mixed ones included, the right corner is kept and
    // the left side worked out.
    if (!f1 && f2) {
        leftSide = leftTop.x();
        rightSide = centre.x() + EdgeCosine * (d1 + d2) / 2.0;
    } else {
        leftSide = centre.x() - EdgeCosine * (d1 + d2) / 2.0;
        rightSide = rightTop.x();
    }

    // Rounded up to hundredths of a tile, so the box is not smaller than what was measured.
    double boxWidth = std::ceil(100.0 * d1 / TileEdge) / 100.0;
    double boxDepth = std::ceil(100.0 * d2 / TileEdge) / 100.0;
    // Upright lengths are divided by one factor more than ground edges: 100 pixels give a height
    // of 2.51, but a width of 2.24.
    const double boxHeight = std::ceil(100.0 * d3 / TileEdge / HeightFactor) / 100.0;
    // The image was measured unflipped; mirroring it exchanges the two ground directions.
    if (view->texture().flip_horizontal())
        std::swap(boxWidth, boxDepth);
    box.set_width(float(boxWidth));
    box.set_height(float(boxHeight));
    box.set_depth(float(boxDepth));

    ruravor::Rect *uv = view->mutable_texture()->mutable_uv_rect();
    // With an image 101 pixels wide r is 100, so a left side at pixel 20 gives x = 0.2. Width and
    // height are the differences between the far and near fractions.
    const double x = leftSide / r, y = upper / b;
    uv->set_x(float(x));
    uv->set_y(float(y));
    uv->set_width(float(rightSide / r - x));
    uv->set_height(float(lower / b - y));

    // The new bounds are in place before the mesh is generated again.
    view->mutable_mesh()->mutable_bounds()->CopyFrom(box);
    regenerateMesh(view);
    *measured = true;
    return box;
}

void PropEditor::on_calcBoundsButton_clicked()
{
    if (!propDef)
        return;
    // Measuring every orientation is one step of the history.
    edit(tr("Calculate Bounds"), [this] {
        for (int orientation = 0; orientation < 4; ++orientation) {
            ruravor::PropView *view = findView(orientation);
            if (!view)
                continue;
            bool measured = false;
            const ruravor::Dimension box = calcViewBounds(view, &measured);
            // A view whose image could not be measured keeps its old box, and the others are still
            // done.
            if (!measured)
                continue;
            view->mutable_mesh()->mutable_bounds()->CopyFrom(box);
            // Unlike an import, this leaves the footprint grid and its flags alone. QDimension
            // takes the depth before the height.
            if (QtVariantProperty *row = viewRow(orientation, tr("Render Bounds")))
                row->setValue(
                    QVariant::fromValue(QDimension(box.width(), box.depth(), box.height())));
        }
        refreshViews();
    });
}
