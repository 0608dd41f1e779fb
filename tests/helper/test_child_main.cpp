// helper_test_child: the program the helper under test accepts (its digest is
// built into helper_under_test). Its one argument names a script in the folder
// PELKO_TEST_CHILD_DIR, so one test can start children that behave differently:
//   <arg>.script  lines: "err <text>" (a line to stderr), "raw <hex>" (bytes to
//                 stderr), "lines <n> <prefix>" (n numbered lines to stderr),
//                 "sleep <ms>", "touch <name>" (create a file in the folder),
//                 "exit <code>"
// It records its argument count and arguments in <arg>.argv and its process id
// in <arg>.pid (appending, one line per start), then runs the script and waits
// to be killed. A failed write to stderr ends it with exit code 3.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string dir;

void writeStderr(const std::string &bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(2, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::_Exit(3);
        done += static_cast<std::size_t>(n);
    }
}

std::string fromHex(const std::string &hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    const char *d = std::getenv("PELKO_TEST_CHILD_DIR");
    if (d == nullptr) return 2;
    dir = d;
    const std::string key = argc > 1 ? argv[1] : "none";
    {
        std::ofstream args(dir + "/" + key + ".argv");
        args << (argc - 1) << '\n';
        for (int i = 1; i < argc; ++i) args << argv[i] << '\n';
    }
    // The pid file is what tests wait for, so it is written only once the
    // argument file is complete and closed.
    {
        std::ofstream pid(dir + "/" + key + ".pid", std::ios::app);
        pid << ::getpid() << '\n';
    }
    std::ifstream script(dir + "/" + key + ".script");
    std::string line;
    while (std::getline(script, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string rest;
        std::getline(in, rest);
        if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
        if (command == "err") {
            writeStderr(rest + "\n");
        } else if (command == "raw") {
            writeStderr(fromHex(rest));
        } else if (command == "lines") {
            std::istringstream r(rest);
            int n = 0;
            std::string prefix;
            r >> n >> prefix;
            std::string block;
            for (int i = 1; i <= n; ++i) block += prefix + std::to_string(i) + "\n";
            writeStderr(block);
        } else if (command == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(rest)));
        } else if (command == "touch") {
            std::ofstream(dir + "/" + rest) << "done\n";
        } else if (command == "exit") {
            return std::stoi(rest);
        }
    }
    for (;;) ::pause();
}
