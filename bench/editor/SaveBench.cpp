// SAVE ANNEXES over the generated 10,000-record database, split into its parts: the plain image,
// the cipher, the staged writes (container, seventeen lists, pass-phrase file and signature, all
// flushed), the signature's sums and the checks; and, to compare with, one plain write of the same container bytes
// (left in the page cache, and flushed).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSecureFile.h"
#include "annex/AnnexSettings.h"
#include "annex/DatabaseSignature.h"
#include "annex/FileReplace.h"
#include "common/ByteWriter.h"
#include "editor/database/DatabaseEditLock.h"
#include "editor/database/SaveAnnexes.h"
#include "common/GameErrors.h"
#include "support/AnnexGenerator.h"

namespace {

constexpr std::uint16_t kRecords = 10000;

struct SaveFolder {
    std::string dir;
    SaveFolder()
    {
        const auto path = std::filesystem::temp_directory_path() / "orvanel_bench_save";
        std::filesystem::create_directories(path);
        dir = path.string() + "/";
        SetGameMessageListener([](const std::string&) {});
        annexdata::FillGeneratedAnnexes(kRecords);
        SetAnnexDir(dir);
        ProgramDatabaseEditLock().Acquire(dir);
    }
};

SaveFolder& Folder()
{
    static SaveFolder folder;
    return folder;
}

std::string Payload()
{
    ByteWriter w;
    WriteContainerPayload(w);
    return w.Data();
}

// The save keeps its payload writer from one save to the next, as this does.
void BM_SaveImage(benchmark::State& state)
{
    Folder();
    ByteWriter w;
    for (auto _ : state) {
        w.Clear();
        WriteContainerPayload(w);
        benchmark::DoNotOptimize(w.Size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.Size()));
}
BENCHMARK(BM_SaveImage)->Unit(benchmark::kMillisecond);

void BM_SaveCipher(benchmark::State& state)
{
    const std::string payload = (Folder(), Payload());
    std::vector<std::uint8_t> image;
    for (auto _ : state) {
        GetAnnexSecureFile(Folder().dir).BuildFileImage(payload, image);
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_SaveCipher)->Unit(benchmark::kMillisecond);

// The files of one save, their bytes made beforehand.
std::vector<std::pair<std::string, std::string>> SaveFiles()
{
    const std::string payload = Payload();
    std::vector<std::uint8_t> image;
    GetAnnexSecureFile(Folder().dir).BuildFileImage(payload, image);
    std::vector<std::pair<std::string, std::string>> files{
        {Folder().dir + "annex.vkb", std::string(image.begin(), image.end())}};
    for (std::size_t i = 0; i < kAnnexFileCount; ++i) {
        ByteWriter w;
        WriteAnnexFile(static_cast<AnnexFileIndex>(i), w);
        files.emplace_back(Folder().dir + kAnnexFileNames[i], w.Data());
    }
    files.emplace_back(Folder().dir + "password", std::string{});
    files.emplace_back(Folder().dir + "signature.bin",
                       DatabaseSignature::BytesForContainer(DatabaseSignature::Compute(image.data(), image.size())));
    return files;
}

void BM_SaveStagedWrites(benchmark::State& state)
{
    Folder();
    const auto files = SaveFiles();
    for (auto _ : state) {
        StagedFileSet set;
        for (const auto& [path, bytes] : files) set.Stage(path, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(set.Commit());
    }
}
BENCHMARK(BM_SaveStagedWrites)->Unit(benchmark::kMillisecond);

void BM_PlainContainerWrite(benchmark::State& state)
{
    Folder();
    const auto files = SaveFiles();
    const std::string path = Folder().dir + "plain.vkb";
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(files[0].second.data(), static_cast<std::streamsize>(files[0].second.size()));
        out.close();
        benchmark::DoNotOptimize(out.good());
    }
}
BENCHMARK(BM_PlainContainerWrite)->Unit(benchmark::kMillisecond);

// The same bytes flushed to disk before the write counts as done, as the save must do for each file.
void BM_PlainContainerWriteFlushed(benchmark::State& state)
{
    Folder();
    const auto files = SaveFiles();
    const std::string path = Folder().dir + "plain.vkb";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = ::write(fd, files[0].second.data(), files[0].second.size()) ==
                             static_cast<ssize_t>(files[0].second.size());
        benchmark::DoNotOptimize(written && ::fsync(fd) == 0);
        ::close(fd);
    }
}
BENCHMARK(BM_PlainContainerWriteFlushed)->Unit(benchmark::kMillisecond);

// The signature's bytes from the container image in memory (the file goes with the staged set).
void BM_SaveSignature(benchmark::State& state)
{
    Folder();
    const std::string image = SaveFiles()[0].second;
    for (auto _ : state) {
        const auto sums = DatabaseSignature::Compute(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
        benchmark::DoNotOptimize(DatabaseSignature::BytesForContainer(sums));
    }
}
BENCHMARK(BM_SaveSignature)->Unit(benchmark::kMillisecond);

void BM_SaveChecks(benchmark::State& state)
{
    Folder();
    for (auto _ : state) benchmark::DoNotOptimize(RunSanityChecks().AllWritten());
}
BENCHMARK(BM_SaveChecks)->Unit(benchmark::kMillisecond);

// The first save of a run: its buffers are new (the memory is mapped as it is first written).
void BM_SaveAnnexesFirst(benchmark::State& state)
{
    Folder();
    for (auto _ : state) benchmark::DoNotOptimize(SaveAnnexes());
}
BENCHMARK(BM_SaveAnnexesFirst)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveAnnexes(benchmark::State& state)
{
    Folder();
    for (auto _ : state) benchmark::DoNotOptimize(SaveAnnexes());
}
BENCHMARK(BM_SaveAnnexes)->Unit(benchmark::kMillisecond);

}  // namespace
