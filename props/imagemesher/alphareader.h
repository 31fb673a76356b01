#pragma once

#include <QImage>
#include <QRgb>

namespace imagemesher {

// Opacity of an image's pixels: alpha (the pixel's top byte) above the threshold, compared
// as signed integers. The 32-bit formats are read in place; any other through
// QImage::pixel. Neither converts the image.
class AlphaReader
{
public:
    AlphaReader(const QImage &image, int threshold);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // (x, y) must lie inside the image.
    bool opaque(int x, int y) const
    {
        const QRgb value = m_bits
            ? reinterpret_cast<const QRgb *>(m_bits + y * m_bytesPerLine)[x] | m_alphaOr
            : m_image.pixel(x, y);
        return int(value >> 24) > m_threshold;
    }
    // Row y read in place, or null for a format read through QImage::pixel.
    const QRgb *line(int y) const
    {
        return m_bits ? reinterpret_cast<const QRgb *>(m_bits + y * m_bytesPerLine) : nullptr;
    }
    // The same answer as opaque() for a pixel of a line().
    bool opaqueValue(QRgb value) const { return int((value | m_alphaOr) >> 24) > m_threshold; }
    // The first x of [from, end) on a line() whose pixel may be opaque, or end. Passes over
    // runs of eight at a time: no value exceeds the bitwise or of its run, so a run whose or
    // is below the opaque values holds none.
    int skipTransparent(const QRgb *line, int from, int end) const
    {
        int x = from;
        for (; x + 8 <= end; x += 8) {
            const QRgb any = line[x] | line[x + 1] | line[x + 2] | line[x + 3] | line[x + 4]
                | line[x + 5] | line[x + 6] | line[x + 7];
            if (quint64(any | m_alphaOr) >= m_opaqueFrom)
                break;
        }
        return x;
    }

private:
    const QImage &m_image;
    int m_threshold;
    int m_width;
    int m_height;
    const uchar *m_bits = nullptr;
    qsizetype m_bytesPerLine = 0;
    QRgb m_alphaOr = 0;
    // The smallest pixel value whose alpha is above the threshold (beyond every value when
    // none is).
    quint64 m_opaqueFrom = 0;
};

} // namespace imagemesher
