// The object layer of a PDF file: numbered objects written one after another, streams compressed
// with Flate, and the cross-reference table that lets a reader find each object.
//
// Objects are numbered before they are written (Reserve), so that a page may name a font whose
// object only comes at the end of the file. Every reserved object must be written before Finish.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <vector>

class QIODevice;

namespace report {

class PdfOutput {
public:
    // Writes the file's header. The device stays the caller's; write errors are the device's to
    // report (nothing here checks them, so that a file the device remembers failing is not
    // written twice over).
    explicit PdfOutput(QIODevice& device);
    ~PdfOutput();
    PdfOutput(const PdfOutput&) = delete;
    PdfOutput& operator=(const PdfOutput&) = delete;

    // A new object number.
    int Reserve();
    // Object id with body, a complete PDF value such as "<< /Type /Page ... >>".
    void WriteObject(int id, QByteArrayView body);
    // A stream: entries are the dictionary's entries besides /Length and /Filter.
    void WriteStream(int id, QByteArrayView entries, QByteArrayView data, bool compress = true);
    // The cross-reference table and the trailer.
    void Finish(int root, int info);

private:
    void Put(QByteArrayView bytes);
    void Begin(int id);
    void Flush();
    const QByteArray& Deflate(QByteArrayView data);

    struct Zlib;

    QIODevice& device_;
    std::unique_ptr<Zlib> zlib_;
    QByteArray buffer_;            // gathered before it goes to the device
    qint64 at_ = 0;                // the file offset of the next byte
    std::vector<qint64> offsets_;  // by object number - 1; < 0 until written
    QByteArray packed_;
};

// A number as a PDF content stream writes it: at most three decimals, no exponent, no "-0".
void AppendPdfNumber(QByteArray& out, double value);
// A text string: UTF-16BE with its byte order mark, in hexadecimal.
QByteArray PdfTextString(const QString& text);
// A name made of the letters, digits and '-' of text (others dropped), never empty.
QByteArray PdfName(const QString& text);

}  // namespace report
