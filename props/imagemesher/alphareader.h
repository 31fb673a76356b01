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

private:
    const QImage &m_image;
    int m_threshold;
    int m_width;
    int m_height;
    const uchar *m_bits = nullptr;
    qsizetype m_bytesPerLine = 0;
    QRgb m_alphaOr = 0;
};

} // namespace imagemesher
