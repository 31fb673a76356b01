// The yardstick of bench_startup: a program that links what the command line's program may
// (Qt Core, Qt Gui, protobuf and libzip), touches each so that none is dropped, prints one line
// and ends.

#include <cstdio>
#include <google/protobuf/stubs/common.h>
#include <zip.h>

#include <QCoreApplication>
#include <QImage>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QImage image(1, 1, QImage::Format_ARGB32);
    std::printf("bare %s %s %d\n", zip_libzip_version(),
                google::protobuf::internal::VersionString(GOOGLE_PROTOBUF_VERSION).c_str(),
                image.width());
    return 0;
}
