/*
 * Runs a recording in a child process, then reads the resulting WAV file and measures its
 * loudness. The body given to run_in_child calls use_wave_writer before its first OpenAL call,
 * since the settings travel through that process's environment. Its text comes back through a pipe
 * and its result as the exit code, while the sound itself passes through the file on disk.
 * read_wave turns that file into interleaved floats, and measure reduces a time span of them to a
 * peak and an RMS level.
 */
#pragma once

// Recording through OpenAL Soft's wave writer: the device writes what it
// mixes to a WAV file, in real time. OpenAL reads its configuration once per
// process, so each recording runs in a forked child that sets it up first.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace test::recording {

namespace fs = std::filesystem;

constexpr int child_skipped = 77;

struct child_outcome {
    int code = -1; // the child's exit code; -1 when it crashed or hung
    std::string message;
};

// Runs `body` in a child process and collects its exit code and message.
inline child_outcome run_in_child(const std::function<int(std::string&)>& body, int timeout_ms = 20000) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, "pipe failed"};
    // Text still buffered here would be copied into the child and printed twice, because the child
    // flushes as well.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return {-1, "fork failed"};
    if (pid == 0) {
        close(fds[0]);
        std::string message;
        // Stays 1 when the body throws, since the assignment below is then never reached.
        int code = 1;
        try {
            code = body(message);
        } catch (const std::exception& e) {
            message = std::string("exception: ") + e.what();
        }
        // A pipe may take only part of the message at once, so the loop goes on from the first
        // unsent byte.
        for (std::size_t done = 0; done < message.size();) {
            ssize_t n = write(fds[1], message.data() + done, message.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(fds[1]);
        // _exit flushes no stdio buffers and runs no exit handlers, hence the flush by hand.
        std::fflush(nullptr);
        _exit(code);
    }
    // While the parent holds its own copy of the write end, read would never report the end of the
    // message.
    close(fds[1]);
    child_outcome out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool timed_out = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // A timeout or an interrupting signal goes round again, and the time left is worked out
        // afresh.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[512];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        out.message.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (timed_out) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Tested before the exit status, so a run past its deadline keeps code -1 however the child
    // ended.
    if (timed_out) {
        out.message += " (timed out)";
    } else if (WIFEXITED(status)) {
        out.code = WEXITSTATUS(status);
    } else {
        out.message += " (child died)";
    }
    return out;
}

struct scratch_dir {
    fs::path path;
    scratch_dir() {
        static int counter = 0;
        // The process id keeps parallel test processes apart, the counter several folders within
        // one process.
        path = fs::temp_directory_path() /
               ("whiskerdeep-recording-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(path);
    }
    ~scratch_dir() {
        std::error_code ec;
        // With an error code the removal does not throw on a file system error, which would be
        // fatal in a destructor.
        fs::remove_all(path, ec);
    }
};

// Points OpenAL Soft at the wave writer and nothing else. Dither is off so
// silence is exactly zero.
inline void use_wave_writer(const fs::path& dir, const fs::path& wav) {
    fs::path conf = dir / "alsoft.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // OpenAL can read it.
    std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\n"
                           "sample-type = int16\ndither = false\nhrtf = false\n[wave]\nfile = "
                        << wav.string() << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
}

struct wave {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples; // interleaved, full scale = 1
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

inline std::uint32_t le32(const unsigned char* p) {
    // Built byte by byte, so neither host byte order nor alignment matters: 44 AC 00 00 gives
    // 0xAC44, which is 44100.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// 16-bit PCM or 32-bit float, plain or extensible.
inline std::optional<wave> read_wave(const fs::path& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened yields no bytes and is reported here as 0 bytes.
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) {
        why = "not a WAV file (" + std::to_string(d.size()) + " bytes)";
        return std::nullopt;
    }
    wave w;
    int format = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= d.size();) {
        std::uint32_t size = le32(&d[at + 4]);
        const unsigned char* body = &d[at + 8];
        std::size_t available = d.size() - (at + 8);
        if (std::memcmp(&d[at], "fmt ", 4) == 0 && size >= 16 && available >= 16) {
            format = le16(body);
            w.channels = le16(body + 2);
            w.rate = static_cast<int>(le32(body + 4));
            bits = le16(body + 14);
            // The extensible format keeps the real format code in the first two bytes of its
            // subformat field, 24 bytes into the chunk.
            if (format == 0xFFFE && size >= 26 && available >= 26) format = le16(body + 24);
        } else if (std::memcmp(&d[at], "data", 4) == 0) {
            // A writer that never finished leaves the size open: take the rest.
            std::size_t n = (size == 0 || size > available) ? available : size;
            if (format == 1 && bits == 16) {
                // Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5; an odd last byte is
                // dropped.
                for (std::size_t i = 0; i + 1 < n; i += 2)
                    w.samples.push_back(static_cast<float>(static_cast<std::int16_t>(le16(body + i))) /
                                        32768.0f);
            } else if (format == 3 && bits == 32) {
                for (std::size_t i = 0; i + 3 < n; i += 4) {
                    std::uint32_t u = le32(body + i);
                    float f;
                    std::memcpy(&f, &u, 4);
                    w.samples.push_back(f);
                }
            } else {
                // A data chunk that comes before any fmt chunk also ends here, as format 0/0.
                why =
                    "unexpected WAV format " + std::to_string(format) + "/" + std::to_string(bits) + " bits";
                return std::nullopt;
            }
            return w;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    why = "no data chunk";
    return std::nullopt;
}

struct level {
    float peak = 0;
    double rms = 0;
};
// Over frames [from, to) of one channel, or of all when channel < 0.
inline level measure(const wave& w, int channel, double from_s, double to_s) {
    // Turns seconds into a frame index held between 0 and the recording's end: 0.5 s at 44100 Hz
    // is frame 22050.
    auto at = [&](double s) {
        return std::min(w.frames(), static_cast<std::size_t>(std::max(0.0, s) * w.rate));
    };
    level l;
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t f = at(from_s); f < at(to_s); ++f)
        for (int c = 0; c < w.channels; ++c) {
            if (channel >= 0 && c != channel) continue;
            float v = w.samples[f * static_cast<std::size_t>(w.channels) + static_cast<std::size_t>(c)];
            l.peak = std::max(l.peak, std::fabs(v));
            sum += double(v) * v;
            ++n;
        }
    // Samples 0.6 and -0.8 give peak 0.8 and RMS sqrt(1.0 / 2), about 0.707. A span without
    // samples gives 0 for both, just as silence does, so check frames() to tell them apart.
    l.rms = n ? std::sqrt(sum / double(n)) : 0.0;
    return l;
}

} // namespace test::recording
