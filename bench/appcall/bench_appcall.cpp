// The application's call of the encoding component (create by programmatic identifier, name
// lookup, invoke, release) against the bare encoder on the same input: the layer and the object
// should cost little next to the encoding itself. The component is registered into a registry
// file of this run and loaded once, as in the application.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "automation/automation.h"
#include "encodercall.h"
#include "encoder/pdf417.h"

using namespace automation;
using namespace bridge;

namespace {

std::u16string InputB()
{
    std::ifstream in(std::string(BARLOG_BENCH_DATA) + "/input_b.txt", std::ios::binary);
    return FromUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
}

const std::u16string& Text()
{
    static const std::u16string text = InputB();
    return text;
}

void BM_EncodePdf417(benchmark::State& state)
{
    for (auto _ : state) {
        std::int16_t level = -1, columns = 5, error = 0;
        std::u16string code = glyphcoder::EncodePdf417(Text(), level, columns, error);
        benchmark::DoNotOptimize(code.data());
    }
}
BENCHMARK(BM_EncodePdf417);

void BM_ApplicationCall(benchmark::State& state)
{
    for (auto _ : state) {
        EncoderCallResult r = CallEncoderComponent(Text());
        if (r.outcome != EncoderCallOutcome::Ok || r.codeString.empty()) {
            state.SkipWithError("the application's call failed");
            break;
        }
        benchmark::DoNotOptimize(r.codeString.data());
    }
}
BENCHMARK(BM_ApplicationCall);

// The parts of the overhead: creating and releasing an object, and the lookup alone.
void BM_CreateRelease(benchmark::State& state)
{
    CLSID clsid;
    for (auto _ : state) {
        CLSIDFromProgID(kEncoderProgId, &clsid);
        IDispatch* d = nullptr;
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d));
        if (!d) {
            state.SkipWithError("not created");
            break;
        }
        d->Release();
    }
}
BENCHMARK(BM_CreateRelease);

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("bench-appcall-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv(kRegistryEnvironmentVariable, (dir / "registry.reg").c_str(), 1);
    std::string message;
    if (FAILED(RegisterServerLibrary(GLYPHCODER_MODULE, false, &message))) {
        std::fprintf(stderr, "bench_appcall: %s\n", message.c_str());
        return 1;
    }
    CoInitialize(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CoUninitialize();
    fs::remove_all(dir);
    return 0;
}
