#include "alphareader.h"

namespace imagemesher {

AlphaReader::AlphaReader(const QImage &image, int threshold)
    : m_image(image)
    , m_threshold(threshold)
    , m_width(image.width())
    , m_height(image.height())
{
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // QImage::pixel unpremultiplies the colour but keeps this alpha.
        m_bits = image.constBits();
        break;
    case QImage::Format_RGB32:
        // Its top byte is undefined; QImage::pixel answers it as 255.
        m_bits = image.constBits();
        m_alphaOr = 0xff000000u;
        break;
    default:
        break;
    }
    m_bytesPerLine = image.bytesPerLine();
    if (threshold >= 0)
        m_opaqueFrom = (quint64(qMin(threshold, 255)) + 1) << 24;
}

} // namespace imagemesher
