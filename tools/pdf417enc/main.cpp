// pdf417enc: writes the PDF417 symbol of a text as a code string for the font "Code PDF417".
//
// The text comes from the command line, a file or standard input (UTF-8) and is read as bytes
// of a single-byte code page, as the component reads it; --bytes takes the byte view itself.
// --png and --svg draw the symbol as a picture instead, straight from its modules.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#endif

#include "encoder/image/image.h"
#include "encoder/modules.h"
#include "encoder/pdf417.h"
#include "regularfile.h"

namespace {

using namespace glyphcoder;

// Exit statuses. 1..3 are the encoder's own error codes.
enum ExitStatus : int {
    kExitOk = 0,
    // The values 1 to 3 must stay equal to the encoder's codes and to the list in the help text.
    kExitEmptyText = 1,
    kExitTooManyCodewords = 2,
    kExitTooManyRows = 3,
    // Used in two places: when the input is too long to be read at all, and when the encoder
    // reports that its counts overflow.
    kExitOverflow = 4,
    // From here on the numbers follow the convention of sysexits.h, well clear of the encoder's
    // own codes.
    kExitUsage = 64,
    kExitBadText = 65,
    kExitNoInput = 66,
    kExitCannotWrite = 73,
};

constexpr const char* kUsage =
    R"(usage: pdf417enc [options] [TEXT]

Writes the PDF417 symbol of TEXT as a code string for the font "Code PDF417": one line per
row, CR LF after every line. Without TEXT, --file or --bytes the text is read from standard input.

input (one of):
  TEXT              the text, UTF-8
  --file FILE       read the text (UTF-8) from FILE ('-': standard input)
  --bytes FILE      read the byte view itself from FILE, no conversion: any byte 0..255
  A text from a file or standard input loses one final line end (LF or CR LF).

options:
  --level N         error-correction level 0..8, negative: automatic (default -1)
  --columns N       data columns 1..30, 0 or negative: automatic (default 5)
  --codepage N      code page the text is read in: 1251 (default), 1252 or 866
  --compaction M    standard (default): the component's segmentation rules; minimal: the
                    fewest data codewords over every sequence of modes, a smaller symbol
  --codewords       print the symbol's codewords instead (length descriptor, data, pads,
                    error correction) as decimal numbers on one line
  -h, --help        show this help

pictures (drawn from the modules, no font needed; nothing is printed unless --codewords):
  --png FILE        write the symbol as a PNG picture (1 bit per pixel)
  --svg FILE        write the symbol as an SVG picture
  --module-px N     width of a module in pixels, 1..100 (default 2)
  --row-height N    height of a row in modules, 1..100 (default 3)
  --quiet N         light margin on every side in modules, 0..100 (default 2)
  --module-mm X     SVG only: printed size of a module in mm, 0.05..10 (default: size in pixels)

exit status: 0 success (a lowered level is reported on standard error), 1 empty text,
  2 more than 928 codewords, 3 more than 90 rows, 4 input beyond the encoder's 16-bit counts,
  64 bad usage, 65 text not valid UTF-8, 66 input not readable, 73 output or picture not
  writable
)";

// Holds the command line after parsing; the initial values are the defaults the help text names.
// The sources are optional rather than plain strings so that an empty TEXT still counts as given
// and does not make the tool wait for standard input.
struct Options {
    std::optional<std::string> text;       // TEXT argument
    std::optional<std::string> textFile;   // --file
    std::optional<std::string> bytesFile;  // --bytes
    std::int16_t level = -1;
    std::int16_t columns = 5;
    int codePage = 1251;
    Compaction compaction = Compaction::Standard;
    bool codewords = false;
    bool help = false;
    std::optional<std::string> pngFile;  // --png
    std::optional<std::string> svgFile;  // --svg
    ImageOptions image;
    // Remembers that an option was given, which the value cannot show: "--quiet 2" equals the
    // default but still needs a picture to apply to.
    bool imageOptionGiven = false;  // --module-px, --row-height, --quiet
    bool moduleMmGiven = false;
};

// Thrown for a wrong command line; main prints the message with a pointer to --help and returns
// 64.
struct UsageError {
    std::string message;
};

// Thrown when the command line was fine but the work could not be done. It carries its own exit
// status, which main returns unchanged.
struct Failure {
    int status;
    std::string message;
};

std::int16_t ParseInt16(std::string_view option, const std::string& value)
{
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like an overflow here.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    // The whole string has to be a number: "5x" leaves end at the x. An empty value needs its own
    // test, because end then points at the terminating zero just as it does after a full match.
    if (value.empty() || *end != '\0' || errno == ERANGE || v < -32768 || v > 32767)
        throw UsageError{std::string(option) + " wants a whole number from -32768 to 32767, not '" + value + "'"};
    return static_cast<std::int16_t>(v);
}

