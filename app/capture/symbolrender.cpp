#include "symbolrender.h"

#include "codefont.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace capture {

double ScreenDpiY()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->logicalDotsPerInchY();
    return 96.0;
}

QStringList SplitCodeLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines << text.mid(start);
    return lines;
}

QString StripControls(const QString& line)
{
    qsizetype b = 0;
    qsizetype e = line.size();
    while (b < e && line.at(b).unicode() <= 32) ++b;
    while (e > b && line.at(e - 1).unicode() <= 32) --e;
    return line.mid(b, e - b);
}

namespace {

struct LineMetrics {
    int cell;  // the font's character height in pixels
    int step;  // the pitch of the lines
};

LineMetrics MetricsFor(int fontSize)
{
    const int cell = static_cast<int>(std::lround(fontSize * ScreenDpiY() / 72.0));
    // Pixels minus points: the line pitch that makes the rows of the symbol a few pixels high.
    return {cell, cell - fontSize};
}

}  // namespace

int PictureHeight(const QString& text, int minHeight, int fontSize)
{
    const auto lines = static_cast<long long>(SplitCodeLines(text).size());
    const LineMetrics m = MetricsFor(fontSize);
    if (lines == 0 || m.step <= 0) return minHeight;
    const long long needed = (lines - 1) * m.step + m.cell;
    if (needed <= minHeight) return minHeight;
    const long long steps = (needed - minHeight + m.step - 1) / m.step;
    const long long height = minHeight + steps * m.step;
    if (height > std::numeric_limits<int>::max())
        throw std::runtime_error("A code string of " + std::to_string(lines) + " lines is too tall to draw");
    return static_cast<int>(height);
}

QImage RenderCodeImage(const QString& text, int height, int width, int fontSize)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw std::runtime_error("Cannot create a bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels");

    // The font is sized in points against the screen, as on the window, not against the
    // picture's own nominal resolution: the cell below must be the height the glyphs really get.
    const double dpi = ScreenDpiY();
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);

    QPainter painter(&image);
    const QBrush white(Qt::white, Qt::SolidPattern);
    painter.fillRect(QRect(0, 0, width, height), white);

    QFont font(QString::fromLatin1(kCodeFontFamily));
    font.setPointSize(fontSize);
    // Bars are meant to be crisp black and white: with a module of whole pixels there is nothing
    // to smooth, and at other resolutions hard edges scan better than grey ones.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setBackground(white);
    painter.setBackgroundMode(Qt::OpaqueMode);

    const int step = MetricsFor(fontSize).step;
    // drawText places the baseline; the line's top is ascent pixels above it.
    const int ascent = QFontMetrics(font, &image).ascent();

    int y = 0;
    for (const QString& line : SplitCodeLines(text)) {
        painter.drawText(QPoint(0, y + ascent), QLatin1Char('+') + StripControls(line));
        y += step;
    }
    painter.end();
    return image;
}

}  // namespace capture
