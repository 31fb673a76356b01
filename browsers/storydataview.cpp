#include "storydataview.h"

StoryDataView::StoryDataView(QWidget *parent)
    : QWidget(parent)
{
}