// Narrows ParseInt16 to low..high, both included, so the limits must themselves lie within 16
// bits. For a range of 1 to 100, "200" gets the message below, while "40000" is already refused by
// ParseInt16.
int ParseInRange(std::string_view option, const std::string& value, int low, int high)
{
    const std::int16_t v = ParseInt16(option, value);
    if (v < low || v > high)
        throw UsageError{std::string(option) + " must be " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not " + value};
    return v;
}

// Plain decimal only ("0.33", "1"): strtod would also take hex, infinities and the locale's comma.
double ParseMillimetres(std::string_view option, const std::string& value)
{
    const bool plain = !value.empty() && value.find_first_not_of("0123456789.") == std::string::npos &&
                       value.find('.') == value.rfind('.') && value != ".";
    // strtod sees only text that passed the check above. ".5" and "1." are accepted; "1e1", "-1"
    // and "1.2.3" are not.
    const double v = plain ? std::strtod(value.c_str(), nullptr) : 0;
    if (!plain || v < 0.05 || v > 10)
        throw UsageError{std::string(option) + " wants a size in mm from 0.05 to 10, not '" + value + "'"};
    return v;
}

// Reads the words from left to right, a repeated option replacing its earlier value, and checks
// how options combine only after the loop, so their order does not matter. Throws UsageError for
// whatever it cannot accept.
Options ParseArguments(int argc, char** argv)
{
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    bool onlyText = false;  // after "--" everything is the text
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the option's value and moves i past it, whatever it begins with,
        // so "--level -1" works. The reference a stays valid because args is not changed during
        // the loop.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
            return args[++i];
        };
        // The empty test guards a[0] and makes an empty word a TEXT. A text that begins with a
        // dash is reached only after "--".
        if (onlyText || a.empty() || a[0] != '-') {
            if (o.text) throw UsageError{"more than one TEXT argument (quote a text with spaces)"};
            o.text = a;
        } else if (a == "--") {
            onlyText = true;
        } else if (a == "-h" || a == "--help") {
            // Parsing goes on after --help, so a mistake elsewhere on the line is still reported
            // instead of the help.
            o.help = true;
        } else if (a == "--file") {
            o.textFile = value();
        } else if (a == "--bytes") {
            o.bytesFile = value();
        } else if (a == "--level") {
            o.level = ParseInt16(a, value());
        } else if (a == "--columns") {
            o.columns = ParseInt16(a, value());
        } else if (a == "--codepage") {
            const std::int16_t page = ParseInt16(a, value());
            // Checked while parsing, so that a wrong page is a usage error raised before any input
            // is read.
            if (!IsSupportedCodePage(page))
                throw UsageError{"code page " + std::to_string(page) + " is not supported (1251, 1252 or 866)"};
            o.codePage = page;
        } else if (a == "--compaction") {
            const std::string& m = value();
            if (m == "standard")
                o.compaction = Compaction::Standard;
            else if (m == "minimal")
                o.compaction = Compaction::Minimal;
            else
                throw UsageError{"--compaction is standard or minimal, not '" + m + "'"};
        } else if (a == "--codewords") {
            o.codewords = true;
        } else if (a == "--png") {
            o.pngFile = value();
        } else if (a == "--svg") {
            o.svgFile = value();
        } else if (a == "--module-px") {
            o.image.module_px = ParseInRange(a, value(), 1, 100);
            o.imageOptionGiven = true;
        } else if (a == "--row-height") {
            o.image.row_height = ParseInRange(a, value(), 1, 100);
            o.imageOptionGiven = true;
        } else if (a == "--quiet") {
            o.image.quiet_zone = ParseInRange(a, value(), 0, 100);
            o.imageOptionGiven = true;
        } else if (a == "--module-mm") {
            o.image.module_mm = ParseMillimetres(a, value());
            o.moduleMmGiven = true;
        } else {
            throw UsageError{"unknown option " + a};
        }
    }
    // None of the three is allowed as well: InputBytes then reads standard input.
    const int sources = (o.text ? 1 : 0) + (o.textFile ? 1 : 0) + (o.bytesFile ? 1 : 0);
    if (sources > 1) throw UsageError{"give the text only once: TEXT, --file or --bytes"};
    if (o.imageOptionGiven && !o.pngFile && !o.svgFile)
        throw UsageError{"--module-px, --row-height and --quiet need --png or --svg"};
    if (o.moduleMmGiven && !o.svgFile) throw UsageError{"--module-mm needs --svg"};
    // The second picture would overwrite the first. The names are compared as they were typed.
    if (o.pngFile && o.svgFile && *o.pngFile == *o.svgFile) throw UsageError{"--png and --svg name the same file"};
    return o;
}

