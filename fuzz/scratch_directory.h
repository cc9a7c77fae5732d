// A scratch observing directory for one fuzzing process: each input is
// written into it as the file a reader expects, and read back through the
// program's own file layer, exactly as the program reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzz {

class ScratchDirectory {
public:
    ScratchDirectory() {
        // A memory file system where there is one: the inputs come by the million.
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "km-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    void Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) std::abort();
    }

private:
    std::filesystem::path path_;
};

// The filter table of the observing directory, for the targets that need
// one beside their input. Written by the target itself: copying a file can be
// cut short by the fuzzer's own timer signal.
inline constexpr const char* SiteFilters =
    "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nND,1\r\nH-alpha,1\r\nBlank,2\r\n";

// A broken promise of the code under test: stops the fuzzer with the input.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "fuzz: broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
