#pragma once

#include <QByteArray>
#include <QImage>

// An XWD screen dump (ZPixmap, 24 or 32 bits a pixel, as xwd writes for a depth-24 screen)
// as an image; null when it is not one. The pixel size comes from the bits-per-pixel field:
// Xvfb's depth-24 screens are dumped with 3-byte pixels in 4-byte-padded lines.
QImage readXwd(const QByteArray& data);