// No input longer than this can be encoded: the encoder takes at most 32,767 characters, and a
// character is at most 4 bytes of UTF-8 (a line end is dropped as well).
constexpr std::size_t kMaxInputBytes = 4 * 32767 + 2;

// Reads the text or bytes of a file, or of standard input for "-"; a longer input than the
// encoder could take is refused before it fills memory.
std::string ReadAll(const std::string& path)
{
    // Both --file and --bytes come through here, so "-" means standard input for either.
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    // A directory, device or pipe by name is no text file (standard input takes a pipe).
    files::ReadResult read =
        standardInput ? files::ReadToEnd(0, kMaxInputBytes) : files::ReadRegularFile(path, kMaxInputBytes);
    switch (read.status) {
    case files::ReadStatus::Read: return std::move(read.bytes);
    case files::ReadStatus::TooLarge:
        throw Failure{kExitOverflow, name + " is longer than " + std::to_string(kMaxInputBytes) +
                                         " bytes, more than the encoder's 32767 characters"};
    // The remaining statuses all mean that the input could not be read; Problem supplies the
    // wording after the name.
    default: throw Failure{kExitNoInput, name + " " + read.Problem()};
    }
}

// Removes one line end at most: "a\r\n\r\n" becomes "a\r\n". A CR without a LF after it is kept as
// text.
void DropFinalLineEnd(std::string& s)
{
    if (!s.empty() && s.back() == '\n') {
        s.pop_back();
        if (!s.empty() && s.back() == '\r') s.pop_back();
    }
}

