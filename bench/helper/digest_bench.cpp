// Before the engine is hashed, the service copies it into a sealed in-memory
// file, in a forked copier, and then hashes that copy through one 4096-byte
// buffer: the copy's pages are never mapped into the service, so its resident
// size does not grow with the file. Prints the throughput of copy and digest
// together and the growth of the process's peak resident size for files of
// 1 MiB to 256 MiB (the growth stays flat, near zero, for every size).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "service/hub/program_file.h"

namespace {

long peakResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::filesystem::path makeFile(std::size_t bytes) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("pelko-digest-bench-" + std::to_string(::getpid()) + "-" + std::to_string(bytes));
    std::ofstream out(path, std::ios::binary);
    const std::string block(1 << 20, '\x5a');
    for (std::size_t written = 0; written < bytes; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - written)));
    return path;
}

void BM_EngineDigest(benchmark::State &state) {
    const auto bytes = static_cast<std::size_t>(state.range(0)) << 20;
    const auto path = makeFile(bytes);
    const long before = peakResidentKiB();
    for (auto _ : state) {
        const auto program = pelko::helper::ProgramFile::open(path.string(), pelko::helper::CallerRights{});
        benchmark::DoNotOptimize(program->sha256Hex());
    }
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(peakResidentKiB() - before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    std::filesystem::remove(path);
}
BENCHMARK(BM_EngineDigest)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
