#pragma once

#include <QSizeF>

// The content box of the shared dialog frame for a view of that size: width
// view − 40 held in 200..300; height from 0 up to view − 40 held in 100..500.
struct DialogContentBox {
    double width = 0;
    double maxHeight = 0;
};

DialogContentBox dialogContentBox(QSizeF view);
