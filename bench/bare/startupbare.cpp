// The yardstick of bench_startup: a program that links what the command line's program loads
// for "--help" (Qt Core and protobuf), touches each so that neither is dropped, prints one line
// and ends.

#include <cstdio>
#include <google/protobuf/stubs/common.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("bare %s %s\n", qVersion(),
                google::protobuf::internal::VersionString(GOOGLE_PROTOBUF_VERSION).c_str());
    return 0;
}
