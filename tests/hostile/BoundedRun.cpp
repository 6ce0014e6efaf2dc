#include "BoundedRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace simhost_test {

namespace {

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
    if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0 || chdir(dir.c_str()) != 0) _exit(121);
    const rlimit address{limits.addressBytes, limits.addressBytes};
    if (limits.addressBytes != 0 && !kUnderAddressSanitizer && setrlimit(RLIMIT_AS, &address) != 0) _exit(120);
    execv(argv[0], argv.data());
    _exit(122);
}

}  // namespace

BoundedRun RunBounded(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
                      const RunLimits& limits) {
    BoundedRun run;
    if (arguments.empty()) {
        run.otherwise = "no program";
        return run;
    }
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
    const auto deadline = std::chrono::steady_clock::now() + limits.wall;
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            run.otherwise = "did not end within " + std::to_string(limits.wall.count()) + " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended < 0) run.otherwise = "its status could not be read";
    if (run.otherwise.empty() && WIFEXITED(status)) {
        run.exited = true;
        run.status = WEXITSTATUS(status);
    } else if (run.otherwise.empty()) {
        run.otherwise = "ended by signal " + std::to_string(WTERMSIG(status));
    }
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

}  // namespace simhost_test
