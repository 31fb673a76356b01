#pragma once

#include <QByteArray>
#include <QString>

// Loads a 4x source image and scales it, smoothly, to half and quarter size (at least one pixel
// each way), both encoded as PNG. False when the image does not load; an image that does not
// encode is left empty. The only image code the command line's build and downsampling need: its
// program loads it, and Qt Gui with it, only when an image is scaled.
bool ScaleHiResImage(const QString &sourcePath, QByteArray *halfPng, QByteArray *quarterPng);
