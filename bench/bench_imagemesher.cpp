// The image mesher against a bare outline extraction of the same image: a scan that reads the
// alpha in place from the scan lines and walks each island's outer boundary with a plain
// 8-neighbour tracer. The two 4096 x 4096 images of meshimages.h, with render bounds that
// cover them:
//  - one island with a ragged edge;
//  - 2,000 small islands.
//
//   bench_imagemesher [runs, 3 by default]
//
// Prints the medians, the ratios, each mesher run's peak resident growth and a digest of the
// mesh written, so that a change to the mesher can be checked to give the same meshes. Targets:
// ratio at most 3.5; growth at most 2 bytes per pixel plus 32 MB (the loaded image excluded). The
// allocator is told to hand large blocks back to the system and trimmed before each mesher
// run, so memory kept from the baseline's run cannot hide the mesher's own. Reads and writes
// no files.

#include "benchsupport.h"
#include "imagemesher.h"
#include "meshimages.h"
#include "ruravor.pb.h"

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

namespace {

using meshimages::Side;

// The baseline does what the mesher's pixel work does, in the plainest fast form: alpha read
// in place from the scan lines, and per island a Moore trace of its outer boundary (stopped
// by Jacob's criterion) that marks the pixels it visits. An island starts at an opaque pixel
// with a transparent pixel on its left that no trace has visited; interior pixels have an
// opaque left neighbour and are passed over, so no fill is needed. That holds for islands
// without holes, as in both images here; the island count is printed as a check.
struct BareResult
{
    long long boundary = 0;
    int islands = 0;
};

// Kept out of line, so that a profiler counts it apart from the rest.
Q_NEVER_INLINE BareResult bareOutlines(const QImage &image, int threshold)
{
    const int w = image.width(), h = image.height();
    const uchar *bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const auto solidAt = [&](int x, int y) {
        return int(reinterpret_cast<const QRgb *>(bits + y * stride)[x] >> 24) > threshold;
    };
    const auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && solidAt(x, y);
    };
    std::vector<unsigned char> traced(std::size_t(w) * h, 0);
    // Clockwise from "left"; after a move in direction d the search goes on past the last
    // transparent neighbour it saw, which lies in direction d - 2 (d - 3 after a diagonal
    // move) of the new pixel.
    const int dx[8] = { -1, -1, 0, 1, 1, 1, 0, -1 };
    const int dy[8] = { 0, -1, -1, -1, 0, 1, 1, 1 };
    BareResult result;
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(bits + y * stride);
        bool previous = false;
        for (int x = 0; x < w; ++x) {
            const bool here = int(line[x] >> 24) > threshold;
            const bool starts = here && !previous && !traced[std::size_t(y) * w + x];
            previous = here;
            if (!starts)
                continue;
            ++result.islands;
            traced[std::size_t(y) * w + x] = 1;
            int cx = x, cy = y, from = 0, firstMove = -1;
            for (;;) {
                int d = (from + 1) % 8, k = 0;
                while (k < 8 && !solid(cx + dx[d], cy + dy[d]))
                    d = (d + 1) % 8, ++k;
                if (k == 8)
                    break; // a single pixel
                if (cx == x && cy == y) {
                    if (d == firstMove)
                        break;
                    if (firstMove < 0)
                        firstMove = d;
                }
                cx += dx[d], cy += dy[d];
                traced[std::size_t(cy) * w + cx] = 1;
                from = (d + (d % 2 == 0 ? 6 : 5)) % 8;
                ++result.boundary;
            }
        }
    }
    return result;
}

long long residentKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

ruravor::PropView coveringView()
{
    ruravor::PropView view;
    view.mutable_texture()->set_filename("art/bench/bench_image_n.png");
    ruravor::Rect *uv = view.mutable_texture()->mutable_uv_rect();
    uv->set_width(1);
    uv->set_height(1);
    ruravor::Dimension *bounds = view.mutable_render()->mutable_bounds();
    bounds->set_width(120);
    bounds->set_height(120);
    bounds->set_depth(120);
    return view;
}

} // namespace

int main(int argc, char **argv)
{
    // A fixed threshold: freed large blocks go back to the system instead of raising it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    // Before the application: it would make its runtime folder in the temporary folder.
    QTemporaryDir home;
    useBenchHome(home.path());
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    bool met = true;

    const struct
    {
        const char *name;
        QImage (*make)();
        int islands;
    } images[] = { { "one ragged island", meshimages::raggedIsland, 1 },
                   { "2,000 islands", meshimages::manyIslands, 2000 } };
    const int threshold = 15;
    for (const auto &entry : images) {
        const QImage image = entry.make();
        std::vector<double> mesher, bare;
        long long growthKb = 0;
        ImageMeshResult result;
        BareResult outlines;
        QByteArray digest;
        for (int run = 0; run < runs; ++run) {
            bare.push_back(elapsedMs([&] { outlines = bareOutlines(image, threshold); }));
            ruravor::PropView view = coveringView();
            malloc_trim(0);
            resetPeak();
            const long long before = residentKb("VmRSS:");
            mesher.push_back(
                elapsedMs([&] { result = meshViewImage(&view, image, "bench.png", threshold); }));
            growthKb = std::max(growthKb, residentKb("VmHWM:") - before);
            digest =
                QCryptographicHash::hash(QByteArray::fromStdString(view.mesh().SerializeAsString()),
                                         QCryptographicHash::Sha1)
                    .toHex()
                    .left(16);
        }
        const double ratio = median(mesher) / median(bare);
        const double allowedMb = 2.0 * Side * Side / (1024.0 * 1024.0) + 32.0;
        const double growthMb = growthKb / 1024.0;
        std::printf("%-20s mesher %8.1f ms  bare %8.1f ms  ratio %5.2f (goal <= 3.5)  "
                    "%d vertices, %d triangles  peak growth %.1f MB (target %.0f)  "
                    "%d islands traced, %lld boundary steps  mesh %s\n",
                    entry.name, median(mesher), median(bare), ratio, result.vertexCount,
                    result.triangleCount, growthMb, allowedMb, outlines.islands, outlines.boundary,
                    digest.constData());
        if (outlines.islands != entry.islands)
            std::printf("the baseline traced %d islands, not %d: its figures do not hold\n",
                        outlines.islands, entry.islands);
        met = met && ratio <= 3.5 && growthMb <= allowedMb && outlines.islands == entry.islands
            && result.status == ImageMeshResult::Meshed;
    }
    std::printf(met ? "targets met\n" : "TARGETS MISSED\n");
    return met ? 0 : 1;
}
