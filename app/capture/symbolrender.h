#pragma once
// Draws a code string with the font "Code PDF417": the picture of the PDF417 symbol that is shown
// on the input page and stored with the record.

#include <QImage>
#include <QString>
#include <QStringList>

namespace capture {

// A white width x height picture (note: height first) with every line of text written in
// "Code PDF417" at fontSize points, one line every (cell - fontSize) pixels, where cell is the
// font's height in pixels at the screen's vertical resolution. Each line is stripped of
// characters 0..32 at both ends and written with a "+" in front, on an opaque white background,
// so a line covers the part of the previous one below its own top.
// Throws std::runtime_error when the picture cannot be made (a size of zero or less, or too big).
QImage RenderCodeImage(const QString& text, int height, int width, int fontSize);

// The height to draw a code string at so that every row of the symbol is stored: minHeight when
// the last line fits whole below the others (the picture stays as it always was), else minHeight
// grown by whole line steps until it does.
int PictureHeight(const QString& text, int minHeight, int fontSize);

// The lines of text as the renderer sees them: CR, LF and CR LF each end a line; a break at the
// very end adds no empty line; two breaks in a row give an empty line between them.
QStringList SplitCodeLines(const QString& text);

// Removes characters with codes 0..32 from both ends.
QString StripControls(const QString& line);

// The screen's vertical resolution in pixels per inch (96 when there is no screen).
double ScreenDpiY();

}  // namespace capture
