// pdf417enc --png / --svg: the files it writes are read back by zxing-cpp to the encoded bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encoder/pdf417.h"
#include "picture_reader.h"

// Runs the pdf417enc executable as a child process and judges it from outside, by its exit status,
// its captured output and the files it leaves. The fixture makes a folder for a test, starts the
// tool in Run and reads stdout and stderr back from files in that folder. Pictures go through the
// helpers of picture_reader.h, which turn a PNG or a drawn SVG back into the bytes it carries, and
// these are compared with the input. Run and BytesFile use fixed file names, so a later call in
// the same test overwrites what an earlier one left.
extern char** environ;

namespace glyphcoder {
namespace {

namespace fs = std::filesystem;

// A status of -1 means that the tool did not start or was ended by a signal. Exit codes lie
// between 0 and 255, so it cannot be mistaken for one.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Returns the file's bytes unchanged, and an empty string when the file cannot be opened.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class PictureFiles : public ::testing::Test {
protected:
    // The process id keeps test programs that run at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("pdf417enc_picture_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool without a shell, so every argument reaches it exactly as written.
    ToolRun Run(std::vector<std::string> args)
    {
        // posix_spawn does not search PATH, so PDF417ENC has to be a path to the executable; it
        // also serves as the tool's argv[0].
        args.insert(args.begin(), PDF417ENC);
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so args must not grow or change between here
        // and the spawn. That is why the program name is inserted first.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is empty, so a tool that read it would see end of file at once and not
        // wait for a terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // Files rather than pipes: the tool cannot block on a full pipe while this process sits in
        // waitpid. O_TRUNC drops the text of an earlier Run.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        ToolRun r;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int ws = 0;
            waitpid(pid, &ws, 0);
            r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }

