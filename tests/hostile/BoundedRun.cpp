/*
 * Runs a program in a forked child whose stdout and stderr go to files in its working folder,
 * bounded by RLIMIT_AS (not under AddressSanitizer) and RLIMIT_CPU. The parent polls the child
 * with wait4 every 20 ms and kills it with SIGKILL once the wall-clock deadline passes. When the
 * child dies by a signal, its status and rusage are turned into a sentence that tells a
 * processor-limit stop from other signals. Both files are read back only after the child has
 * ended.
 */
#include "BoundedRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace simhost_test {

namespace {

// The hard processor limit is the soft one plus this, so a child that ignores SIGXCPU gets SIGKILL
// one second later.
constexpr rlim_t kIgnoredSignalGrace = 1;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void StartChild(std::vector<char*>& argv, const std::string& dir, const std::string& out,
                             const std::string& err, const RunLimits& limits) {
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Each setup step fails with its own status: 121 for the files or the folder, 120 for the
    // address limit, 123 for the processor limit and 122 for exec. The parent sees that status as
    // an ordinary exit.
    if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0 || chdir(dir.c_str()) != 0) _exit(121);
    const rlimit address{limits.addressBytes, limits.addressBytes};
    if (limits.addressBytes != 0 && !kUnderAddressSanitizer && setrlimit(RLIMIT_AS, &address) != 0) _exit(120);
    // SIGXCPU at the limit, and SIGKILL a second later should the child ignore it.
    const rlim_t seconds = static_cast<rlim_t>(limits.processor.count());
    const rlimit processor{seconds, seconds + kIgnoredSignalGrace};
    if (setrlimit(RLIMIT_CPU, &processor) != 0) _exit(123);
    execv(argv[0], argv.data());
    _exit(122);
}

double ProcessorSeconds(const rusage& usage) {
    // tv_usec counts microseconds, so 1 s and 500000 µs give 1.5.
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

// How a child that did not exit by itself ended, told from its status and
// the processor time it used: the processor limit sends SIGXCPU, then SIGKILL.
std::string HowItEnded(int status, const rusage& usage, const RunLimits& limits) {
    const int signal = WTERMSIG(status);
    const double used = ProcessorSeconds(usage);
    const std::string limit = std::to_string(limits.processor.count());
    if (signal == SIGXCPU) return "used more than " + limit + " s of processor time (SIGXCPU)";
    // SIGKILL is put down to the hard processor limit only if the child had used at least the soft
    // limit; any other SIGKILL is reported as a plain signal.
    if (signal == SIGKILL && used >= static_cast<double>(limits.processor.count())) {
        return "used more than " + limit + " s of processor time and went on past SIGXCPU (SIGKILL after " +
               Seconds(used) + " s)";
    }
    return "ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ") after " + Seconds(used) +
           " s of processor time";
}

}  // namespace

BoundedRun RunBounded(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
                      const RunLimits& limits) {
    BoundedRun run;
    if (arguments.empty()) {
        run.otherwise = "no program";
        return run;
    }
    // execv takes mutable char*, so argv points into this copy. The copy must outlive the fork.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
    const pid_t child = fork();
    if (child == 0) StartChild(argv, dir.string(), out, err, limits);
    if (child < 0) {
        run.otherwise = "fork failed";
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limits.Wall();
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    // With WNOHANG, wait4 returns 0 while the child still runs.
    while ((ended = wait4(child, &status, WNOHANG, &usage)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // This blocking wait reaps the killed child and fills usage for the message.
            wait4(child, &status, 0, &usage);
            run.otherwise = "did not end within " + std::to_string(limits.Wall().count()) +
                            " s of wall time, having used " + Seconds(ProcessorSeconds(usage)) +
                            " s of processor time: it hangs";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A negative result means wait4 failed, so status holds nothing the child set.
    if (ended < 0) run.otherwise = "its status could not be read";
    if (run.otherwise.empty() && WIFEXITED(status)) {
        run.exited = true;
        run.status = WEXITSTATUS(status);
    } else if (run.otherwise.empty()) {
        run.otherwise = HowItEnded(status, usage, limits);
    }
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

}  // namespace simhost_test
