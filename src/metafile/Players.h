// The two metafile formats: recognising each, the canvas size its header gives (in screen pixels at 96
// dots per inch), and playing its records onto a canvas of that size.
#pragma once
#include <QImage>
#include <QSize>

#include "metafile/Bytes.h"

namespace ravlo::metafile {

// A header's size in pixels, checked to be a picture's (positive, within an int); the buffer limit is the
// player's to apply, at the size it plays at.
QSize PictureSize(double width, double height);

bool IsEmf(ByteSpan file);
QSize EmfCanvasSize(ByteSpan file);
void PlayEmf(ByteSpan file, QImage& canvas);

// WMF with or without the placeable header.
bool IsWmf(ByteSpan file);
QSize WmfCanvasSize(ByteSpan file);
void PlayWmf(ByteSpan file, QImage& canvas);

}  // namespace ravlo::metafile