    std::string BytesFile(const std::string& bytes)
    {
        const fs::path p = dir / "input.bin";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool is told its path.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
};

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

std::string AllBytes()
{
    std::string s;
    // The range starts with byte 0, which ends a command-line argument; this input can reach the
    // tool through a file but not as TEXT.
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

TEST_F(PictureFiles, PngAndSvgDecodeToTheTextForEachTestText)
{
    struct Case {
        std::vector<std::string> input;  // TEXT, or --bytes with the file written from `bytes`
        std::string bytes;               // what the symbol must carry
        std::vector<std::string> options;
        int svg_scale = 2;  // pixels per SVG unit when it is drawn for the decoder
    };
    // The Russian case expects the bytes of code page 1251, one for each letter, and not the bytes
    // of the argument as it was passed.
    const std::vector<Case> cases = {
        {{"PDF417"}, "PDF417", {}},
        {{"AB1234567"}, "AB1234567", {}},
        {{"1234567AB"}, "1234567AB", {}},
        {{"000213298174000"}, "000213298174000", {}},
        {{"aAb;cd,ef A;<B a1b"}, "aAb;cd,ef A;<B a1b", {}},
        {{"Привет, мир 2026"}, ToCodePageBytes(u"Привет, мир 2026", 1251), {}},
        {{"--bytes"}, Bytes({65, 66, 192, 67, 68}), {}},
        {{"--bytes"}, Bytes({192, 193, 49, 50, 51, 52, 194}), {}},
        {{"--bytes"}, Bytes({207, 240, 232, 226, 229, 242, 32, 236, 232, 240}), {}},
        {{"--bytes"}, AllBytes(), {"--columns", "0"}},
        // picture options: the thinnest modules, tall rows and a wide margin, large modules
        {{"0104601234567890215Ab7!kR%2x9Lq"},
         "0104601234567890215Ab7!kR%2x9Lq",
         {"--module-px", "1", "--row-height", "3", "--quiet", "2"},
         1},
        {{"PDF417"}, "PDF417", {"--module-px", "4", "--row-height", "6", "--quiet", "5"}, 4},
        {{"PDF417"}, "PDF417", {"--level", "5", "--columns", "3", "--module-mm", "0.33"}, 2},
    };
    const std::string png = (dir / "out.png").string(), svg = (dir / "out.svg").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input[0] + " " + ::testing::PrintToString(c.options));
        std::vector<std::string> args = {"--png", png, "--svg", svg};
        args.insert(args.end(), c.options.begin(), c.options.end());
        if (c.input[0] == "--bytes") {
            args.push_back("--bytes");
            args.push_back(BytesFile(c.bytes));
        } else {
            args.push_back(c.input[0]);
        }
        // All cases write to the same two names. Without the removal, a run that wrote nothing
        // could be judged by the picture of the case before it.
        fs::remove(png);
        fs::remove(svg);
        const ToolRun r = Run(args);
        // ASSERT leaves the test at the first failed run, since there would be no pictures to
        // read; the EXPECTs below let the other checks go on.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "") << "a picture run prints nothing";
        EXPECT_EQ(testing::DecodePdf417(testing::ReadPngFile(png)), c.bytes) << "PNG";
        EXPECT_EQ(testing::DecodePdf417(testing::RasterizeSvg(testing::ReadTextFile(svg), c.svg_scale)), c.bytes)
            << "SVG";
    }
}

TEST_F(PictureFiles, SvgSizeFollowsModuleMillimetres)
{
    const std::string svg = (dir / "out.svg").string();
    // "PDF417" at 5 columns: 154 + 4 modules wide, 3 rows of 3 modules + 4 high
    ASSERT_EQ(Run({"--svg", svg, "--module-mm", "0.5", "PDF417"}).status, 0);
    testing::SvgInfo info;
    testing::RasterizeSvg(testing::ReadTextFile(svg), 1, &info);
    // The 154 modules are 5 data columns of 17, a start pattern and two row indicators of 17 each,
    // and a stop pattern of 18. With the margin that is 158 by 13 modules, and at 0.5 mm 79 by 6.5
    // mm.
    EXPECT_EQ(info.width, "79mm");
    EXPECT_EQ(info.height, "6.5mm");
    ASSERT_EQ(Run({"--svg", svg, "--module-px", "3", "PDF417"}).status, 0);
    testing::RasterizeSvg(testing::ReadTextFile(svg), 1, &info);
    // Without --module-mm the size is in pixels and has no unit: 158 * 3 = 474 and 13 * 3 = 39.
    EXPECT_EQ(info.width, "474");
    EXPECT_EQ(info.height, "39");
}

TEST_F(PictureFiles, CodewordsStillPrintBesideAPicture)
{
    const ToolRun r = Run({"--png", (dir / "a.png").string(), "--codewords", "ABACAD"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The leading 7 counts the data codewords, itself included. Letters pair up as 30 * first +
    // second, so AB is 1, AC is 2 and AD is 3; three 900s pad the data. The last eight are error
    // correction, 15 codewords in all.
    EXPECT_EQ(r.out, "7 1 2 3 900 900 900 29 222 120 791 319 292 655 513\n");
    EXPECT_TRUE(fs::exists(dir / "a.png"));
}

// A picture replaces the file of its name whole, through a temporary file beside it: nothing else
// is left in the folder, and a file the user could read before stays readable (mkstemp alone
// would leave it the owner's only).
TEST_F(PictureFiles, ReplacesAnOldPictureWholeAndLeavesNothingBeside)
{
    const fs::path png = dir / "a.png";
    {
        std::ofstream old(png, std::ios::binary);
        old << std::string(100000, 'x');  // longer than the new picture: no tail may survive
    }
    // The tool inherits the umask, so a fixed 022 makes the expected mode 0644 whatever the
    // calling shell has set. The old mask is put back right after the run because it belongs to
    // the whole test process.
    const mode_t mask = ::umask(022);
    const ToolRun r = Run({"--png", png.string(), "PDF417"});
    ::umask(mask);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testing::DecodePdf417(testing::ReadPngFile(png.string())), "PDF417");
    EXPECT_EQ(fs::status(png).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    std::vector<std::string> beside;  // the run's own stdout and stderr files aside
    // A temporary file named a.png plus a suffix would appear here as a second entry and fail the
    // comparison.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("a.png")) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"a.png"});
}

TEST_F(PictureFiles, RefusesBadPictureOptionsAndUnwritablePaths)
{
    const std::string png = (dir / "a.png").string(), svg = (dir / "a.svg").string();
    const std::string missing = (dir / "no" / "such" / "dir.png").string();
    // The table expects 73 for a path that cannot be created, 64 for a bad command line and 1 for
    // text the encoder refuses. The sizes 0x1p-2 and inf are numbers to strtod, yet the tool has
    // to refuse them.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--png", missing, "PDF417"}, 73, missing},
        {{"--svg", (dir / "no" / "x.svg").string(), "PDF417"}, 73, "x.svg"},
        {{"--png", png, "--module-px", "0", "PDF417"}, 64, "--module-px"},
        {{"--png", png, "--module-px", "101", "PDF417"}, 64, "--module-px"},
        {{"--png", png, "--row-height", "0", "PDF417"}, 64, "--row-height"},
        {{"--png", png, "--quiet", "-1", "PDF417"}, 64, "--quiet"},
        {{"--png", png, "--module-px", "two", "PDF417"}, 64, "--module-px"},
        {{"--module-px", "3", "PDF417"}, 64, "--png or --svg"},
        {{"--png", png, "--module-mm", "0.3", "PDF417"}, 64, "--module-mm needs --svg"},
        {{"--svg", svg, "--module-mm", "0,3", "PDF417"}, 64, "--module-mm"},
        {{"--svg", svg, "--module-mm", "0x1p-2", "PDF417"}, 64, "--module-mm"},
        {{"--svg", svg, "--module-mm", "inf", "PDF417"}, 64, "--module-mm"},
        {{"--svg", svg, "--module-mm", "0.01", "PDF417"}, 64, "--module-mm"},
        {{"--png", png, "--svg", png, "PDF417"}, 64, "same file"},
        {{"--png"}, 64, "--png needs a value"},
        // the encoder's own failures still end the run before any file is written
        {{"--png", png, ""}, 1, "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ToolRun r = Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The picture is not removed between cases, so one written by mistake fails this check in
        // the cases after it too.
        EXPECT_FALSE(fs::exists(png)) << "no picture after a failure";
    }
}

}  // namespace
}  // namespace glyphcoder
