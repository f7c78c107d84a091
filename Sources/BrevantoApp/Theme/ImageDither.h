#pragma once
// Bringing a picture drawn at 16 bits a channel down to the 8 bits the screen
// shows without the bands a plain rounding leaves in slow gradients: each
// channel is rounded up or down by an 8×8 ordered (Bayer) threshold, so the
// mean of every 8×8 block keeps the precise level to a 128th of a step.
#include <QImage>

namespace brevanto::Theme {

// The threshold of pixel (x, y), 0 to 63 (the matrix repeats every 8 pixels).
int orderedDitherThreshold(int x, int y);

// `precise` (any format; drawn at 16 bits a channel for the dither to have
// anything to keep) as an opaque 8-bit image (Format_RGB32) with the same
// device pixel ratio.
QImage ditheredToRgb32(const QImage& precise);

}  // namespace brevanto::Theme