// Strict UTF-8 to UTF-16: a wrong text is refused rather than silently encoded as '?'.
std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    // The result never has more units than the input has bytes: sequences of one to three bytes
    // give one unit and those of four bytes give two.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = 0;
        int extra = 0;
        if (b < 0x80) {
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            extra = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            extra = 3;
        } else {
            throw Failure{kExitBadText, "the text is not valid UTF-8 at byte " + std::to_string(i + 1) +
                                            " (use --bytes for raw bytes)"};
        }
        // i + extra is the index of the sequence's last byte and has to lie inside the text. For
        // E2 82 at the end of a two-byte text, 0 + 2 >= 2 and the text is refused; without this
        // the loop below would read past the end.
        if (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size())
            throw Failure{kExitBadText, "the text ends inside a UTF-8 sequence"};
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80)
                throw Failure{kExitBadText, "the text is not valid UTF-8 at byte " + std::to_string(i + 1) +
                                                " (use --bytes for raw bytes)"};
            // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82
            // to 0x20AC, the euro sign.
            cp = cp << 6 | (c & 0x3F);
        }
        // Two-byte sequences need no test here, since the lead byte range already excludes their
        // overlong forms. The next line also refuses surrogates, which UTF-8 must not encode, and
        // values beyond U+10FFFF that a lead byte F4 can still produce.
        const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            throw Failure{kExitBadText, "the text is not valid UTF-8 at byte " + std::to_string(i + 1) +
                                            " (use --bytes for raw bytes)"};
        if (cp >= 0x10000) {
            // Splits the code point into a surrogate pair. U+1F600 leaves 0xF600; its upper ten
            // bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The byte view the encoder reads, from whichever source the options name.
std::string InputBytes(const Options& o)
{
    // Raw bytes skip both the conversion and the removal of a final line end, so a trailing LF in
    // the file becomes part of the symbol.
    if (o.bytesFile) return ReadAll(*o.bytesFile);
    std::string utf8;
    if (o.text) {
        // A TEXT argument keeps a line end it contains; only text from a file or standard input
        // loses one.
        utf8 = *o.text;
    } else {
        utf8 = ReadAll(o.textFile ? *o.textFile : "-");
        DropFinalLineEnd(utf8);
    }
    return ToCodePageBytes(Utf8ToUtf16(utf8), o.codePage);
}

void Write(std::string_view data)
{
    std::fwrite(data.data(), 1, data.size(), stdout);
    // Output is buffered, so a full disk may show up only at the flush. Flushing here turns that
    // into exit status 73 instead of a loss after main has returned.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw Failure{kExitCannotWrite, "cannot write the output"};
}

int Run(const Options& o)
{
    const std::string bytes = InputBytes(o);
    // Working copies: o is const, and the encoder changes these values, as the messages below show
    // when they print the level and columns it arrived at.
    std::int16_t level = o.level;
    std::int16_t columns = o.columns;
    Symbol symbol;
    std::int16_t code = kPdf417Ok;
    try {
        code = EncodeSymbol(bytes, level, columns, symbol, o.compaction);
    } catch (const Pdf417Overflow& e) {
        throw Failure{kExitOverflow, std::string("the input exceeds the encoder's 16-bit counts: ") + e.what()};
    }
    switch (code) {
    case kPdf417EmptyText: throw Failure{kExitEmptyText, "the text is empty"};
    case kPdf417TooManyCodewords:
        throw Failure{kExitTooManyCodewords, "the symbol needs more than 928 codewords even at level " +
                                                 std::to_string(level) + " (" + std::to_string(columns) + " columns)"};
    case kPdf417TooManyRows:
        throw Failure{kExitTooManyRows, "the symbol needs more than 90 rows at " + std::to_string(columns) +
                                            " columns; try more columns"};
    // A lowered level is only a warning. The symbol is complete, so the run goes on and ends with
    // status 0.
    case kPdf417LevelLowered:
        std::fprintf(stderr,
                     "pdf417enc: warning: error-correction level lowered to %d so the "
                     "symbol fits\n",
                     level);
        break;
    default: break;
    }

    if (o.pngFile || o.svgFile) {
        // The picture is drawn from the same code string the font output uses, turned back into
        // modules, so both forms show the same symbol.
        const std::vector<ModuleRow> rows =
            CodeStringToModules(BuildCodeString(symbol.sequence, symbol.level, symbol.columns));
        try {
            if (o.pngFile) WritePng(*o.pngFile, rows, o.image);
            if (o.svgFile) WriteSvg(*o.svgFile, rows, o.image);
        } catch (const std::runtime_error& e) {
            // Gives an error while drawing or writing a picture the status for unwritable output;
            // uncaught here, it would reach main's general handler and return 64.
            throw Failure{kExitCannotWrite, e.what()};
        }
        // A picture replaces the code string on standard output, but --codewords still prints its
        // line when both are asked for.
        if (!o.codewords) return kExitOk;
    }

    if (o.codewords) {
        std::string line;
        // A codeword is at most 928, so three digits and a separator are enough; the final line
        // end takes the place of the last space.
        line.reserve(symbol.sequence.size() * 4);
        for (std::size_t i = 0; i < symbol.sequence.size(); ++i) {
            if (i > 0) line.push_back(' ');
            line += std::to_string(symbol.sequence[i]);
        }
        line.push_back('\n');
        Write(line);
        return kExitOk;
    }
    const std::u16string codeString = BuildCodeString(symbol.sequence, symbol.level, symbol.columns);
    // Narrowing each unit to a char loses nothing for ASCII. The line ends are already part of the
    // string, so none are added.
    Write(std::string(codeString.begin(), codeString.end()));  // the alphabet is ASCII
    return kExitOk;
}

#ifdef _WIN32
// The arguments as UTF-8, like every other text this tool reads, rather than in the ANSI code
// page (which may not hold the text at all).
std::vector<std::string> Utf8Arguments()
{
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // An empty list tells main to keep the arguments it was started with. Otherwise the first
    // entry is the program name, as in argv.
    if (!wide) return args;
    for (int i = 0; i < count; ++i) {
        // A length of -1 makes the count include the terminating NUL, which is dropped below. If
        // the conversion fails, n is 0 and the one-character string shrinks to an empty argument,
        // so the later arguments keep their positions.
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string a(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
        if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, a.data(), n, nullptr, nullptr);
        a.pop_back();  // the terminating NUL
        args.push_back(std::move(a));
    }
    ::LocalFree(wide);
    return args;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // The code string ends its lines with CR LF itself: nothing may add a CR on the way out, nor
    // take one from the text or bytes on the way in.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    std::vector<std::string> utf8 = Utf8Arguments();
    // These pointers refer to the strings in utf8, which must therefore neither change nor go away
    // while argv is in use; both vectors live until main returns.
    std::vector<char*> utf8Argv;
    for (std::string& a : utf8) utf8Argv.push_back(a.data());
    // Keeps the convention that argv[argc] is a null pointer. It is not counted in argc, which
    // comes from utf8.
    utf8Argv.push_back(nullptr);
    if (!utf8.empty()) {
        argc = static_cast<int>(utf8.size());
        argv = utf8Argv.data();
    }
#endif
    try {
        const Options options = ParseArguments(argc, argv);
        if (options.help) {
            // Help goes through Write like any other output, so a failed write is reported with
            // status 73.
            Write(kUsage);
            return kExitOk;
        }
        return Run(options);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "pdf417enc: %s (see --help)\n", e.message.c_str());
        return kExitUsage;
    } catch (const Failure& f) {
        std::fprintf(stderr, "pdf417enc: %s\n", f.message.c_str());
        return f.status;
    } catch (const std::exception& e) {
        // Catches what the code above did not turn into a Failure, such as running out of memory,
        // and returns the same status as a usage error. UsageError and Failure do not derive from
        // std::exception, so they never end up here.
        std::fprintf(stderr, "pdf417enc: %s\n", e.what());
        return kExitUsage;
    }
}
