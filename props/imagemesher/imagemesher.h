#pragma once

#include <QImage>
#include <QString>

namespace ruravor {
class PropView;
}

// How a mesher run ended.
struct ImageMeshResult
{
    enum Status {
        Meshed, // the view's mesh has bounds and both buffers
        NoTriangles, // bounds, no mesh data: nothing opaque, or every outline dropped
        ImageNotLoaded, // the view is unchanged
        Abandoned, // see reason; the view is unchanged for OutOfRange, else bounds and no data
    };
    enum Reason {
        None,
        OutOfRange, // render bounds or texture rectangle not finite or too large
        UnsupportedFeature, // an outline's edges cross in the view plane
        IndexOverflow, // more than 65,536 vertices
        TraceNotClosed, // the outline trace went on without closing
    };

    Status status = ImageNotLoaded;
    Reason reason = None;
    int vertexCount = 0;
    int triangleCount = 0;
    // Outlines the triangulation could not take; each was dropped with a warning.
    int outlinesRefused = 0;
};

// Builds the view's mesh from its image, already loaded (mirrored left to right when the
// texture says so), and reports how it went. Shows nothing; problems go to the warning
// output, naming fileName. A null image leaves the view alone.
ImageMeshResult meshViewImage(ruravor::PropView *view, const QImage &image, const QString &fileName,
                              int alphaThreshold);

// The view's image as the mesher reads it: found by the file-name part of the texture's name,
// mirrored left to right when the texture says so. False when it cannot be loaded, which
// includes the broken-image picture the image cache hands out after a failed read.
bool loadViewImage(const ruravor::PropView &view, QImage *image, QString *fileName);

// Whether the image is the broken-image picture that the image cache hands out for a file it
// could not read.
bool isBrokenImagePicture(const QImage &image);

// Rewrites the view's mesh from its image. An image that cannot be loaded is reported in a
// box and leaves the view as it was.
void generateImageMesh(ruravor::PropView *view, int alphaThreshold);
