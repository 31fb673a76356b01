// An image into the mesher. The input is a first line "WIDTH HEIGHT THRESHOLD", a prop view in
// text form, the separator line "----" and the image's alpha values, a byte a pixel row by row
// (repeated when short; none: all opaque). Images are bounded by MaxSide a side. Nothing may
// crash, and a mesh made must hold what its result says: finite vertices, no more than 16-bit
// indices address, every index naming a vertex.
#include "fuzzsupport.h"
#include "imagemesher.h"
#include "ruravor.pb.h"

#include <cmath>
#include <cstring>
#include <google/protobuf/text_format.h>

#include <QImage>
#include <QtEndian>

namespace {

const int MaxSide = 256;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = fuzzParts(data, size, 2);
    const QByteArray &head = parts.at(0);
    const qsizetype newline = head.indexOf('\n');
    const QList<QByteArray> numbers =
        (newline < 0 ? head : head.left(newline)).simplified().split(' ');
    bool ok = numbers.size() == 3;
    int values[3] = {};
    for (int i = 0; ok && i < 3; ++i)
        values[i] = numbers.at(i).toInt(&ok);
    const int width = values[0], height = values[1], threshold = values[2];
    if (!ok || width < 1 || height < 1 || width > MaxSide || height > MaxSide)
        return 0;

    ruravor::PropView view;
    const std::string text = newline < 0 ? std::string() : head.mid(newline + 1).toStdString();
    if (!google::protobuf::TextFormat::ParseFromString(text, &view))
        return 0;

    QImage image(width, height, QImage::Format_ARGB32);
    const QByteArray &alpha = parts.at(1);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = alpha.isEmpty() ? 255 : quint8(alpha.at((y * width + x) % alpha.size()));
            line[x] = qRgba(200, 120, 40, a);
        }
    }

    const ImageMeshResult result =
        meshViewImage(&view, image, QStringLiteral("fuzz.png"), threshold);
    if (result.status != ImageMeshResult::Meshed)
        return 0;
    const ruravor::MeshData &mesh = view.mesh().meshdata();
    const std::string &vertices = mesh.vbuf_pt0n();
    const std::string &indices = mesh.ibuf16_triangles();
    FUZZ_CHECK(result.vertexCount > 0 && result.vertexCount <= 65536);
    FUZZ_CHECK(vertices.size() == size_t(result.vertexCount) * 32);
    FUZZ_CHECK(indices.size() == size_t(result.triangleCount) * 6);
    for (size_t at = 0; at < vertices.size(); at += 4) {
        float value;
        std::memcpy(&value, vertices.data() + at, sizeof value);
        FUZZ_CHECK(std::isfinite(value));
    }
    for (size_t at = 0; at < indices.size(); at += 2)
        FUZZ_CHECK(qFromLittleEndian<quint16>(indices.data() + at) < result.vertexCount);
    return 0;
}
