#pragma once

// The two large images of the mesher's benchmark, also meshed by its tests, whose pinned
// digests hold only for exactly these pixels: one 4096 x 4096 island with a ragged edge, and
// 2,000 small blobs on a 45 x 45 grid.

#include <cstdlib>

#include <QImage>
#include <QRandomGenerator>

namespace meshimages {

constexpr int Side = 4096;

inline QImage raggedIsland()
{
    QImage image(Side, Side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QRandomGenerator random(7);
    const QRgb opaque = qRgba(140, 110, 70, 255);
    for (int y = 64; y < Side - 64; ++y) {
        const int left = 64 + random.bounded(24);
        const int right = Side - 64 - random.bounded(24);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = left; x < right; ++x)
            line[x] = opaque;
    }
    // Notches along the top and bottom rows.
    for (int x = 100; x < Side - 100; x += 3) {
        const int depth = random.bounded(12);
        for (int y = 64; y < 64 + depth; ++y)
            image.setPixel(x, y, 0);
        for (int y = Side - 65; y > Side - 65 - depth; --y)
            image.setPixel(x, y, 0);
    }
    return image;
}

inline QImage manyIslands()
{
    QImage image(Side, Side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QRandomGenerator random(11);
    const QRgb opaque = qRgba(90, 140, 70, 255);
    // A 45 x 45 grid of 91-pixel cells; 2,000 of them hold a blob.
    const int cell = Side / 45;
    for (int i = 0; i < 2000; ++i) {
        const int cx = (i % 45) * cell + cell / 2, cy = (i / 45) * cell + cell / 2;
        const int radius = 10 + random.bounded(20);
        for (int y = -radius; y <= radius; ++y) {
            const int reach = radius - std::abs(y) / 2 - random.bounded(3);
            for (int x = -reach; x <= reach; ++x)
                image.setPixel(cx + x, cy + y, opaque);
        }
    }
    return image;
}

} // namespace meshimages
