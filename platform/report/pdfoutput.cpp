/*
 * Builds a PDF file byte by byte and keeps the running offset that its cross-reference table
 * needs. Numbers are handed out first, objects are written later in whatever order suits, and the
 * closing step turns the noted positions into the table and trailer. Output passes through one
 * memory buffer on its way to the device, while a single zlib state and output array serve all
 * compressed streams. The free functions at the end format numbers, strings and names for use
 * inside object bodies.
 */
#include "pdfoutput.h"

#include <QIODevice>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <zlib.h>

namespace report {

namespace {

// Writes reach the device in pieces of about this size.
constexpr qsizetype kFlushBytes = 256 * 1024;
// Page streams are small and mostly alike: fast compression loses little against the best.
constexpr int kCompression = 1;

void AppendInt(QByteArray& out, long long value)
{
    // The longest 64-bit value takes 20 characters with its sign. to_chars writes no terminating
    // zero, so the length comes from the returned end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

}  // namespace

// ready records that deflateInit succeeded, so the destructor does not end a state that was never
// set up.
struct PdfOutput::Zlib {
    z_stream z{};
    bool ready = false;
    ~Zlib()
    {
        if (ready) deflateEnd(&z);
    }
};

PdfOutput::PdfOutput(QIODevice& device) : device_(device), zlib_(std::make_unique<Zlib>())
{
    buffer_.reserve(kFlushBytes + 64 * 1024);
    // The second line's bytes above 127 tell transfer programs that the file is binary.
    Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

// Defined here because unique_ptr needs the complete Zlib to delete it. Bytes still in the buffer
// are not flushed; Finish does that.
PdfOutput::~PdfOutput() = default;

// The number is the new size of the list, so numbering starts at 1 and object 0 stays free for the
// table's head entry.
int PdfOutput::Reserve()
{
    offsets_.push_back(-1);
    return int(offsets_.size());
}

// at_ counts bytes accepted, whether or not they have reached the device, so offsets do not depend
// on when the buffer is flushed.
void PdfOutput::Put(QByteArrayView bytes)
{
    buffer_.append(bytes.data(), bytes.size());
    at_ += bytes.size();
    if (buffer_.size() >= kFlushBytes) Flush();
}

void PdfOutput::Flush()
{
    if (buffer_.isEmpty()) return;
    device_.write(buffer_);
    buffer_.clear();
}

void PdfOutput::Begin(int id)
{
    if (id < 1 || id > int(offsets_.size()) || offsets_[size_t(id - 1)] >= 0)
        throw std::logic_error("a PDF object written twice or never reserved");
    offsets_[size_t(id - 1)] = at_;
    QByteArray head;
    AppendInt(head, id);
    head += " 0 obj\n";
    Put(head);
}

void PdfOutput::WriteObject(int id, QByteArrayView body)
{
    Begin(id);
    Put(body);
    Put("\nendobj\n");
}

// The result lives in packed_ and is overwritten by the next call.
const QByteArray& PdfOutput::Deflate(QByteArrayView data)
{
    z_stream& z = zlib_->z;
    if (!zlib_->ready) {
        if (deflateInit(&z, kCompression) != Z_OK) throw std::runtime_error("cannot compress the PDF file");
        zlib_->ready = true;
    } else {
        deflateReset(&z);
    }
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH has room to
    // complete; the unused tail is cut off afterwards.
    packed_.resize(qsizetype(deflateBound(&z, uLong(data.size()))));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(packed_.data());
    z.avail_out = uInt(packed_.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("cannot compress the PDF file");
    packed_.resize(packed_.size() - qsizetype(z.avail_out));
    return packed_;
}

void PdfOutput::WriteStream(int id, QByteArrayView entries, QByteArrayView data, bool compress)
{
    // Compression comes before Begin: /Length must be known for the dictionary, and a compression
    // error then leaves no half-written object behind.
    const QByteArrayView body = compress ? QByteArrayView(Deflate(data)) : data;
    Begin(id);
    QByteArray dict = "<< /Length ";
    AppendInt(dict, body.size());
    if (compress) dict += " /Filter /FlateDecode";
    if (!entries.isEmpty()) {
        dict += ' ';
        dict.append(entries.data(), entries.size());
    }
    dict += " >>\nstream\n";
    Put(dict);
    Put(body);
    Put("\nendstream\nendobj\n");
}

void PdfOutput::Finish(int root, int info)
{
    for (qint64 offset : offsets_)
        if (offset < 0) throw std::logic_error("a reserved PDF object was never written");
    // Taken before the table is put out, since startxref must point at the word "xref".
    const qint64 xref = at_;
    QByteArray table = "xref\n0 ";
    AppendInt(table, qint64(offsets_.size()) + 1);
    table += "\n0000000000 65535 f \n";
    Put(table);
    // A table entry must be exactly 20 bytes, so readers can index into it. An object right after
    // the 15-byte header gives "0000000015 00000 n " and a newline; the 21st byte holds snprintf's
    // zero.
    char entry[21];
    for (qint64 offset : offsets_) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        Put(QByteArrayView(entry, 20));
    }
    QByteArray trailer = "trailer\n<< /Size ";
    AppendInt(trailer, qint64(offsets_.size()) + 1);
    trailer += " /Root ";
    AppendInt(trailer, root);
    trailer += " 0 R /Info ";
    AppendInt(trailer, info);
    trailer += " 0 R >>\nstartxref\n";
    AppendInt(trailer, xref);
    trailer += "\n%%EOF\n";
    Put(trailer);
    Flush();
}

void AppendPdfNumber(QByteArray& out, double value)
{
    if (!std::isfinite(value)) value = 0;
    // Rounding precedes the sign test, so -0.0004 becomes "0", while -0.25 becomes -250
    // thousandths and then "-0.25".
    long long thousandths = std::llround(value * 1000.0);
    if (thousandths < 0) {
        out += '-';
        thousandths = -thousandths;
    }
    AppendInt(out, thousandths / 1000);
    int fraction = int(thousandths % 1000);
    if (fraction == 0) return;
    char digits[4] = {'.', char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
    // Drops trailing zeros: 2.5 has the fraction 500, and ".500" shrinks to ".5". The loop stops
    // because a zero fraction has already returned.
    int n = 4;
    while (digits[n - 1] == '0') --n;
    out.append(digits, n);
}

QByteArray PdfTextString(const QString& text)
{
    QByteArray out = "<FEFF";
    static const char hex[] = "0123456789ABCDEF";
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Four hex digits for each UTF-16 unit, so "A" gives 0041 and a character outside the
        // basic plane gives its two surrogates.
        const char four[4] = {hex[u >> 12], hex[(u >> 8) & 15], hex[(u >> 4) & 15], hex[u & 15]};
        out.append(four, 4);
    }
    out += '>';
    return out;
}

QByteArray PdfName(const QString& text)
{
    QByteArray out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges, because other characters would need escaping in a PDF name. "Times
        // New Roman" gives "TimesNewRoman"; a purely Cyrillic name gives "Font".
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-')
            out += char(u);
    }
    if (out.isEmpty()) out = "Font";
    return out;
}

}  // namespace report
