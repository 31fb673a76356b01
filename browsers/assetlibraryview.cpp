#include "assetlibraryview.h"

AssetLibraryView::AssetLibraryView(QWidget *parent)
    : QWidget(parent)
{
}
