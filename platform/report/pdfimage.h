// A picture as a PDF image: one bit a pixel for black-and-white pictures (the symbols captures
// store), grey or RGB samples otherwise, and a soft mask for transparency; samples compressed.
#pragma once

class QImage;

namespace report {

class PdfOutput;

// Writes the image (and its mask) and returns the image's object number.
int WritePdfImage(PdfOutput& out, const QImage& image);

}  // namespace report
