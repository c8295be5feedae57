#pragma once
// The program's one use of JPEG: the about box's pictures, decoded from
// memory with libjpeg.
#include <QByteArray>
#include <QImage>

// The picture in `data`, or a null image when the data is not a whole,
// sound JPEG picture (truncated, damaged, another format, absurdly large).
// A failure never raises: the caller just has no picture to show.
QImage decodeJpeg(const QByteArray &data);
